/*
 * Steps and turns a figure from its world position, leaving it alone where no direction to the
 * target exists.
 */
#include "game/world/ground_walk.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/scene/node.h"

namespace game {

float WalkTowards(engine::Node& figure, const engine::Vec3& target, float seconds, float speed) {
    engine::Vec3 position = figure.position();
    const engine::Vec3 toTarget = target - position;
    const float length = glm::length(toTarget);
    if (length > 0.f) {
        // From 5 units away, 0.5 s at speed 2 moves 1 unit and leaves 4.
        position += (toTarget / length) * seconds * speed;
        figure.SetPosition(position);
    }
    return glm::length(target - position);
}

void FaceOnGround(engine::Node& figure, const engine::Vec3& target) {
    const engine::Vec3 position = figure.position();
    const float dx = target.x - position.x;
    const float dz = target.z - position.z;
    if (dx == 0.f && dz == 0.f) {
        return;
    }
    // Zero degrees faces +Z and a target along +X gives 90; pitch and roll become zero.
    figure.SetEulerAngles(engine::Vec3(0.f, glm::degrees(std::atan2(dx, dz)), 0.f));
}

}  // namespace game
