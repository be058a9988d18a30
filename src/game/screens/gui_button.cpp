/*
 * Turns the engine's button events into scale changes and sounds on the button's own node.
 * OnUiButtonEvent picks the handler, and the handlers scale from initButtonScale, which Start
 * reads through the trans that GUIBase::Awake stored.
 */
#include "game/screens/gui_button.h"

#include "engine/scene/node.h"
#include "engine/ui/ui_button.h"
#include "game/world/audio_manager.h"

namespace game {

void GUIButton::Awake() {
    GUIBase::Awake();
}

void GUIButton::Start() {
    initButtonScale = trans->localScale();
}

void GUIButton::OnRollOver() {
    if (!isRollOverButton) {
        return;
    }
    // Scaling from the stored size rather than the current one keeps repeated enters from
    // compounding: a size of 1 gives 1.1 every time, not 1.21.
    trans->SetLocalScale(initButtonScale * kRollOverScale);
    if (AudioManager* audio = AudioManager::instance()) {
        audio->PlayRollOverSound();
    }
}

void GUIButton::OnRollOff() {
    if (!isRollOverButton) {
        return;
    }
    trans->SetLocalScale(initButtonScale);
}

void GUIButton::OnTouchDown() {
    trans->SetLocalScale(initButtonScale * kPressedScale);
}

void GUIButton::OnTouchRelease() {
    if (AudioManager* audio = AudioManager::instance()) {
        audio->PlayMouseClickSound();
    }
    trans->SetLocalScale(initButtonScale);
    if (isRollOverButton) {
        OnRollOff();
    }
}

bool GUIButton::OnUiButtonEvent(engine::UiButton& button, engine::UiButtonEvent event) {
    // Events of buttons on other nodes are ignored, so they neither scale this one nor play its
    // sounds.
    if (&button.node() != &node()) {
        return false;
    }
    switch (event) {
        case engine::UiButtonEvent::Enter:
            OnRollOver();
            break;
        case engine::UiButtonEvent::Exit:
            OnRollOff();
            break;
        case engine::UiButtonEvent::Down:
            OnTouchDown();
            break;
        case engine::UiButtonEvent::Up:
            OnTouchRelease();
            break;
        case engine::UiButtonEvent::Click:
            break;
    }
    // The screen above still hears the button.
    return false;
}

void GUIButton::Reflect(engine::FieldVisitor& v) {
    v.Field("isRollOverButton", isRollOverButton);
}

}  // namespace game
