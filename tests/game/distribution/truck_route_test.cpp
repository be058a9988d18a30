// Truck routes: load times from the loading-speed level, the expedite-loading switch, and the
// spawn routines with the entry sensor, a full road and the VIP request and hold.
#include <gtest/gtest.h>

#include "game/support/road_world.h"

namespace {

using roadtest::RoadWorld;

// Load time after `level` levels of `start` seconds shrinking by `impact`, as the game computes it.
float LoadTimeOf(int start, float impact, int level) {
    float t = static_cast<float>(start);
    // Starting at 1 makes level 1 the unreduced time, and level 0 skips the loop in the same way.
    // Each further pass works on the already shortened time, so 8 s becomes 7.2 s at level 2 and
    // 6.48 s at level 3, not 6.4 s.
    for (int i = 1; i < level; ++i) {
        t = t - t * impact;
    }
    return t;
}

TEST(TruckRouteLoadTime, FollowsTheLoadingSpeedLevel) {
    struct Case {
        int level;
        float seconds;
    };
    // With the default tuning (8 s, 10 % per level).
    const Case cases[] = {{1, 8.f}, {2, 7.2f}, {3, 6.48f}, {0, 8.f}, {6, LoadTimeOf(8, 0.1f, 6)}};
    for (const Case& c : cases) {
        RoadWorld w;
        w.factory->currTruckLoadUpgradeIndex = c.level;
        // With no room on the road no truck enters, so the checks below see nothing but what
        // InitTruckRoute itself sets.
        w.route->maxTrucks = 0;
        w.route->InitTruckRoute();
        EXPECT_FLOAT_EQ(w.route->currTruckLoadTime, c.seconds) << "level " << c.level;
        EXPECT_FLOAT_EQ(w.route->prevTruckLoadTime, c.seconds) << "level " << c.level;
        // The speed is the share of a full load done in one fixed step, so adding it up once per
        // step reaches 1 after c.seconds.
        EXPECT_FLOAT_EQ(w.route->truckLoadSpeed, RoadWorld::kFixedStep / c.seconds) << "level " << c.level;
        EXPECT_EQ(w.route->thisBase, w.factory);
    }
}

TEST(TruckRouteLoadTime, ComesFromTheTuningData) {
    RoadWorld w;
    w.manager->gameData.TruckLoad_StartVal = 10;
    w.manager->gameData.TruckLoad_FeatureImpact = 0.2f;
    w.factory->currTruckLoadUpgradeIndex = 3;
    w.route->maxTrucks = 0;
    w.route->InitTruckRoute();
    // Two reductions of a fifth for level 3: 10 s, then 8 s, then 6.4 s. With the default tuning
    // the same level would give 6.48 s.
    EXPECT_FLOAT_EQ(w.route->currTruckLoadTime, 6.4f);
}

TEST(TruckRouteLoadTime, AnUpgradeIsOneMoreLevel) {
    RoadWorld upgraded;
    upgraded.factory->currTruckLoadUpgradeIndex = 2;
    upgraded.route->maxTrucks = 0;
    upgraded.route->InitTruckRoute();
    // The factory's level is not changed by the test here, so this call alone has to take the
    // route from 7.2 s to 6.48 s.
    upgraded.route->OnTruckLoadUpgrade();

    RoadWorld loaded;
    loaded.factory->currTruckLoadUpgradeIndex = 3;
    loaded.route->maxTrucks = 0;
    loaded.route->InitTruckRoute();

    EXPECT_FLOAT_EQ(upgraded.route->currTruckLoadTime, loaded.route->currTruckLoadTime);
    // The "prev" time moves along with the current one: after an upgrade it holds the new 6.48 s,
    // not the 7.2 s from before.
    EXPECT_FLOAT_EQ(upgraded.route->prevTruckLoadTime, loaded.route->currTruckLoadTime);
    EXPECT_FLOAT_EQ(upgraded.route->truckLoadSpeed, loaded.route->truckLoadSpeed);
}

TEST(TruckRouteLoadTime, ExpediteLoadingFillsATruckInOneSecond) {
    RoadWorld w;
    w.factory->currTruckLoadUpgradeIndex = 2;
    w.route->maxTrucks = 0;
    w.route->InitTruckRoute();
    w.route->SetExpeditLoading(true);
    // A rate of exactly one fixed step adds up to a full load in one second at whatever level,
    // here in place of the 7.2 s of level 2.
    EXPECT_EQ(w.route->truckLoadSpeed, RoadWorld::kFixedStep);
    // An upgrade during the boost sets the normal rate of the new level; the boost's end keeps it.
    w.route->OnTruckLoadUpgrade();
    EXPECT_FLOAT_EQ(w.route->truckLoadSpeed, RoadWorld::kFixedStep / 6.48f);
    // Switching the boost on and off once more shows that its end goes back to the rate of the
    // upgraded level, not to the 7.2 s the route was initialised with.
    w.route->SetExpeditLoading(true);
    w.route->SetExpeditLoading(false);
    EXPECT_FLOAT_EQ(w.route->truckLoadSpeed, RoadWorld::kFixedStep / 6.48f);
}

TEST(TruckRouteSwitches, AdvertisingCampaignAddsFiveTrucks) {
    RoadWorld w;
    w.route->SetAdvertisingCampaign(true);
    EXPECT_EQ(w.route->adCampaignTrucks, 5);
    w.route->SetAdvertisingCampaign(false);
    EXPECT_EQ(w.route->adCampaignTrucks, 0);
}

TEST(TruckRouteSpawn, ARoadWithoutRoomLetsNothingInAndItsRoutineEnds) {
    RoadWorld w;
    w.route->maxTrucks = 0;
    w.route->InitTruckRoute();
    // A routine starts even when there is no room. It finds that out itself and ends within a few
    // frames, so the count is 1 only right after the call.
    EXPECT_EQ(w.route->runningSpawnRoutines(), 1);
    w.runner.RunFrames(3);
    EXPECT_EQ(w.route->runningSpawnRoutines(), 0);
    w.runner.RunFor(5.0);
    EXPECT_TRUE(w.route->currTrucks.empty());
}

TEST(TruckRouteSpawn, ATruckEntersAfterTwoSecondsAtTheStartWaypoint) {
    RoadWorld w;
    w.route->maxTrucks = 1;
    w.route->InitTruckRoute();
    // The two runs bracket the two-second wait: nothing at 1.9 s, a truck by 2.1 s.
    w.runner.RunFor(1.9);
    EXPECT_TRUE(w.route->currTrucks.empty());
    w.runner.RunFor(0.2);
    ASSERT_EQ(w.route->currTrucks.size(), 1u);
    game::Truck* truck = w.FirstTruck();
    EXPECT_TRUE(truck->isInited);
    EXPECT_FALSE(truck->isVipTruck);
    EXPECT_EQ(truck->truckCapacity, 7);
    EXPECT_EQ(truck->thisRoute, w.route);
    EXPECT_EQ(truck->thisBase, w.factory);
    // It has driven at most a few steps from the entry point.
    EXPECT_LT(glm::distance(truck->node().position(), w.PointOf("Road/Start")), 1.f);
    // The road is full: the routine has ended.
    w.runner.RunFrames(3);
    EXPECT_EQ(w.route->runningSpawnRoutines(), 0);
}

TEST(TruckRouteSpawn, TheTruckComesFromThePoolForTheFactorysCapacity) {
    struct Case {
        int capacity;
        int pool;
    };
    // The pairs sit on both sides of each limit: up to 12 uses pool 0, up to 30 pool 1, up to 54
    // pool 2, up to 96 pool 3, and 97 and more pool 4. A changed limit shows up in the pair around
    // it.
    const Case cases[] = {{7, 0},  {12, 0}, {13, 1}, {30, 1}, {31, 2},
                          {54, 2}, {55, 3}, {96, 3}, {97, 4}, {120, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(game::TruckPool::PoolIndexForCapacity(c.capacity), c.pool) << "capacity " << c.capacity;
        RoadWorld w;
        w.factory->currTruckCapacityUpgrade = c.capacity;
        w.route->maxTrucks = 1;
        w.route->InitTruckRoute();
        w.runner.RunFor(2.1);
        ASSERT_EQ(w.route->currTrucks.size(), 1u) << "capacity " << c.capacity;
        game::Truck* truck = w.FirstTruck();
        // A truck on the road stays a child of the pool it was taken from, so its parent tells
        // which pool the route chose.
        EXPECT_EQ(truck->node().parent(), &w.truckPool->childPools[static_cast<std::size_t>(c.pool)]->node());
        EXPECT_EQ(truck->truckCapacity, c.capacity);
        // A model may have more slots than the capacity but not fewer, because a truck stops
        // loading when its cargo grid is full.
        EXPECT_GE(truck->cargoSlots(), c.capacity) << "capacity " << c.capacity;
    }
}

TEST(TruckRouteSpawn, TrucksComeFromTheGameManagersPoolOwner) {
    RoadWorld w;
    engine::Node* second = w.world.Instantiate("prefabs/truck_pool.json", nullptr);
    ASSERT_NE(second, nullptr);
    // The manager's pointer is swapped before the route starts. A route that kept to the fixture's
    // first pool would fail the parent check below.
    w.manager->truckPool = second->GetComponent<game::TruckPool>();
    w.route->maxTrucks = 1;
    w.route->InitTruckRoute();
    w.runner.RunFor(2.1);
    ASSERT_EQ(w.route->currTrucks.size(), 1u);
    EXPECT_TRUE(w.FirstTruck()->node().IsChildOf(*second));
}

TEST(TruckRouteSpawn, AnOccupiedSensorHoldsTheNextTruckBack) {
    RoadWorld w;
    w.route->maxTrucks = 3;
    // Something stands on the entry stretch.
    engine::Node* blocker = w.AddObstacle(w.PointOf("Road/Start") + engine::Vec3(0.f, 0.f, 2.f), 0);
    // The blocker is on layer 0. The entry sensor notices it all the same, while the trucks' own
    // probes react to layer ten only.
    w.route->InitTruckRoute();
    w.runner.RunFor(6.5);
    EXPECT_TRUE(w.route->rhsTrigger->isInTrigger);
    EXPECT_TRUE(w.route->currTrucks.empty());
    // The routine keeps trying every two seconds.
    EXPECT_EQ(w.route->runningSpawnRoutines(), 1);
    w.world.Destroy(blocker);
    w.runner.RunFrame();
    // The blocker vanished instead of driving out, and the sensor still has to clear. If the flag
    // stayed set, no truck could enter again.
    EXPECT_FALSE(w.route->rhsTrigger->isInTrigger);
    EXPECT_TRUE(w.RunUntil([&] { return !w.route->currTrucks.empty(); }, 2.1));
}

TEST(TruckRouteSpawn, TrucksEnterOneAtATimeUntilTheRoadIsFull) {
    RoadWorld w;
    w.route->maxTrucks = 2;
    w.route->InitTruckRoute();
    w.runner.RunFor(2.1);
    ASSERT_EQ(w.route->currTrucks.size(), 1u);
    // The first truck still stands in the sensor two seconds later: nothing more enters yet.
    w.runner.RunFor(0.5);
    EXPECT_TRUE(w.route->rhsTrigger->isInTrigger);
    // Once it has driven off the entry stretch, the next pass lets the second one in.
    EXPECT_TRUE(w.RunUntil([&] { return w.route->currTrucks.size() == 2u; }, 6.0));
    // Two different objects: the same truck must not be listed twice to make up the count.
    EXPECT_NE(w.route->currTrucks[0], w.route->currTrucks[1]);
    w.runner.RunFrames(3);
    EXPECT_EQ(w.route->runningSpawnRoutines(), 0);
    w.runner.RunFor(4.0);
    EXPECT_EQ(w.route->currTrucks.size(), 2u);
}

TEST(TruckRouteSpawn, ATruckCountUpgradeOnAFullRoadLetsOneMoreIn) {
    RoadWorld w;
    w.route->maxTrucks = 1;
    w.route->InitTruckRoute();
    // Six seconds give the first truck time to leave the sensor, so that only the room on the road
    // decides about the second one.
    w.runner.RunFor(6.0);
    ASSERT_EQ(w.route->currTrucks.size(), 1u);
    EXPECT_EQ(w.route->runningSpawnRoutines(), 0);
    w.route->maxTrucks = 2;
    // Raising maxTrucks starts nothing by itself, and the earlier routine has ended. This call
    // starts a new one, which waits its own two seconds before it lets a truck in.
    w.route->CheckSpawnTruck();
    w.runner.RunFor(1.9);
    EXPECT_EQ(w.route->currTrucks.size(), 1u);
    w.runner.RunFor(0.2);
    EXPECT_EQ(w.route->currTrucks.size(), 2u);
}

TEST(TruckRouteSpawn, RoutinesStartedTogetherDoNotOverfillTheRoad) {
    RoadWorld w;
    w.route->maxTrucks = 1;
    w.route->InitTruckRoute();
    w.route->CheckSpawnTruck();
    w.route->CheckSpawnTruck();
    // One routine from InitTruckRoute and one from each direct call: they run side by side and are
    // not merged.
    EXPECT_EQ(w.route->runningSpawnRoutines(), 3);
    w.runner.RunFor(8.0);
    // The room has to be checked when a routine's wait is over, not just when it starts. Otherwise
    // three routines that all saw a free place could bring up to three trucks.
    EXPECT_EQ(w.route->currTrucks.size(), 1u);
    EXPECT_EQ(w.route->runningSpawnRoutines(), 0);
}

TEST(TruckRouteSpawn, TwoVipRequestsBringOneVipTruck) {
    RoadWorld w;
    w.route->maxTrucks = 2;
    w.route->SpawnVIPTruck();
    // The request is a flag, not a count, so the second call adds nothing. Both come before
    // InitTruckRoute, and the first pass already serves them.
    w.route->SpawnVIPTruck();
    w.route->InitTruckRoute();
    w.runner.RunFor(2.1);
    ASSERT_EQ(w.route->currTrucks.size(), 1u);
    EXPECT_TRUE(w.FirstTruck()->isVipTruck);
    EXPECT_FALSE(w.route->isVipTruckSpawned);
    // The VIP truck has its own capacity of 18 and does not take the factory's 7.
    EXPECT_EQ(w.FirstTruck()->truckCapacity, 18);
    EXPECT_TRUE(w.RunUntil([&] { return w.route->currTrucks.size() == 2u; }, 8.0));
    EXPECT_FALSE(w.route->currTrucks[1]->isVipTruck);
}

TEST(TruckRouteSpawn, AVipTruckThatCannotComeEndsTheOfferAndOneThatLeavesEndsItToo) {
    RoadWorld w;
    w.route->maxTrucks = 1;
    w.route->InitTruckRoute();
    w.runner.RunFrame();
    // The pool has no VIP trucks to give: the request is dropped and so is the factory's offer.
    game::GameObjectPool* vipPool = w.truckPool->childPools[game::TruckPool::kVipPoolIndex];
    w.truckPool->childPools[game::TruckPool::kVipPoolIndex] = nullptr;
    // Asking through the factory sets its offer as well as the route's request, and a failed spawn
    // must clear both.
    w.factory->SpawnVIPTruck();
    EXPECT_TRUE(w.factory->isVipTruckActive);
    w.runner.RunFor(2.1);
    EXPECT_FALSE(w.route->isVipTruckSpawned);
    EXPECT_FALSE(w.factory->isVipTruckActive);
    ASSERT_TRUE(w.RunUntil([&] { return !w.route->currTrucks.empty(); }, 8.0));
    EXPECT_FALSE(w.FirstTruck()->isVipTruck);  // the next pass brings a normal truck
    // With its trucks back, the next VIP truck comes and its exit ends the offer.
    w.truckPool->childPools[game::TruckPool::kVipPoolIndex] = vipPool;
    w.factory->SpawnVIPTruck();
    // The road has one place and a normal truck holds it, so the VIP truck can enter only after
    // that one has loaded and left. Hence the long limit.
    EXPECT_TRUE(
        w.RunUntil([&] { return !w.route->currTrucks.empty() && w.FirstTruck()->isVipTruck; }, 120.0));
    EXPECT_TRUE(w.factory->isVipTruckActive);
    w.FillBay(30);
    EXPECT_TRUE(w.RunUntil([&] { return !w.factory->isVipTruckActive; }, 240.0));
    // A normal truck may already have taken the free place, so the road need not be empty; only
    // the VIP truck must be gone.
    EXPECT_TRUE(w.route->currTrucks.empty() || !w.FirstTruck()->isVipTruck);
}

TEST(TruckRouteSpawn, TheVipHoldKeepsEveryTruckOutUntilTheVipTruckLeaves) {
    RoadWorld w;
    w.route->maxTrucks = 3;
    w.route->SpawnVIPTruck();
    w.route->InitTruckRoute();
    w.runner.RunFor(2.1);
    ASSERT_EQ(w.route->currTrucks.size(), 1u);
    game::Truck* vip = w.FirstTruck();
    ASSERT_TRUE(vip->isVipTruck);
    // The hold is set directly here instead of waiting for the parked VIP truck to do it.
    w.route->RestrictNormalTrucksForVIP();
    w.runner.RunFor(10.0);
    EXPECT_EQ(w.route->currTrucks.size(), 1u);
    // A held routine keeps running instead of ending, so spawning goes on by itself once the hold
    // is lifted.
    EXPECT_GE(w.route->runningSpawnRoutines(), 1);
    // The VIP truck leaves the route: the hold ends and the next pass lets a truck in.
    vip->ExitTruck();
    // No frame has run since ExitTruck, so the hold and the truck's place on the road must be
    // given up within that call.
    EXPECT_FALSE(w.route->isVipResricted);
    EXPECT_TRUE(w.route->currTrucks.empty());
    EXPECT_TRUE(w.RunUntil([&] { return !w.route->currTrucks.empty(); }, 2.1));
    EXPECT_FALSE(w.FirstTruck()->isVipTruck);
}

TEST(TruckRouteSpawn, ANormalTrucksExitDoesNotLiftTheHold) {
    RoadWorld w;
    w.route->maxTrucks = 2;
    w.route->InitTruckRoute();
    w.runner.RunFor(2.1);
    ASSERT_EQ(w.route->currTrucks.size(), 1u);
    w.route->RestrictNormalTrucksForVIP();
    w.FirstTruck()->ExitTruck();
    EXPECT_TRUE(w.route->isVipResricted);
    // Three passes with an empty road and still no truck: the hold outranks free room, and only a
    // VIP truck's exit ends it.
    w.runner.RunFor(6.0);
    EXPECT_TRUE(w.route->currTrucks.empty());
}

}  // namespace
