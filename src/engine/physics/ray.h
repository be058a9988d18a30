#pragma once

#include "engine/core/math.h"

namespace engine {

// A half line: where it starts and the unit direction it runs in.
struct Ray {
    Vec3 origin{0.f};
    Vec3 direction{0.f, 0.f, 1.f};

    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
