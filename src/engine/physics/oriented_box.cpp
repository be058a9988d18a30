/*
 * Builds a rotated box from a node matrix and answers geometric questions about it: its
 * axis-aligned bounds, whether it holds a point, whether two boxes overlap and where a ray enters.
 * The tests rely on the axes being orthonormal, which FromMatrix ensures even for sheared or
 * flattened matrices. With that, a plain dot product with an axis gives a distance that can be
 * compared with the half extent on it.
 */
#include "engine/physics/oriented_box.h"

#include <cmath>
#include <limits>

namespace engine {

OrientedBox OrientedBox::FromMatrix(const Mat4& m, const Vec3& localCenter, const Vec3& localSize) {
    OrientedBox box;
    box.center = Vec3(m * Vec4(localCenter, 1.f));
    const std::array<Vec3, 3> unit = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    std::array<float, 3> lengths{};
    std::array<bool, 3> present{};
    int missing = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        Vec3 column = Vec3(m[static_cast<int>(i)]);
        // Measured before the projection below, so under shear the half extent keeps the column's
        // full length.
        lengths[i] = glm::length(column);
        // Gram-Schmidt against the axes already fixed, so the axes stay orthonormal.
        for (std::size_t k = 0; k < i; ++k) {
            if (present[k]) {
                column -= glm::dot(column, box.axes[k]) * box.axes[k];
            }
        }
        const float len = glm::length(column);
        present[i] = len > 1e-12f;
        // A vanished column gets a placeholder axis, which later columns skip and which is
        // replaced after the loop.
        box.axes[i] = present[i] ? column / len : unit[i];
        missing += present[i] ? 0 : 1;
    }
    if (missing == 1) {
        // A box flattened along one axis (scale 0): that axis is the cross of the other two.
        for (std::size_t i = 0; i < 3; ++i) {
            if (!present[i]) {
                // The cyclic order keeps the frame right-handed when the other two axes are x and
                // z: a missing y becomes z cross x. Those two are already perpendicular unit
                // vectors, so the result needs no normalising.
                box.axes[i] = glm::cross(box.axes[(i + 1) % 3], box.axes[(i + 2) % 3]);
            }
        }
    } else if (missing > 1) {
        box.axes = unit;  // a line or a point: any frame will do
    }
    // Column lengths carry the scale: a local size of 2 under a scale of 3 gives a half extent of
    // 3. Negative sizes count by their magnitude.
    box.halfExtents = {0.5f * std::abs(localSize.x) * lengths[0], 0.5f * std::abs(localSize.y) * lengths[1],
                       0.5f * std::abs(localSize.z) * lengths[2]};
    return box;
}

Bounds OrientedBox::bounds() const {
    Vec3 ext{0.f};
    for (int i = 0; i < 3; ++i) {
        // Sums how far each half axis reaches along x, y and z. A box with half extents of 1
        // turned 45 degrees about z reaches about 1.414 on x and y.
        ext += glm::abs(axes[static_cast<std::size_t>(i)]) * halfExtents[i];
    }
    return Bounds::FromCenterExtents(center, ext);
}

bool OrientedBox::Contains(const Vec3& point) const {
    const Vec3 d = point - center;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(glm::dot(d, axes[static_cast<std::size_t>(i)])) > halfExtents[i]) {
            return false;
        }
    }
    return true;
}

// Separating axis test: two boxes are apart exactly when their projections leave a gap on one of
// 15 axes, namely three face normals of each and nine edge cross products. The first gap found
// returns false. The comparisons are strict, so boxes that just touch overlap.
bool Overlaps(const OrientedBox& a, const OrientedBox& b) {
    // Rotation of b in a's frame, and the centre offset in a's frame.
    float r[3][3];
    float absR[3][3];
    constexpr float kParallel = 1e-6f;  // keeps near-parallel edge pairs from a false separation
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axes[static_cast<std::size_t>(i)], b.axes[static_cast<std::size_t>(j)]);
            absR[i][j] = std::abs(r[i][j]) + kParallel;
        }
    }
    const Vec3 d = b.center - a.center;
    const float t[3] = {glm::dot(d, a.axes[0]), glm::dot(d, a.axes[1]), glm::dot(d, a.axes[2])};
    const Vec3& ea = a.halfExtents;
    const Vec3& eb = b.halfExtents;

    // a's face normals
    for (int i = 0; i < 3; ++i) {
        const float ra = ea[i];
        const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::abs(t[i]) > ra + rb) {
            return false;
        }
    }
    // b's face normals
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        const float rb = eb[j];
        // Column j of r is b's axis j seen from a, so this is the centre offset along that axis.
        const float dist = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::abs(dist) > ra + rb) {
            return false;
        }
    }
    // edge-edge axes: a_i x b_j
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            // The cross product is not normalised, which does no harm because radii and distance
            // scale alike. For parallel edges it shrinks to nothing and all three come out near
            // zero; the margin in absR then keeps rounding from passing for a gap.
            const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            const float dist = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::abs(dist) > ra + rb) {
                return false;
            }
        }
    }
    return true;
}

// Clips the ray against the three pairs of parallel faces and keeps the latest entry and the
// earliest exit. For a box centred 10 ahead with half extent 1, a unit ray gets entry 9 and exit
// 11 on that axis. Distances are in lengths of ray.direction, so they are world units only when it
// is a unit vector. Both outputs are written only on a hit.
bool IntersectRay(const OrientedBox& box, const Ray& ray, float maxDistance, float& distance, Vec3& normal) {
    float tMin = -std::numeric_limits<float>::infinity();
    float tMax = std::numeric_limits<float>::infinity();
    Vec3 entryNormal{0.f};
    const Vec3 p = box.center - ray.origin;
    for (int i = 0; i < 3; ++i) {
        const Vec3& axis = box.axes[static_cast<std::size_t>(i)];
        const float e = glm::dot(axis, p);
        const float f = glm::dot(axis, ray.direction);
        const float h = box.halfExtents[i];
        if (std::abs(f) > 1e-9f) {
            float t1 = (e - h) / f;
            float t2 = (e + h) / f;
            // Entering through the face whose normal points against the ray.
            Vec3 n = f > 0.f ? -axis : axis;
            if (t1 > t2) {
                std::swap(t1, t2);
            }
            if (t1 > tMin) {
                tMin = t1;
                entryNormal = n;
            }
            tMax = std::min(tMax, t2);
            // The ray leaves one slab before it enters another, or the whole box lies behind the
            // origin.
            if (tMin > tMax || tMax < 0.f) {
                return false;
            }
        } else if (std::abs(e) > h) {
            return false;  // parallel to this slab and outside it
        }
    }
    // An origin exactly on the entry face gives 0 and still counts as a hit.
    if (tMin < 0.f || tMin > maxDistance) {
        return false;  // starts inside, or the box is beyond reach
    }
    distance = tMin;
    normal = entryNormal;
    return true;
}

}  // namespace engine
