/*
 * Converts between Euler angles in degrees and quaternions. Both directions rely on the one
 * product qy * qx * qz, so a change of order in one must be made in the other.
 */
#include "engine/core/math.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

Quat QuatFromEulerDegrees(const Vec3& degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return qy * qx * qz;
}

namespace {
float Wrap360(float deg) {
    // fmod keeps the sign of its input: -90 stays -90 and becomes 270 below.
    float d = std::fmod(deg, 360.f);
    if (d < 0.f) {
        d += 360.f;
    }
    // A rounding error just below zero, such as -0.0001, would otherwise read as almost a full
    // turn.
    if (d >= 359.9995f) {
        d = 0.f;
    }
    return d;
}
}  // namespace

Vec3 EulerDegreesFromQuat(const Quat& q) {
    // Rotation matrix of qy * qx * qz; read the angles back from its columns.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float sx = -m[2][1];
    float x, y, z;
    // Near x = 90 or -90 degrees, Y and Z turn about the same axis and cannot be told apart, so
    // the other branch gives the whole turn to Y and sets Z to 0.
    if (std::fabs(sx) < 0.99999f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

}  // namespace engine
