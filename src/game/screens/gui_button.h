#pragma once

// Press and roll-over feedback for the button on the same object: it grows to 1.1 times its
// scale while the finger is over it (roll-over buttons only, with the roll-over sound), shrinks to
// 0.95 while pressed, and on release plays the click sound and returns to its scale.
#include "engine/core/math.h"
#include "engine/ui/ui_button_handler.h"
#include "game/screens/gui_base.h"

namespace game {

class GUIButton : public GUIBase, public engine::UiButtonHandler {
  public:
    static constexpr float kRollOverScale = 1.1f;
    static constexpr float kPressedScale = 0.95f;

    bool isRollOverButton = true;
    // The scale when the button was first enabled.
    engine::Vec3 initButtonScale{1.f};

    void Awake() override;
    void Start() override;
    virtual void OnRollOver();
    virtual void OnRollOff();
    void OnTouchDown();
    void OnTouchRelease();

    // The button on this object reports its press, release, enter and exit here.
    bool OnUiButtonEvent(engine::UiButton& button, engine::UiButtonEvent event) override;
    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
