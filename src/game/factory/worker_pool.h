#pragma once

// The pools of workers, handed out at random.
#include "game/world/random_pool_group.h"

namespace game {

class WorkerPool : public RandomPoolGroup {};

}  // namespace game
