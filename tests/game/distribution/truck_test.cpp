// Trucks: driving along the route, holding behind obstacles, loading at the bay with payment per
// package, the angry customer, taps, the VIP branch and wait, and the exit back to the pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/particles/particle_system.h"
#include "engine/render/camera.h"
#include "engine/support/log_capture.h"
#include "game/support/road_world.h"
#include "game/world/touch_script.h"

namespace {

using game::BigInteger;
using roadtest::RoadWorld;

// Lets one truck in and runs until it stands at the loading bay.
game::Truck* TruckAtBay(RoadWorld& w) {
    w.route->maxTrucks = 1;
    w.route->InitTruckRoute();
    const bool atBay = w.RunUntil(
        [&] {
            // A VIP truck parked in its branch is not moving either, so isMoving alone would take
            // the parking place for the bay. The second flag rules that out.
            game::Truck* t = w.FirstTruck();
            return t != nullptr && !t->isMoving && !t->isVIPTruckWaiting;
        },
        15.0);
    // A failed expectation does not stop the test, and the returned pointer can still be null. The
    // callers therefore assert it before use.
    EXPECT_TRUE(atBay);
    return w.FirstTruck();
}

// Runs until the truck on the road has finished loading.
bool RunUntilLoaded(RoadWorld& w, double seconds = 12.0) {
    // The counter goes up when loading ends, not when the truck leaves the road. It is compared
    // with 1, so this works for the first truck of a fresh world only.
    return w.RunUntil([&] { return w.factory->counters.trucksServed >= 1; }, seconds);
}

TEST(TruckDriving, FollowsTheWaypointsStopsAtTheBayAndGoesBackToItsPool) {
    RoadWorld w;
    w.FillBay(10);
    w.route->maxTrucks = 1;
    w.route->InitTruckRoute();
    ASSERT_TRUE(w.RunUntil([&] { return w.FirstTruck() != nullptr; }, 2.5));
    game::Truck* truck = w.FirstTruck();
    game::GameObjectPool* pool = truck->_pool;
    ASSERT_NE(pool, nullptr);
    // Both counts are taken with this truck already out of its pool and the ten packages already
    // in the bay. The later checks can then expect exactly one more truck and seven more packages.
    const std::size_t freeTrucks = pool->freeCount();
    const std::size_t freePackages = w.packagePool->freeCount();

    std::vector<std::string> visited;
    bool stoodAtBay = false;
    w.RunUntil(
        [&] {
            // The exit clears isInited, which ends the run. Testing it first keeps the rest from
            // reading a truck that is back in its pool.
            if (!truck->isInited) {
                return true;
            }
            // The target is sampled again and again, so a name is added only when it differs from
            // the last one. The start point is left out because the truck is placed there.
            if (truck->currWP != nullptr && truck->currWP != w.route->startWaypoint &&
                (visited.empty() || visited.back() != truck->currWP->node().name())) {
                visited.push_back(truck->currWP->node().name());
            }
            if (!truck->isMoving) {
                // Once set, the flag stays set, since the truck drives on from the bay before the
                // run ends.
                stoodAtBay = stoodAtBay || glm::distance(truck->node().position(), w.PointOf("Road/Bay")) <
                                               game::Truck::kArriveDistance;
                // The heading is checked on every sample while the truck stands, so it may not
                // turn away during loading.
                EXPECT_NEAR(truck->node().localEulerAngles().y, 270.f, 0.01f);
            }
            return false;
        },
        30.0);

    const std::vector<std::string> expected = {"Arrival", "Queue", "Bay", "LoadingStop", "End"};
    EXPECT_EQ(visited, expected);
    EXPECT_TRUE(stoodAtBay);
    EXPECT_FALSE(truck->isInited);
    EXPECT_FALSE(truck->node().activeSelf());
    EXPECT_EQ(pool->freeCount(), freeTrucks + 1);
    // Its cargo went back to the package pool.
    EXPECT_EQ(truck->currStorageIndex, 0);
    // Ten packages went into the bay and seven of them rode along and came back. The other three
    // still lie in the bay and are not free.
    EXPECT_EQ(w.packagePool->freeCount(), freePackages + 7);
    for (const game::StorageArea& slot : truck->truckStorageList) {
        EXPECT_EQ(slot.packageRef, nullptr);
    }
    // The exit made room and started a routine that brings the next truck.
    EXPECT_TRUE(w.RunUntil([&] { return !w.route->currTrucks.empty(); }, 2.1));
}

TEST(TruckDriving, HoldsBehindAnObstacleAndDrivesOnWhenItIsGone) {
    RoadWorld w;
    // A solid box on the road between the arrival marker and the queue point.
    const engine::Vec3 blockAt = w.PointOf("Road/Queue") - engine::Vec3(0.f, 0.f, 1.f);
    engine::Node* obstacle = w.AddObstacle(blockAt);
    w.route->maxTrucks = 1;
    w.route->InitTruckRoute();
    w.runner.RunFor(10.0);
    game::Truck* truck = w.FirstTruck();
    ASSERT_NE(truck, nullptr);
    // isMoving says that the truck is under way to its next stop, and isTruckStopped that
    // something holds it on the way. A held truck has both set, so isMoving alone does not mean
    // that it is rolling.
    EXPECT_TRUE(truck->isMoving);
    EXPECT_TRUE(truck->isTruckStopped);
    const engine::Vec3 heldAt = truck->node().position();
    // Its front stays clear of the box.
    const float frontZ = truck->center->position().z;
    EXPECT_LT(frontZ, blockAt.z - 0.5f);
    w.runner.RunFor(1.0);
    // Compared exactly: a held truck must not creep forward between probes.
    EXPECT_EQ(truck->node().position(), heldAt);

    w.world.Destroy(obstacle);
    // Nothing restarts the truck from outside. Its own probe has to find the road clear again, and
    // isMoving then turns false only at the bay.
    EXPECT_TRUE(w.RunUntil([&] { return !truck->isMoving; }, 5.0));
    EXPECT_FALSE(truck->isTruckStopped);
    EXPECT_LT(glm::distance(truck->node().position(), w.PointOf("Road/Bay")), game::Truck::kArriveDistance);
}

TEST(TruckDriving, OnlyLayerTenHoldsATruck) {
    RoadWorld w;
    // The same place as in the test before, but on layer 0: the truck drives through to the bay.
    w.AddObstacle(w.PointOf("Road/Queue") - engine::Vec3(0.f, 0.f, 1.f), 0);
    game::Truck* truck = TruckAtBay(w);
    ASSERT_NE(truck, nullptr);
    EXPECT_FALSE(truck->isTruckStopped);
}

TEST(TruckDriving, ANormalTruckProbesEveryFourthStepTheVipTruckEveryStep) {
    RoadWorld w;
    game::Waypoint* start = w.route->startWaypoint;
    for (const bool vip : {false, true}) {
        engine::Node* copy = vip ? w.truckPool->GetVipTruck() : w.truckPool->GetObject(7);
        ASSERT_NE(copy, nullptr);
        game::Truck* truck = copy->GetComponent<game::Truck>();
        truck->InitTruck(start, w.route, w.factory);
        // Something right ahead of its front, within the straight probe's reach.
        engine::Vec3 ahead = truck->center->position() + truck->node().forward() * 2.f;
        ahead.y = 0.f;
        engine::Node* obstacle = w.AddObstacle(ahead, game::Truck::kObstacleLayer);
        // The step counter starts from zero, so a normal truck's first probe falls on step
        // kProbeInterval. Any other start value would shift the count checked below.
        truck->targetFrame = 0;
        int steps = 0;
        // FixedUpdate is called by hand, so each pass is exactly one step. The limit of ten keeps
        // a truck that never notices the obstacle from looping forever.
        while (!truck->isTruckStopped && steps < 10) {
            truck->FixedUpdate();
            ++steps;
        }
        EXPECT_EQ(steps, vip ? 1 : game::Truck::kProbeInterval) << (vip ? "VIP truck" : "normal truck");
        truck->_pool->ReleaseInstance(copy);
        w.world.Destroy(obstacle);
        w.runner.RunFrame();
    }
}

TEST(TruckDriving, ADrivingTapSetsTheTopSpeed) {
    RoadWorld w;
    w.route->maxTrucks = 1;
    w.route->InitTruckRoute();
    ASSERT_TRUE(w.RunUntil([&] { return w.FirstTruck() != nullptr; }, 2.5));
    game::Truck* truck = w.FirstTruck();
    w.runner.RunFrames(5);
    EXPECT_EQ(truck->moveSpeed, truck->initSpeed);
    // TouchingObject is static and stands for the finger: it stays on the truck until it is set to
    // something else.
    game::TouchScript::TouchingObject = &truck->node();
    w.runner.RunFrames(2);
    EXPECT_EQ(truck->moveSpeed, truck->maxSpeed);
    // A tap on another object does nothing.
    game::TouchScript::TouchingObject = nullptr;
    EXPECT_TRUE(w.RunUntil([&] { return !truck->isMoving; }, 5.0));
    // The tap's top speed lasts for the drive only; stopping at the bay puts the normal speed
    // back.
    EXPECT_EQ(truck->moveSpeed, truck->initSpeed);
}

TEST(TruckDriving, TutorialSpeeds) {
    RoadWorld w;
    game::Truck* truck = w.truckPool->GetObject(7)->GetComponent<game::Truck>();
    truck->InitTruck(w.route->startWaypoint, w.route, w.factory);
    truck->TutorialFastMove(2);
    // The factor applies to the top speed, not to the normal one, so the tutorial drives faster
    // than a tap does.
    EXPECT_EQ(truck->moveSpeed, 2.f * truck->maxSpeed);
    truck->TutorialSlowMove();
    EXPECT_EQ(truck->moveSpeed, truck->initSpeed);
    truck->TutorialFastLoad();
    // The tutorial's fast load uses the same rate as a player's tap.
    EXPECT_EQ(truck->maxLoadingSpeed, game::Truck::kTapLoadingSpeed);
}

TEST(TruckLoading, PaysThePackageValueForEachPackageAsItIsLoaded) {
    RoadWorld w;
    w.FillBay(10);
    game::Truck* truck = TruckAtBay(w);
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(w.manager->playerCredit, BigInteger(0));
    int lastCount = 0;
    const bool loaded = w.RunUntil(
        [&] {
            // Credit always matches what has been loaded so far.
            EXPECT_EQ(w.manager->playerCredit, BigInteger(7 * truck->currStorageIndex));
            // At most one package more per sample: at the normal rate the load comes piece by
            // piece, not in one go at the end.
            EXPECT_LE(truck->currStorageIndex - lastCount, 1);
            lastCount = truck->currStorageIndex;
            return truck->isMoving;
        },
        9.0);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(truck->currStorageIndex, 7);
    // Truck capacity and package value both happen to be 7 in this world. Seven packages at 7 each
    // make 49, and 10 - 7 leaves 3 in the bay.
    EXPECT_EQ(w.manager->playerCredit, BigInteger(49));
    EXPECT_EQ(w.bay->currStorageIndex, 3);
    EXPECT_EQ(w.factory->counters.packagesDelivered, 7);
    EXPECT_EQ(w.factory->counters.creditEarned, BigInteger(49));
    EXPECT_EQ(w.factory->counters.trucksServed, 1);
    // The packages ride in the cargo grid.
    for (int i = 0; i < 7; ++i) {
        const game::StorageArea& slot = truck->truckStorageList[static_cast<std::size_t>(i)];
        ASSERT_NE(slot.packageRef, nullptr);
        EXPECT_EQ(slot.packageRef->node().parent(), truck->packageStartPos);
    }
    // A package takes a moment to reach its slot after it is loaded, so positions are compared
    // only after this pause.
    w.runner.RunFor(0.3);
    const game::StorageArea& third = truck->truckStorageList[2];
    EXPECT_NEAR(glm::distance(third.packageRef->node().localPosition(), third.storePos), 0.f, 1e-4f);
}

TEST(TruckLoading, TheValueOfTheMomentIsPaid) {
    RoadWorld w;
    w.FillBay(10);
    game::Truck* truck = TruckAtBay(w);
    ASSERT_NE(truck, nullptr);
    ASSERT_TRUE(w.RunUntil([&] { return truck->currStorageIndex == 3; }, 9.0));
    // Three packages are already paid at 7 each, which makes 21. The other four must bring the new
    // value, so the price may not be fixed when loading starts. The amount is also too large for a
    // 64-bit integer.
    w.factory->packageOutput = BigInteger::Parse("1000000000000000000000");
    ASSERT_TRUE(RunUntilLoaded(w));
    EXPECT_EQ(w.manager->playerCredit, BigInteger(21) + BigInteger::Parse("4000000000000000000000"));
}

TEST(TruckLoading, EveryStepOfTheMeterTakesAPackage) {
    struct Case {
        int capacity;
        bool tapped;
    };
    // 400 steps for a full load; with a tap 34 steps, fewer than the 40 packages of the last case.
    const Case cases[] = {{7, false}, {12, false}, {29, false}, {7, true}, {40, true}};
    for (const Case& c : cases) {
        RoadWorld w;
        w.factory->currTruckCapacityUpgrade = c.capacity;
        // Two packages more than the truck can take: the two left in the bay show that it stopped
        // because it was full, not because the bay ran out.
        w.FillBay(c.capacity + 2);
        game::Truck* truck = TruckAtBay(w);
        ASSERT_NE(truck, nullptr);
        if (c.tapped) {
            game::TouchScript::TouchingObject = &truck->node();
        }
        ASSERT_TRUE(RunUntilLoaded(w));
        // With 40 packages in 34 steps some steps have to take more than one. A limit of one
        // package per step would leave the truck short.
        EXPECT_EQ(truck->currStorageIndex, c.capacity)
            << "capacity " << c.capacity << (c.tapped ? " tapped" : "");
        EXPECT_EQ(w.manager->playerCredit, BigInteger(7 * c.capacity));
        EXPECT_EQ(w.bay->currStorageIndex, 2);
        // The truck goes away with this pass's world, so the static pointer must not carry over
        // into the next case.
        game::TouchScript::TouchingObject = nullptr;
    }
}

TEST(TruckLoading, ALoadTakesTheRoutesLoadTime) {
    RoadWorld w;
    w.FillBay(10);
    game::Truck* truck = TruckAtBay(w);
    ASSERT_NE(truck, nullptr);
    const double start = w.world.time().time();
    ASSERT_TRUE(RunUntilLoaded(w));
    // At level 1 the load takes the full 8 s. The tolerance allows for a few frames around start
    // and end.
    EXPECT_NEAR(w.world.time().time() - start, 8.0, 0.05);
}

TEST(TruckLoading, ExpediteLoadingFillsAStartingTruckInOneSecond) {
    RoadWorld w;
    w.FillBay(10);
    // Set before the route is initialised, because the load time is worked out there. Level 4
    // would normally take 5.832 s, far from the one second expected below.
    w.factory->currTruckLoadUpgradeIndex = 4;
    game::Truck* truck = TruckAtBay(w);
    ASSERT_NE(truck, nullptr);
    // Switched on after the truck was given its route, so the truck has to use the route's present
    // rate and not one from its entry.
    w.route->SetExpeditLoading(true);
    const double start = w.world.time().time();
    ASSERT_TRUE(RunUntilLoaded(w, 3.0));
    EXPECT_NEAR(w.world.time().time() - start, 1.0, 0.05);
    EXPECT_EQ(truck->currStorageIndex, 7);
}

TEST(TruckLoading, ALoadingTapIsTakenOncePerTrip) {
    RoadWorld w;
    w.FillBay(10);
    game::Truck* truck = TruckAtBay(w);
    ASSERT_NE(truck, nullptr);
    game::TouchScript::TouchingObject = &truck->node();
    w.runner.RunFrame();
    EXPECT_EQ(truck->maxLoadingSpeed, game::Truck::kTapLoadingSpeed);
    const double start = w.world.time().time();
    // The tap goes beyond the route's 8 s load time for this truck. At 34 steps it is even quicker
    // than the one-second expedite boost.
    ASSERT_TRUE(RunUntilLoaded(w, 2.0));
    // 1 / 0.03 is 33.3: a full load in 34 steps.
    EXPECT_NEAR(w.world.time().time() - start, 34 * RoadWorld::kFixedStep, 0.05);
    // The finger still on the truck now speeds up its driving.
    w.runner.RunFrames(2);
    EXPECT_EQ(truck->moveSpeed, truck->maxSpeed);
}

TEST(TruckLoading, AnEmptyBaySendsTheTruckAwayUnpaid) {
    RoadWorld w;
    w.ShowFactory();
    game::Truck* truck = TruckAtBay(w);
    ASSERT_NE(truck, nullptr);
    // A truck that got nothing still counts as served, which is why the helper works with an empty
    // bay. The loading has to come to an end even if no package turns up.
    ASSERT_TRUE(RunUntilLoaded(w));
    EXPECT_EQ(truck->currStorageIndex, 0);
    EXPECT_EQ(w.manager->playerCredit, BigInteger(0));
    EXPECT_EQ(w.factory->counters.packagesDelivered, 0);
    EXPECT_TRUE(truck->isMoving);
}

TEST(TruckLoading, AngryCustomerBelowAThirdOfTheCapacity) {
    // Capacity 7: 7 / 3 is about 2.33, so 0, 1 or 2 packages make the customer angry, 3 do not.
    for (int packages = 0; packages <= 3; ++packages) {
        RoadWorld w;
        // The anger effect plays only for a factory on screen; without this line the cases with 0
        // to 2 packages would fail.
        w.ShowFactory();
        w.FillBay(packages);
        game::Truck* truck = TruckAtBay(w);
        ASSERT_NE(truck, nullptr);
        ASSERT_NE(truck->angerParticle, nullptr);
        // The truck stands at the bay without a full load, but the customer must not get angry
        // before loading is over.
        EXPECT_FALSE(truck->angerParticle->isPlaying());
        ASSERT_TRUE(RunUntilLoaded(w));
        EXPECT_EQ(truck->currStorageIndex, packages);
        EXPECT_EQ(truck->angerParticle->isPlaying(), packages < 3) << packages << " packages";
    }
}

TEST(TruckLoading, NoAngerForAFactoryOffScreen) {
    RoadWorld w;
    game::Truck* truck = TruckAtBay(w);
    ASSERT_NE(truck, nullptr);
    // The bay is empty, which would make the customer angry on screen. Only the missing
    // ShowFactory call keeps the effect from playing.
    ASSERT_TRUE(RunUntilLoaded(w));
    EXPECT_FALSE(truck->angerParticle->isPlaying());
}

TEST(TruckLoading, TheCashEffectNeedsTheFactoryOnScreenAndTheTruckInView) {
    struct Case {
        bool onScreen;
        bool camera;
        bool cash;
    };
    // Each of the first two cases takes away one condition and the third has both, so neither can
    // be enough alone.
    const Case cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        RoadWorld w;
        w.FillBay(3);
        if (c.onScreen) {
            w.ShowFactory();
        }
        if (c.camera) {
            // Looking straight down on the bay.
            engine::Node* eye = w.world.CreateNode("Camera");
            eye->SetPosition({-10.f, 50.f, 0.f});
            eye->SetEulerAngles({90.f, 0.f, 0.f});
            eye->AddComponent<engine::Camera>()->orthographicSize = 40.f;
        }
        game::Truck* truck = TruckAtBay(w);
        ASSERT_NE(truck, nullptr);
        // Checked right after the first package, while the effect it starts is still playing.
        ASSERT_TRUE(w.RunUntil([&] { return truck->currStorageIndex == 1; }, 3.0));
        // Paid in every case.
        EXPECT_EQ(w.manager->playerCredit, BigInteger(7));
        EXPECT_EQ(truck->cashParticle->isPlaying(), c.cash)
            << "on screen " << c.onScreen << ", camera " << c.camera;
    }
}

TEST(TruckLoading, ATruckLoadsNoMoreThanItsCargoGridHolds) {
    RoadWorld w;
    // The capture has to exist before the truck is set up, or the message about its slots could be
    // missed.
    testsupport::LogCapture logs;
    // The route itself would take a truck from pool 1 for a capacity of 20, and that model has
    // enough slots. Keeping its spawning out leaves the mismatch to be built by hand.
    w.route->maxTrucks = 0;
    w.route->InitTruckRoute();
    w.factory->currTruckCapacityUpgrade = 20;
    w.FillBay(20);
    // A 12-slot model given a capacity of 20.
    w.runner.RunFrame();
    ASSERT_FALSE(w.truckPool->childPools.empty());
    game::Truck* truck =
        w.truckPool->childPools[0]->GetInstance(engine::Vec3(0.f))->GetComponent<game::Truck>();
    truck->InitTruck(w.route->startWaypoint, w.route, w.factory);
    // The route lists the trucks it lets in itself; this one skipped that way and has to be added
    // here.
    w.route->currTrucks.push_back(truck);
    ASSERT_TRUE(RunUntilLoaded(w, 20.0));
    EXPECT_EQ(truck->currStorageIndex, 12);
    EXPECT_EQ(w.manager->playerCredit, BigInteger(7 * 12));
    // Twelve of the twenty packages fit. The other eight must stay in the bay, neither lost nor
    // paid for.
    EXPECT_EQ(w.bay->currStorageIndex, 8);
    EXPECT_TRUE(logs.Contains("12 cargo slots for a capacity of 20"));
}

TEST(TruckVip, PaysTheMultipleAndStillShowsTimesTwo) {
    RoadWorld w;
    w.manager->gameData.vip_customer_price_multiplier = 3;
    w.FillBay(5);
    w.route->maxTrucks = 1;
    w.route->SpawnVIPTruck();
    w.route->InitTruckRoute();
    // The limit has to cover the drive, the 20-second parking wait and the 5-second load of a VIP
    // truck.
    ASSERT_TRUE(w.RunUntil([&] { return w.factory->counters.trucksServed == 1; }, 40.0));
    game::Truck* vip = w.FirstTruck();
    ASSERT_NE(vip, nullptr);
    ASSERT_TRUE(vip->isVipTruck);
    EXPECT_EQ(vip->currStorageIndex, 5);
    // The multiplier applies to each package: 7 times 3 is 21, and five packages make 105. The bay
    // ran out before the 18 places were full, and the part load is paid at the same rate.
    EXPECT_EQ(w.manager->playerCredit, BigInteger(5 * 21));
}

TEST(TruckVip, TurnsOffWaitsHoldsNormalTrucksLoadsAndLifts) {
    RoadWorld w;
    // Enough for the normal truck that enters before the hold and a full VIP load.
    w.FillBay(40);
    w.route->maxTrucks = 2;
    w.route->SpawnVIPTruck();
    w.route->InitTruckRoute();
    ASSERT_TRUE(w.RunUntil([&] { return w.FirstTruck() != nullptr; }, 2.5));
    game::Truck* vip = w.FirstTruck();
    ASSERT_TRUE(vip->isVipTruck);
    w.runner.RunFrames(2);
    // No tap was needed: the VIP truck drives at top speed from the start.
    EXPECT_EQ(vip->moveSpeed, vip->maxSpeed);

    // It turns into the branch and stands at the parking place before the waiting point.
    ASSERT_TRUE(w.RunUntil([&] { return vip->isVIPTruckWaiting; }, 6.0));
    EXPECT_LT(glm::distance(vip->node().position(), w.PointOf("VipBranch/Parking")),
              game::Truck::kArriveDistance);
    EXPECT_FALSE(vip->isMoving);
    // The hold does not come with the parking itself, so normal trucks can still enter during the
    // first part of the wait.
    EXPECT_FALSE(vip->isRestrictedNormalTruck);

    // At a quarter of its 20-second wait it puts the hold on normal trucks.
    const double waitStart = w.world.time().time();
    ASSERT_TRUE(w.RunUntil([&] { return w.route->isVipResricted; }, 6.0));
    // A quarter of 20 s is 5 s.
    EXPECT_NEAR(w.world.time().time() - waitStart, 5.0, 0.05);
    EXPECT_TRUE(vip->isRestrictedNormalTruck);

    // No truck enters while it waits; after the wait a hold or the stop brings it back to its normal speed.
    std::size_t onRoad = w.route->currTrucks.size();
    ASSERT_TRUE(w.RunUntil(
        [&] {
            // Trucks already on the road may leave, so the count may fall but not rise. Comparing
            // with the last sample also catches a truck that enters after another one has left.
            EXPECT_LE(w.route->currTrucks.size(), onRoad);
            onRoad = w.route->currTrucks.size();
            return !vip->isVIPTruckWaiting;
        },
        16.0));
    // Measured from the same start as the hold: the hold at 5 s does not begin the wait anew.
    EXPECT_NEAR(w.world.time().time() - waitStart, 20.0, 0.05);
    // vipTruckSpeed is already back to normal while moveSpeed is still at top speed. The lower
    // value reaches moveSpeed by the time the truck stands at the bay.
    EXPECT_EQ(vip->vipTruckSpeed, vip->initSpeed);
    EXPECT_EQ(vip->moveSpeed, vip->maxSpeed);
    ASSERT_TRUE(w.RunUntil([&] { return !vip->isMoving; }, 10.0));
    EXPECT_LT(glm::distance(vip->node().position(), w.PointOf("Road/Bay")), game::Truck::kArriveDistance);
    EXPECT_EQ(vip->moveSpeed, vip->initSpeed);
    const double loadStart = w.world.time().time();
    game::TouchScript::TouchingObject = &vip->node();
    ASSERT_TRUE(w.RunUntil([&] { return vip->isMoving; }, 8.0));
    // A loading tap is taken but the VIP truck keeps its own rate: 5 seconds.
    EXPECT_EQ(vip->maxLoadingSpeed, game::Truck::kTapLoadingSpeed);
    // A tap that took effect would cut this to 34 steps, about 0.7 s.
    EXPECT_NEAR(w.world.time().time() - loadStart, 5.0, 0.05);
    EXPECT_EQ(vip->currStorageIndex, 18);
    // A full load does not lift the hold; it lasts until the truck has left the route.
    EXPECT_TRUE(w.route->isVipResricted);
    game::TouchScript::TouchingObject = nullptr;

    // Its exit lifts the hold; normal trucks come again.
    ASSERT_TRUE(w.RunUntil([&] { return !vip->isInited; }, 6.0));
    EXPECT_FALSE(w.route->isVipResricted);
    const std::size_t afterExit = w.route->currTrucks.size();
    // Room and the end of the hold are not enough at once: a spawn pass comes every two seconds
    // and needs a clear sensor, so the limit leaves time for two.
    EXPECT_TRUE(w.RunUntil([&] { return w.route->currTrucks.size() > afterExit; }, 4.5));
    // New trucks are added at the end of the list, so back() is the one that has just come in.
    EXPECT_FALSE(w.route->currTrucks.back()->isVipTruck);
}

}  // namespace
