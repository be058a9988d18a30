#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA in [0, 1].
struct Color {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
    bool operator==(const Color&) const = default;
};

// Rotation from Euler angles in degrees, applied Z, then X, then Y (a yaw-pitch-roll order that
// keeps the Y angle a pure heading, as the scene files write it).
Quat QuatFromEulerDegrees(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360), for the same order.
Vec3 EulerDegreesFromQuat(const Quat& q);

}  // namespace engine
