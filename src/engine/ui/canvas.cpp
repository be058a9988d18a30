/*
 * Turns a screen size into one scale factor for a user interface laid out in reference units, and
 * keeps the world's list of canvases current. Awake and OnDestroy count a canvas as made or gone,
 * while OnEnable and OnDisable put it in and take it out of the list that allCanvases returns.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/world.h"

namespace engine {

float Canvas::ScaleFactorFor(float screenWidth, float screenHeight) const {
    // A ratio of zero or less has no usable logarithm, so such sizes fall back to scale 1.
    if (screenWidth <= 0.f || screenHeight <= 0.f || referenceResolution.x <= 0.f ||
        referenceResolution.y <= 0.f) {
        return 1.f;
    }
    const float match = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    // Blending logarithms blends the two ratios evenly. A 2160 x 1920 screen on a 1080 x 1920
    // reference gives 1 and 0, so match 0.5 yields 2 ^ 0.5, about 1.41.
    const float logWidth = std::log2(screenWidth / referenceResolution.x);
    const float logHeight = std::log2(screenHeight / referenceResolution.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

Vec2 Canvas::screenSize() const {
    const Input& input = world().input();
    return {static_cast<float>(input.screenWidth()), static_cast<float>(input.screenHeight())};
}

float Canvas::scaleFactor() const {
    const Vec2 s = screenSize();
    return ScaleFactorFor(s.x, s.y);
}

bool Canvas::isRootCanvas() const {
    for (Node* n = node().parent(); n != nullptr; n = n->parent()) {
        if (n->GetComponent<Canvas>() != nullptr) {
            return false;
        }
    }
    return true;
}

const std::vector<Canvas*>& Canvas::allCanvases() {
    return StateTable::Current().Listed<Canvas>();
}

const std::vector<Canvas*>& Canvas::allCanvases(const World& world) {
    return world.state().Listed<Canvas>();
}

void Canvas::Awake() {
    world().state().CountMade<Canvas>(kCanvasRoom);
}

void Canvas::OnDestroy() {
    world().state().CountGone<Canvas>();
}

void Canvas::OnEnable() {
    auto& all = world().state().List<Canvas>();
    // Keeps a canvas from being listed twice.
    if (std::find(all.begin(), all.end(), this) == all.end()) {
        all.push_back(this);
    }
}

void Canvas::OnDisable() {
    std::erase(world().state().List<Canvas>(), this);
}

void Canvas::Reflect(FieldVisitor& v) {
    v.Field("referenceResolution", referenceResolution);
    v.Field("matchWidthOrHeight", matchWidthOrHeight);
    v.Field("sortOrder", sortOrder);
}

}  // namespace engine
