#pragma once

// The two moves of every figure that walks the ground (workers, thieves): a step straight towards
// a point, and a turn about the vertical axis to face it.
#include "engine/core/math.h"

namespace engine {
class Node;
}

namespace game {

// Moves `figure` for `seconds` at `speed` (world units per second) straight towards `target`
// (world space; a step may pass it) and gives the distance left to it. Standing on the target, it
// does not move.
float WalkTowards(engine::Node& figure, const engine::Vec3& target, float seconds, float speed);

// Turns `figure` about the vertical axis only, to face `target`; standing right above or below
// it, the figure keeps its facing.
void FaceOnGround(engine::Node& figure, const engine::Vec3& target);

}  // namespace game
