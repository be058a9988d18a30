#pragma once

// The one owner of the truck pools. Its child objects carry one GameObjectPool each, in this
// order: five pools of normal trucks of growing size, then the VIP truck's pool. A normal truck is
// taken from the pool whose models have cargo room for the factory's truck capacity.
#include <array>
#include <vector>

#include "engine/scene/component.h"

namespace game {

class GameObjectPool;

class TruckPool : public engine::Component {
  public:
    // Pools of normal trucks; the VIP truck's pool comes after them.
    static constexpr int kNormalPoolCount = 5;
    static constexpr int kVipPoolIndex = 5;
    // Largest capacity each normal pool serves; the last serves every larger one.
    static constexpr std::array<int, kNormalPoolCount - 1> kCapacityBands{12, 30, 54, 96};

    // The pools found among the children when first enabled, in hierarchy order.
    std::vector<GameObjectPool*> childPools;

    // The child pool that serves trucks of `truckCapacity` packages (0..4).
    static int PoolIndexForCapacity(int truckCapacity);

    // A normal truck with room for `truckCapacity`, active, at the origin (the route places it);
    // null when that pool is missing (logged).
    engine::Node* GetObject(int truckCapacity);
    // The VIP truck, active, at the origin; null when its pool is missing (logged).
    engine::Node* GetVipTruck();

    void Start() override;

  private:
    void CollectPools();
    engine::Node* TakeFrom(int poolIndex);
    // One log line per faulty child pool, however often it is asked.
    void ReportOnce(int poolIndex, const char* fault);

    bool m_collected = false;
    unsigned m_reported = 0;
};

}  // namespace game
