#pragma once

// The boost meter of a process line: a bar drawn on its own screen canvas over the line, filling
// while the line's boost runs and draining (see-through) while it cools down. The line fills and
// drains it; the meter shows only while its line's belt is on screen.
//
// Scene structure: this component sits on a rectangle under a Canvas node below the line; the
// images below it are the meter (drawn and hidden together), "fillMeter" the one whose fill
// amount shows the boost. Scene fields: "localOffset" (where above the line the meter sits, in
// the line's local space; raised by 0.5 when first enabled), "fillMeter", "screenOffset" (added
// on the canvas, reference units).
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class Canvas;
class MeshRenderer;
class UiImage;
}  // namespace engine

namespace game {

class ProcessLine;

class ProcessFillUI : public engine::Component {
  public:
    bool isVisible = false;
    engine::Vec3 localOffset{0.f};
    engine::Vec3 screenOffset{0.f};
    engine::UiImage* fillMeter = nullptr;
    // A boost or cool-down wants the meter.
    bool showMeter = false;
    // The meter's tint: the fill image's colour as found at start, its alpha set by the boost.
    engine::Color thisColor{1.f, 1.f, 1.f, 1.f};
    const engine::Canvas* _myCanvas = nullptr;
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
    // Every image's alpha follows the tint's.
    void ApplyTint();

    float m_fill = 0.f;
    engine::Vec3 m_canvasPosition{0.f};
    std::vector<engine::UiImage*> m_images;
    std::vector<float> m_imageAlpha;
};

}  // namespace game
