#include "game/screens/screen_base.h"

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "game/screens/gui_move.h"
#include "game/world/touch_script.h"

namespace game {

// The popup switch belongs to the touch dispatcher, which is not built yet. Until it is, the
// factories and process lines read the stand-in the process line keeps for it; this is the one
// place that writes it, so handing it to the dispatcher's own field is a change here only.
void ScreenBase::SetPopupPresent(bool present) {
    TouchScript::isPopupPresent = present;
}

bool ScreenBase::IsPopupPresent() {
    return TouchScript::isPopupPresent;
}

void ScreenBase::Awake() {
    trans = node().GetComponent<engine::RectTransform>();
    screenBaseObj = node().childCount() > 0 ? node().GetChild(0) : nullptr;
    if (screenBaseObj == nullptr) {
        engine::log::Warn("screen '{}' has no content root (its first child)", node().name());
    }
}

void ScreenBase::Start() {
    // A screen opened before its first frame (the start-up chain can get there first) stays open.
    if (disableScreenOnAwake && !m_opened && screenBaseObj != nullptr) {
        screenBaseObj->SetActive(false);
    }
}

void ScreenBase::ShowContent() {
    CancelPendingExit();
    m_opened = true;
    if (screenBaseObj != nullptr) {
        screenBaseObj->SetActive(true);
    }
}

void ScreenBase::InitScreen() {
    InitScreen(false);
}

void ScreenBase::InitScreen(bool placeAtOnce) {
    ShowContent();
    for (GuiMove* element : screenObjects) {
        if (element != nullptr) {
            element->InitialseCompement(!placeAtOnce);
        }
    }
}

void ScreenBase::InitScreen(const std::string& source) {
    callSource = source;
    ShowContent();
}

void ScreenBase::OnScreenLoadComplete() {
    StartRoutine(StartUpdate());
}

engine::Routine ScreenBase::StartUpdate() {
    const unsigned closesBefore = m_closeCount;
    co_await engine::RealSeconds{kArmingDelaySeconds};
    if (m_closeCount == closesBefore) {
        isUpdateInput = true;
    }
}

void ScreenBase::ExitScreen() {
    isUpdateInput = false;
    ++m_closeCount;
    if (disableScreenOnAwake && screenBaseObj != nullptr) {
        screenBaseObj->SetActive(false);
    }
    for (GuiMove* element : screenObjects) {
        if (element != nullptr) {
            element->Reset(true);
        }
    }
}

void ScreenBase::UpdateInput() {}

void ScreenBase::Update() {
    if (isUpdateInput) {
        UpdateInput();
    }
}

void ScreenBase::ButtonTouchDown(engine::UiButton* _button) {
    if (!isUpdateInput && _button != nullptr) {
        engine::log::Info("{} is not in active screen", _button->name());
    }
}

void ScreenBase::ButtonTouchUP(engine::UiButton* _button) {
    if (!isUpdateInput && _button != nullptr) {
        engine::log::Info("{} is not in active screen", _button->name());
    }
}

void ScreenBase::ButtonClick(engine::UiButton* _button) {
    // A view: the conditional would otherwise copy the button's name into a new string.
    const std::string_view name = _button != nullptr ? std::string_view(_button->name()) : std::string_view();
    if (!isUpdateInput) {
        engine::log::Info("{} is not in active screen", name);
        return;
    }
    if (isLogEnabled) {
        engine::log::Info("On Button Click: {}", name);
    }
}

bool ScreenBase::IsButton(const engine::UiButton* button, std::string_view name) {
    return button != nullptr && button->name() == name;
}

bool ScreenBase::BackKeyReleased() const {
    return world().input().backKeyDown();
}

bool ScreenBase::isContentShowing() const {
    return screenBaseObj != nullptr && screenBaseObj->activeInHierarchy();
}

void ScreenBase::StartDelayedExit() {
    if (m_exitPending) {
        return;
    }
    m_exitPending = true;
    m_exitRoutine = StartRoutine(DelayedExitScreen());
}

engine::Routine ScreenBase::DelayedExitScreen() {
    co_await engine::EndOfFrame{};
    m_exitPending = false;
    SetPopupPresent(false);
    OnDelayedExitFlagCleared();
    ScreenBase::ExitScreen();
    OnAfterDelayedExit();
}

void ScreenBase::CancelPendingExit() {
    if (m_exitPending) {
        StopRoutine(m_exitRoutine);
        m_exitPending = false;
    }
}

bool ScreenBase::OnUiButtonEvent(engine::UiButton& button, engine::UiButtonEvent event) {
    switch (event) {
        case engine::UiButtonEvent::Click:
            ButtonClick(&button);
            return true;
        case engine::UiButtonEvent::Down:
            ButtonTouchDown(&button);
            return true;
        case engine::UiButtonEvent::Up:
            ButtonTouchUP(&button);
            return true;
        case engine::UiButtonEvent::Enter:
        case engine::UiButtonEvent::Exit:
            return true;
    }
    return true;
}

void ScreenBase::OnDisable() {
    // Deactivation ends the screen's routines, a waiting close with them.
    m_exitPending = false;
}

void ScreenBase::Reflect(engine::FieldVisitor& v) {
    v.Field("disableScreenOnAwake", disableScreenOnAwake);
    v.Field("isLogEnabled", isLogEnabled);
    v.Ref("screenObjects", screenObjects);
}

}  // namespace game
