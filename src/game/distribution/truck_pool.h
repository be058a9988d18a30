#pragma once

// The one owner of the truck pools. Its child objects carry one GameObjectPool each, in this
// order: five pools of normal trucks of growing size, then the VIP truck's pool. A normal truck is
// taken from the pool whose models have cargo room for the factory's truck capacity.
#include <array>
#include <cstddef>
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

    // How many trucks of a child pool the routes may have out at once: each route adds what its
    // road holds (and one VIP truck) and moves it when its truck capacity moves to another pool.
    // The child pool is filled up to the sum at once, so that a busy road never makes copies in
    // play. A pool's shortage warnings are then logged as it fills.
    void ChangeDemand(int poolIndex, int delta);
    // The sum of the routes' demands on a child pool.
    int demand(int poolIndex) const;
    // Room a route may need in a child pool at its top levels, added to what other routes asked
    // for: the child pool is filled up to the sum at once. Asked when the scene loads, so that
    // upgrades and factories bought in play take trucks that already exist.
    void ReserveRoom(int poolIndex, int count);
    // The sum of the routes' reserved room in a child pool.
    int room(int poolIndex) const;

    void Start() override;

  private:
    void CollectPools();
    engine::Node* TakeFrom(int poolIndex);
    // One log line per faulty child pool, however often it is asked.
    void ReportOnce(int poolIndex, const char* fault);

    // Makes the child pool hold at least `count` copies, out or free.
    void FillTo(int poolIndex, std::size_t count);

    bool m_collected = false;
    unsigned m_reported = 0;
    std::array<int, kVipPoolIndex + 1> m_demand{};
    std::array<int, kVipPoolIndex + 1> m_room{};
};

}  // namespace game
