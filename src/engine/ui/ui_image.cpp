/*
 * Works out what an image draws with: its colour, its texture and how much of it is filled. The
 * colour is multiplied by the current tint of the button linked through m_tintSource, and the
 * texture id is cached against the sprite name. Fill methods pass through Reflect as names.
 */
#include "engine/ui/ui_image.h"

#include <algorithm>
#include <array>

#include "engine/core/log.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_textures.h"

namespace engine {

namespace {
// Indexed by the FillMethod value, so the order must match the enum: "Vertical" at index 2 parses
// to FillMethod::Vertical.
constexpr std::array<std::string_view, 4> kFillNames = {"None", "Horizontal", "Vertical", "Radial360"};
}

bool ParseFillMethod(std::string_view name, FillMethod& out) {
    for (std::size_t i = 0; i < kFillNames.size(); ++i) {
        if (kFillNames[i] == name) {
            out = static_cast<FillMethod>(i);
            return true;
        }
    }
    return false;
}

std::string_view FillMethodName(FillMethod method) {
    return kFillNames[static_cast<std::size_t>(method)];
}

void UiImage::SetFillAmount(float amount) {
    fillAmount = std::clamp(amount, 0.f, 1.f);
}

float UiImage::clampedFillAmount() const {
    return std::clamp(fillAmount, 0.f, 1.f);
}

Color UiImage::drawColor() const {
    if (m_tintSource == nullptr) {
        return color;
    }
    const Color t = m_tintSource->currentTint();
    return {color.r * t.r, color.g * t.g, color.b * t.b, color.a * t.a};
}

std::uint32_t UiImage::textureId() const {
    if (sprite.empty()) {
        return UiTextures::kWhite;
    }
    // A cached id of kWhite counts as not resolved, so the lookup is repeated on each call until
    // it gives another id.
    if (sprite != m_cachedSprite || m_cachedTexture == UiTextures::kWhite) {
        m_cachedSprite = sprite;
        m_cachedTexture = UiTextures::SpriteId(sprite);
    }
    return m_cachedTexture;
}

void UiImage::OnDestroy() {
    if (m_tintSource != nullptr) {
        // The link runs both ways; clearing the button's side keeps it from pointing at a
        // destroyed image.
        m_tintSource->m_tinted = nullptr;
        m_tintSource = nullptr;
    }
}

void UiImage::Reflect(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("sprite", sprite);
    std::string method(FillMethodName(fillMethod));
    v.Field("fillMethod", method);
    // A failed parse leaves fillMethod untouched, which is why the warning can print it as the
    // kept value.
    if (!ParseFillMethod(method, fillMethod)) {
        log::Warn("UiImage on '{}': unknown fill method '{}', kept {}", node().name(), method,
                  FillMethodName(fillMethod));
    }
    v.Field("fillOrigin", fillOrigin);
    v.Field("fillAmount", fillAmount);
    v.Field("fillClockwise", fillClockwise);
    v.Field("raycastTarget", raycastTarget);
}

}  // namespace engine
