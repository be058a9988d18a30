#pragma once

// The pools of human figures, handed out at random.
#include "game/world/random_pool_group.h"

namespace game {

class HumanPool : public RandomPoolGroup {};

}  // namespace game
