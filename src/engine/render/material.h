#pragma once

#include <memory>
#include <string>

#include "engine/core/math.h"

namespace engine {

// How a surface looks: a colour (tint, alpha included), an optional texture with its offset and
// tiling, and whether it is blended. Renderers hold materials by shared_ptr, so a change to one
// material is seen by every renderer that shares it (a scrolling conveyor belt, a fading overlay).
class Material {
  public:
    explicit Material(std::string materialName = {}) : name(std::move(materialName)) {}

    std::string name;
    Color color{};
    // Texture asset path relative to assets/ (empty: untextured).
    std::string texture;
    // Texture coordinates used = mesh uv * textureScale + textureOffset.
    Vec2 textureOffset{0.f};
    Vec2 textureScale{1.f};
    // Drawn after the opaque ones, blended by alpha.
    bool transparent = false;
    // Not lit: drawn in its colour as it stands.
    bool unlit = false;

    // A separate material with the same values (for one renderer to change on its own).
    std::shared_ptr<Material> Clone(std::string cloneName) const {
        auto copy = std::make_shared<Material>(*this);
        copy->name = std::move(cloneName);
        return copy;
    }
};

}  // namespace engine
