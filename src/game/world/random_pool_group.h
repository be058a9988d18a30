#pragma once

// Groups the object pools placed below it and hands out a copy from one of them, chosen at random.
#include <vector>

#include "engine/scene/component.h"

namespace game {

class GameObjectPool;

class RandomPoolGroup : public engine::Component {
  public:
    // The pools found below this object when it is first enabled.
    std::vector<GameObjectPool*> childPools;

    // A copy from a uniformly chosen child pool, at the origin; null when there is no pool below.
    engine::Node* GetObject();

    void Start() override;

  private:
    void CollectPools();
    bool m_collected = false;
};

}  // namespace game
