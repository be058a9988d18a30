#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class UiButton;

// How much of an image is drawn: all of it, or a share of it (fillAmount, 0 to 1) revealed from
// one side (Horizontal: origin 0 left, 1 right; Vertical: 0 bottom, 1 top) or swept round its
// centre (Radial360: origin 0 bottom, 1 right, 2 top, 3 left; clockwise or not).
enum class FillMethod : std::uint8_t { None, Horizontal, Vertical, Radial360 };

bool ParseFillMethod(std::string_view name, FillMethod& out);
std::string_view FillMethodName(FillMethod method);

// A rectangle of colour, or of a sprite tinted by the colour, filling its element's rectangle.
// A raycast target catches touches: they do not reach what lies beneath (IsPointerOverUi).
//
// Scene fields: "color", "sprite" (a sprite name; empty: plain colour), "fillMethod" ("None",
// "Horizontal", "Vertical", "Radial360"), "fillOrigin", "fillAmount", "fillClockwise",
// "raycastTarget".
class UiImage : public Component {
  public:
    Color color{};
    std::string sprite;
    FillMethod fillMethod = FillMethod::None;
    int fillOrigin = 0;
    float fillAmount = 1.f;
    bool fillClockwise = true;
    bool raycastTarget = true;

    // Sets the fill, clamped to 0..1.
    void SetFillAmount(float amount);
    // fillAmount clamped to 0..1 (it is a public field).
    float clampedFillAmount() const;
    // The colour drawn: the image colour times the tint of the button that uses it as its graphic.
    Color drawColor() const;
    // The sprite's texture id (UiTextures); 0 for a plain image.
    std::uint32_t textureId() const;

    void OnDestroy() override;
    void Reflect(FieldVisitor& v) override;

  private:
    friend class UiButton;
    UiButton* m_tintSource = nullptr;
    mutable std::string m_cachedSprite;
    mutable std::uint32_t m_cachedTexture = 0;
};

}  // namespace engine
