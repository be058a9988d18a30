/*
 * Places a UI element over a world point by projecting it through the main camera into canvas
 * units.
 */
#include "game/world/canvas_follow.h"

#include "engine/render/camera.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"

namespace game {

void PlaceOnCanvas(engine::Node& element, const engine::Canvas* canvas, const engine::Vec3& worldPoint,
                   const engine::Vec3& offset) {
    const engine::Camera* camera = engine::Camera::main();
    if (camera == nullptr || canvas == nullptr) {
        return;
    }
    const engine::Vec3 viewport = camera->WorldToViewportPoint(worldPoint);
    const float factor = canvas->scaleFactor();
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(factor > 0.f)) {
        return;
    }
    // A 1920 by 1080 screen at factor 2 gives 960 by 540, so viewport x 0.75 lands 240 right of
    // centre.
    const engine::Vec2 size = canvas->screenSize() / factor;
    element.SetLocalPosition(
        {(viewport.x - 0.5f) * size.x + offset.x, (viewport.y - 0.5f) * size.y + offset.y, offset.z});
}

}  // namespace game
