#pragma once

// The owner of the traffic-car pools: the object pools among its children, one car model each.
// A car comes from a uniformly chosen one of them.
#include "game/world/random_pool_group.h"

namespace game {

class TrafficPool : public RandomPoolGroup {};

}  // namespace game
