// Room made before play so that a busy road does not allocate: the truck pool holds a copy for every
// truck the roads may have out at once, a road reserves its spawn routines, and trucks, bays and
// workers have room for the packages they hold.
#include <gtest/gtest.h>

#include <vector>

#include "game/factory/loading_worker.h"
#include "game/support/road_world.h"

namespace {

using game::TruckPool;
using roadtest::RoadWorld;

// A child pool of the truck pool owner, which collects them when it first runs.
game::GameObjectPool* ChildPool(RoadWorld& w, int index) {
    if (w.truckPool->childPools.empty()) {
        w.runner.RunFrame();
    }
    return w.truckPool->childPools.at(static_cast<std::size_t>(index));
}

TEST(TruckPoolDemand, AnOpenedRoadFillsItsPoolForEveryTruckItMayHave) {
    RoadWorld w;
    w.route->maxTrucks = 20;  // capacity 7: the smallest trucks, whose pool starts with fewer
    game::GameObjectPool* small = ChildPool(w, 0);
    game::GameObjectPool* vip = ChildPool(w, TruckPool::kVipPoolIndex);
    ASSERT_LT(small->totalCount(), 20u);
    w.route->InitTruckRoute();
    EXPECT_EQ(w.truckPool->demand(0), 20);
    EXPECT_EQ(w.truckPool->demand(TruckPool::kVipPoolIndex), 1);
    EXPECT_EQ(small->totalCount(), 20u);
    EXPECT_EQ(small->freeCount(), small->totalCount()) << "the fill gives every copy back";
    EXPECT_GE(vip->totalCount(), 1u);
    // All twenty out at once (the road full) take no new copy.
    std::vector<engine::Node*> out;
    for (int i = 0; i < 20; ++i) {
        out.push_back(w.truckPool->GetObject(7));
    }
    EXPECT_EQ(small->totalCount(), 20u);
    EXPECT_EQ(small->freeCount(), 0u);
}

TEST(TruckPoolDemand, AnUpgradeMovesTheDemandWhenTheNextTruckEnters) {
    RoadWorld w;
    w.route->maxTrucks = 3;
    w.route->InitTruckRoute();
    EXPECT_EQ(w.truckPool->demand(0), 3);
    EXPECT_EQ(w.truckPool->demand(1), 0);
    // Bigger trucks and one more of them: the pool for 20 packages now serves this road.
    w.factory->currTruckCapacityUpgrade = 20;
    ++w.route->maxTrucks;
    w.route->CheckSpawnTruck();
    const std::size_t before = w.route->currTrucks.size();
    ASSERT_TRUE(w.RunUntil([&] { return w.route->currTrucks.size() > before; }, 30.0));
    EXPECT_EQ(w.truckPool->demand(0), 0);
    EXPECT_EQ(w.truckPool->demand(1), 4);
    EXPECT_EQ(w.truckPool->demand(TruckPool::kVipPoolIndex), 1) << "one VIP truck per road, counted once";
    EXPECT_GE(ChildPool(w, 1)->totalCount(), 4u);
}

TEST(TruckPoolDemand, DemandsAddUpAndTheFreeCopiesKeepTheirOrder) {
    RoadWorld w;
    game::GameObjectPool* pool = ChildPool(w, 2);
    const std::size_t initial = pool->totalCount();
    // The order in which the free copies are handed out, restored after looking.
    std::vector<engine::Node*> order;
    while (pool->freeCount() > 0) {
        order.push_back(pool->GetInstance(engine::Vec3(0.f)));
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        pool->ReleaseInstance(*it);
    }

    w.truckPool->ChangeDemand(2, static_cast<int>(initial) - 2);
    EXPECT_EQ(pool->totalCount(), initial) << "a demand the pool already covers makes nothing";
    w.truckPool->ChangeDemand(2, 5);
    EXPECT_EQ(w.truckPool->demand(2), static_cast<int>(initial) + 3);
    EXPECT_EQ(pool->totalCount(), initial + 3);
    EXPECT_EQ(pool->freeCount(), initial + 3);
    w.truckPool->ChangeDemand(2, -4);
    EXPECT_EQ(w.truckPool->demand(2), static_cast<int>(initial) - 1);
    EXPECT_EQ(pool->totalCount(), initial + 3) << "a pool never shrinks";

    for (engine::Node* expected : order) {
        EXPECT_EQ(pool->GetInstance(engine::Vec3(0.f)), expected);
    }
}

TEST(RoadRoom, ARoadReservesItsSpawnRoutines) {
    RoadWorld w;
    EXPECT_GE(w.world.routineCapacity(), game::TruckRoute::kSpawnRoutineReserve);
    const std::size_t capacity = w.world.routineCapacity();
    for (std::size_t i = 0; i < game::TruckRoute::kSpawnRoutineReserve; ++i) {
        w.route->CheckSpawnTruck();  // an empty road: each waits for its turn
    }
    EXPECT_EQ(static_cast<std::size_t>(w.route->runningSpawnRoutines()),
              game::TruckRoute::kSpawnRoutineReserve);
    EXPECT_EQ(w.world.routineCapacity(), capacity);
}

TEST(RoadRoom, TrucksBaysAndWorkersHaveRoomForWhatTheyHold) {
    RoadWorld w;
    for (int capacity : {7, 20, 40, 60, 100}) {
        engine::Node* truckNode = w.truckPool->GetObject(capacity);
        ASSERT_NE(truckNode, nullptr);
        const game::Truck* truck = truckNode->GetComponent<game::Truck>();
        const engine::Node& cargo =
            truck->packageStartPos != nullptr ? *truck->packageStartPos : truck->node();
        EXPECT_GE(cargo.childCapacity(), cargo.childCount() + static_cast<std::size_t>(truck->cargoSlots()))
            << "capacity " << capacity;
    }
    const engine::Node& stored = *w.bay->packageParent;
    EXPECT_GE(stored.childCapacity(), stored.childCount() + game::LoadingArea::kSlotCount);

    engine::Node* workerNode = w.world.Instantiate("prefabs/worker.json", nullptr);
    ASSERT_NE(workerNode, nullptr);
    const game::LoadingWorker* worker = workerNode->GetComponent<game::LoadingWorker>();
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(worker->packagePos, nullptr);
    EXPECT_GE(worker->packagePos->childCapacity(), worker->packagePos->childCount() + 16u);
}

}  // namespace
