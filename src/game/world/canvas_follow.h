#pragma once

// How the indicators that follow objects of the world sit on their canvas: the point is projected
// with the main camera to viewport coordinates (0 to 1 across the screen) and the element's local
// position becomes ((x - 0.5) * canvas width, (y - 0.5) * canvas height), so that the canvas centre
// is the screen centre; `offset` x and y are added on the canvas and its z is the local depth.
#include "engine/core/math.h"

namespace engine {
class Canvas;
class Node;
}  // namespace engine

namespace game {

// Places `element` over `worldPoint`; does nothing without a main camera or a canvas.
void PlaceOnCanvas(engine::Node& element, const engine::Canvas* canvas, const engine::Vec3& worldPoint,
                   const engine::Vec3& offset = engine::Vec3(0.f));

}  // namespace game
