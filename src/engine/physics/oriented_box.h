#pragma once

#include <array>

#include "engine/core/math.h"
#include "engine/physics/bounds.h"
#include "engine/physics/ray.h"

namespace engine {

// A box in world space: a centre, three orthonormal axes and the half size along each.
struct OrientedBox {
    Vec3 center{0.f};
    std::array<Vec3, 3> axes{Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    Vec3 halfExtents{0.5f};

    // The box `localCenter` / `localSize` of a node's local space, placed by its local-to-world
    // matrix. Rotation and scale are kept; a skew (non-uniform scale under a rotated parent) is
    // squared off, the axes following the matrix's x, then y, then z column.
    static OrientedBox FromMatrix(const Mat4& localToWorld, const Vec3& localCenter, const Vec3& localSize);

    // The axis-aligned box around it.
    Bounds bounds() const;
    bool Contains(const Vec3& point) const;
};

// True when the boxes overlap or touch (separating-axis test over the 15 candidate axes).
bool Overlaps(const OrientedBox& a, const OrientedBox& b);

// Where a ray enters the box, within `maxDistance`. A ray that starts inside the box does not hit
// it, so a probe cast from inside its own body sees only what lies outside. `normal` is the
// outward normal of the face entered.
bool IntersectRay(const OrientedBox& box, const Ray& ray, float maxDistance, float& distance, Vec3& normal);

}  // namespace engine
