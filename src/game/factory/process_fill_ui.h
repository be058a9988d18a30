#pragma once

// The boost meter of a process line: how full it is, its colour, and where over the line it sits
// on the screen. It lives below the line; the line fills and drains it.
//
// Scene fields: "localOffset" (where above the line the meter sits, in the line's local space;
// raised by 0.5 when first enabled), "fillMeter" (the meter's object), "canvasSize" (the size of
// the canvas it is placed on, 1080 x 1920 by default).
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class ProcessLine;

class ProcessFillUI : public engine::Component {
  public:
    bool isVisible = false;
    engine::Vec3 localOffset{0.f};
    engine::Node* fillMeter = nullptr;
    // A boost or cool-down wants the meter.
    bool showMeter = false;
    engine::Color thisColor{1.f, 1.f, 1.f, 1.f};
    engine::Vec2 canvasSize{1080.f, 1920.f};
    engine::Node* targetTransform = nullptr;
    engine::Node* thisTrans = nullptr;
    engine::MeshRenderer* thisRenderer = nullptr;
    ProcessLine* thisLine = nullptr;

    // The meter's fill fraction, kept within 0..1.
    float fillAmount() const { return m_fill; }
    void SetFillAmount(float fill);
    // Where the meter was last placed, in the canvas's space.
    const engine::Vec3& canvasPosition() const { return m_canvasPosition; }

    void ShowMeter();
    void HideMeter();
    void OnBoost();
    void OnCoolDown();
    void OnBoostCompleted();

    void Start() override;
    void LateUpdate() override;
    void Reflect(engine::FieldVisitor& v) override;

  private:
    float m_fill = 0.f;
    engine::Vec3 m_canvasPosition{0.f};
};

}  // namespace game
