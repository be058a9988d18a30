/*
 * Chooses a child pool by truck capacity, takes trucks from it, and keeps it filled for the
 * routes. The index in childPools decides which trucks a pool serves, so the order of the children
 * matters. Demand and reserved room are summed separately per pool, and each increase tops the
 * pool up. Collection happens on first use or in Start, whichever comes first.
 */
#include "game/distribution/truck_pool.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "game/distribution/truck.h"
#include "game/world/game_object_pool.h"

namespace game {

int TruckPool::PoolIndexForCapacity(int truckCapacity) {
    // The bands are inclusive and ascending, so the first match is the smallest pool that fits: 12
    // gives 0, 13 gives 1, 96 gives 3, and 97 falls through to 4.
    for (int i = 0; i < static_cast<int>(kCapacityBands.size()); ++i) {
        if (truckCapacity <= kCapacityBands[static_cast<std::size_t>(i)]) {
            return i;
        }
    }
    return kNormalPoolCount - 1;
}

void TruckPool::Start() {
    if (!m_collected) {
        CollectPools();
    }
}

void TruckPool::CollectPools() {
    m_collected = true;
    childPools.clear();
    // The owner's own object holds no pool: only what lies below it counts.
    for (std::size_t i = 0; i < node().childCount(); ++i) {
        node().GetChild(i)->GetComponentsInChildren<GameObjectPool>(childPools, true);
    }
    // The VIP index is 5, so at least six pools are needed. With fewer, the ones found still work
    // and requests for the others return null.
    if (childPools.size() <= static_cast<std::size_t>(kVipPoolIndex)) {
        engine::log::Error(
            "TruckPool {} has {} child pools; it needs {} (five truck sizes and the VIP truck)",
            node().name(), childPools.size(), kVipPoolIndex + 1);
    }
}

engine::Node* TruckPool::GetObject(int truckCapacity) {
    return TakeFrom(PoolIndexForCapacity(truckCapacity));
}

engine::Node* TruckPool::GetVipTruck() {
    return TakeFrom(kVipPoolIndex);
}

engine::Node* TruckPool::TakeFrom(int poolIndex) {
    // A route may ask before this owner's first update.
    if (!m_collected) {
        CollectPools();
    }
    if (poolIndex < 0 || poolIndex >= static_cast<int>(childPools.size()) ||
        childPools[static_cast<std::size_t>(poolIndex)] == nullptr) {
        ReportOnce(poolIndex, "is missing");
        return nullptr;
    }
    GameObjectPool* pool = childPools[static_cast<std::size_t>(poolIndex)];
    engine::Node* truck = pool->GetInstance(engine::Vec3(0.f));
    if (truck == nullptr) {
        return nullptr;  // the pool has said why
    }
    if (truck->GetComponent<Truck>() == nullptr) {
        // Handed back before failing, so the unusable object does not stay out of its pool.
        pool->ReleaseInstance(truck);
        ReportOnce(poolIndex, "holds objects without a Truck");
        return nullptr;
    }
    return truck;
}

void TruckPool::ChangeDemand(int poolIndex, int delta) {
    if (poolIndex < 0 || poolIndex > kVipPoolIndex) {
        return;
    }
    int& total = m_demand[static_cast<std::size_t>(poolIndex)];
    // A negative delta only lowers the sum and removes no copies. A route of 4 trucks that changes
    // pool sends -4 to the old one and +4 to the new one.
    total = std::max(0, total + delta);
    if (delta > 0) {
        FillTo(poolIndex, static_cast<std::size_t>(total));
    }
}

int TruckPool::demand(int poolIndex) const {
    return poolIndex >= 0 && poolIndex <= kVipPoolIndex ? m_demand[static_cast<std::size_t>(poolIndex)] : 0;
}

void TruckPool::ReserveRoom(int poolIndex, int count) {
    if (poolIndex < 0 || poolIndex > kVipPoolIndex || count <= 0) {
        return;
    }
    int& total = m_room[static_cast<std::size_t>(poolIndex)];
    total += count;
    // The sum is a minimum for the whole pool and is not added to demand: room 10 with demand 6
    // asks for 10 copies, not 16.
    FillTo(poolIndex, static_cast<std::size_t>(total));
}

int TruckPool::room(int poolIndex) const {
    return poolIndex >= 0 && poolIndex <= kVipPoolIndex ? m_room[static_cast<std::size_t>(poolIndex)] : 0;
}

void TruckPool::FillTo(int poolIndex, std::size_t count) {
    if (!m_collected) {
        CollectPools();
    }
    // Only the upper bound is tested, because both callers have already rejected negative indexes.
    if (poolIndex >= static_cast<int>(childPools.size()) ||
        childPools[static_cast<std::size_t>(poolIndex)] == nullptr) {
        return;  // asking it for a truck reports the missing pool
    }
    childPools[static_cast<std::size_t>(poolIndex)]->Reserve(count);
}

void TruckPool::ReportOnce(int poolIndex, const char* fault) {
    // Each pool has its own bit, so pool 2 uses value 4, and indexes outside 0 to 31 share the top
    // bit. The bit ignores the fault text, so a second kind of fault in the same pool is not
    // logged.
    const unsigned bit = poolIndex >= 0 && poolIndex < 32 ? 1u << static_cast<unsigned>(poolIndex) : 1u << 31;
    if ((m_reported & bit) != 0) {
        return;
    }
    m_reported |= bit;
    engine::log::Error("TruckPool {}: child pool {} {}; no truck is handed out from it", node().name(),
                       poolIndex, fault);
}

}  // namespace game
