#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

// The root of a screen-space user interface. Everything below its node is laid out in reference
// units of a portrait 1080 x 1920 screen and scaled to the real screen (the world's
// input().screenWidth / screenHeight) by one factor, as "scale with screen size" does:
//   factor = 2 ^ lerp(log2(width / referenceWidth), log2(height / referenceHeight), matchWidthOrHeight)
// so 0 keeps the reference width across the screen, 1 the reference height, and values between
// blend them. The canvas covers the whole screen; its own rectangle runs from (0, 0) to the screen
// size divided by the factor.
//
// Canvases draw, and are hit by touches, in increasing sortOrder; equal orders go in hierarchy
// order. A Canvas below another canvas is laid out as an ordinary element of the outer one.
//
// Scene fields: "referenceResolution" [w, h], "matchWidthOrHeight", "sortOrder".
class Canvas : public Component {
  public:
    static constexpr float kReferenceWidth = 1080.f;
    static constexpr float kReferenceHeight = 1920.f;
    // The world's list of canvases has room for this many from the first one on (and for twice
    // the canvases that exist past that), so that showing a screen in play never grows it.
    static constexpr std::size_t kCanvasRoom = 256;

    Vec2 referenceResolution{kReferenceWidth, kReferenceHeight};
    float matchWidthOrHeight = 0.f;
    int sortOrder = 0;

    // The factor from reference units to pixels for the present screen size.
    float scaleFactor() const;
    // The factor for a given screen size.
    float ScaleFactorFor(float screenWidth, float screenHeight) const;
    // The screen size in pixels, as the world's input reports it.
    Vec2 screenSize() const;
    // True when no other Canvas is above this one in the hierarchy.
    bool isRootCanvas() const;

    // Every active and enabled canvas of `world` (the current world by default), in the order
    // they were enabled.
    static const std::vector<Canvas*>& allCanvases();
    static const std::vector<Canvas*>& allCanvases(const World& world);

    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;
    void Reflect(FieldVisitor& v) override;
};

}  // namespace engine
