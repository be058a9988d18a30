/*
 * Shows one factory's progress towards a manager and passes the request for another video to that
 * factory. InitHireManagerScreen stores the factory and fills in the content before the screen
 * opens, and RefreshScreenData derives the bar, text and button from the factory's own count, so
 * the popup keeps no tally that could drift. Closing runs through a delayed exit, after which the
 * HUD's bottom buttons return.
 */
#include "game/screens/hire_manager_screen.h"

#include <algorithm>

#include "engine/scene/node.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/production_upgrade_screen.h"
#include "game/screens/upgrade_screen_text.h"

namespace game {

void HireManagerScreen::Awake() {
    ScreenBase::Awake();
    RegisterInstance(this);
    fillManager = UpgradeScreenText::BarBeside(yesManager);
    // Room for the short progress text up front, so that later refreshes reuse the buffer.
    m_progress.reserve(16);
}

void HireManagerScreen::OnDestroy() {
    UnregisterInstance(this);
}

void HireManagerScreen::InitHireManagerScreen(FactoryBase* _base) {
    SetPopupPresent(true);
    const auto& titles = ProductionUpgradeScreen::kTitles;
    if (_base != nullptr && _base->factoryindex >= 0 &&
        _base->factoryindex < static_cast<int>(titles.size()) && titleText != nullptr) {
        titleText->SetText(titles[static_cast<std::size_t>(_base->factoryindex)]);
    }
    // The factory must be set before the refresh, which returns early without one and would leave
    // the earlier bar and text in place.
    m_currBase = _base;
    RefreshScreenData();
    InitScreen();
}

void HireManagerScreen::InitScreen() {
    ScreenBase::InitScreen();
    OnScreenLoadComplete();
}

void HireManagerScreen::RefreshScreenData() {
    if (m_currBase == nullptr) {
        return;
    }
    // Six or more: a video that pays out after the sixth still counts, and must not bring the
    // offer back or overfill the bar.
    const int count = std::min(m_currBase->currManagerVideoCount, kVideosPerManager);
    const bool hired = count == kVideosPerManager;
    if (yesManager != nullptr) {
        yesManager->node().SetActive(!hired);
    }
    if (fillManager != nullptr) {
        // The cast makes this a float division: 3 videos give 0.5, where integers would give 0. A
        // count of 8 was cut to 6 above, so it shows a full bar and "6 / 6".
        fillManager->SetFillAmount(hired ? 1.f : static_cast<float>(count) / kVideosPerManager);
    }
    m_progress.assign(1, static_cast<char>('0' + std::clamp(count, 0, 9)));
    m_progress.append(" / 6");
    if (progressText != nullptr) {
        progressText->SetText(m_progress);
    }
}

void HireManagerScreen::ButtonClick(engine::UiButton* _button) {
    if (!isUpdateInput || _button == nullptr) {
        return;
    }
    ScreenBase::ButtonClick(_button);
    GameplayManager::OnButtonClick();
    // The video button is recognised by pointer, so its name doesn't matter, whereas "Back" is
    // matched by name.
    if (_button == yesManager) {
        if (m_currBase != nullptr) {
            m_currBase->WatchAdManager();
        }
        return;
    }
    if (_button->name() == "Back") {
        ExitScreen();
    }
}

void HireManagerScreen::UpdateInput() {
    if (BackKeyReleased()) {
        ExitScreen();
    }
}

void HireManagerScreen::ExitScreen() {
    StartDelayedExit();
}

void HireManagerScreen::OnAfterDelayedExit() {
    if (GamePlayScreen* hud = GamePlayScreen::instance()) {
        hud->SetBottomButtons(true);
    }
}

void HireManagerScreen::Reflect(engine::FieldVisitor& v) {
    ScreenBase::Reflect(v);
    v.Ref("titleText", titleText);
    v.Ref("yesManager", yesManager);
    v.Ref("progressText", progressText);
}

}  // namespace game
