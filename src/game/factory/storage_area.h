#pragma once

// One storage slot of a loading bay or of a truck's cargo grid: its number, where a package stands
// in it (world space) and the package standing there, if any.
#include "engine/core/math.h"

namespace game {

class Package;

struct StorageArea {
    int index = 0;
    engine::Vec3 storePos{0.f};
    Package* packageRef = nullptr;
};

}  // namespace game
