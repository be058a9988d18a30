// The real main scene, headless, from a new game and from a saved stage of the game: the money the
// player earns is exactly what the trucks pay for the packages they load.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "engine/support/log_capture.h"
#include "game/director/factory_scenario.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/distribution/truck_pool.h"
#include "game/distribution/truck_route.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_area.h"
#include "game/factory/process_line.h"
#include "game/support/main_scene_run.h"
#include "game/world/game_object_pool.h"

namespace {

using game::BigInteger;
using game::FactoryBase;
using game::GameplayManager;

using gametest::MainSceneRun;

// What the open factories delivered and what those deliveries were worth.
struct Deliveries {
    std::int64_t made = 0;
    std::int64_t delivered = 0;
    std::int64_t stored = 0;
    std::int64_t lost = 0;
    std::int64_t trucks = 0;
    BigInteger worth;  // delivered packages times the value of one package
    BigInteger paid;   // what the trucks say they paid
};

Deliveries Count(const GameplayManager& manager) {
    Deliveries d;
    for (const FactoryBase* f : manager.openFactorys) {
        d.made += f->counters.packagesMade;
        d.delivered += f->counters.packagesDelivered;
        d.lost += f->counters.packagesLost;
        d.trucks += f->counters.trucksServed;
        d.stored += f->GetLoadingArea() != nullptr ? f->GetLoadingArea()->currStorageIndex : 0;
        d.worth += BigInteger(f->counters.packagesDelivered) * f->packageOutput;
        d.paid += f->counters.creditEarned;
    }
    return d;
}

// A new game past its loading screen (5 s): its game manager, or null when it did not start.
GameplayManager* StartNewGame(MainSceneRun& run) {
    if (!run.Start()) {
        return nullptr;
    }
    run.runner.RunFor(5.0);
    GameplayManager* manager = run.manager();
    return manager != nullptr && manager->isInitCompleted ? manager : nullptr;
}

TEST(MainSceneTest, ANewGameEarnsWhatItsTrucksLoad) {
    testsupport::LogCapture log;
    MainSceneRun run;
    GameplayManager* manager = StartNewGame(run);
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->factoryUnlocked, 1);
    ASSERT_EQ(manager->factories.size(), 6u);
    const BigInteger startCredit = manager->playerCredit;
    const FactoryBase* candy = manager->factories[0];
    const BigInteger value = candy->packageOutput;
    ASSERT_FALSE(value.IsZero());
    EXPECT_FALSE(candy->isRapidFill());  // the loading screen has closed

    run.runner.RunFor(595.0);
    const Deliveries d = Count(*manager);
    EXPECT_GT(d.made, 0);
    EXPECT_GT(d.delivered, 0);
    EXPECT_GT(d.trucks, 0);
    // Nothing is bought and the value of a package does not change in a new game left alone.
    EXPECT_EQ(candy->packageOutput, value);
    const BigInteger earned = manager->playerCredit - startCredit;
    EXPECT_EQ(earned, d.worth);
    EXPECT_EQ(earned, d.paid);
    // A package is made once and ends up in at most one place.
    EXPECT_GE(d.made, d.delivered + d.stored + d.lost);
    // The estimate is the level's rate, not the start-up fill's.
    EXPECT_EQ(manager->creditPerMin, candy->currOutput);
    EXPECT_FALSE(manager->creditPerMin.IsZero());
    gametest::ExpectNoMissingAssets(run.world, log);
}

TEST(MainSceneTest, ASavedStageOpensEveryFactoryAndPaysPerPackage) {
    testsupport::LogCapture log;
    MainSceneRun run(3);
    game::FactoryScenario scenario;
    std::string error;
    ASSERT_TRUE(game::FactoryScenario::Parse(R"({
        "factoryUnlocked": 6, "credit": "1000",
        "currProduct": [3, 2, 1, 0, 0, 0], "currSubProduct": [2],
        "processLinesUnlocked": [6, 4, 2, 1, 1, 1], "processUnitSpeed": [5, 3, 1],
        "workerCount": [4, 2, 1], "trucksCount": [4, 3, 2], "truckCapacity": [12, 9, 7],
        "managerCount": [2, 1]
    })",
                                             scenario, error))
        << error;
    ASSERT_TRUE(scenario.WriteTo(run.store));
    ASSERT_TRUE(run.Start());
    run.runner.RunFor(5.0);
    GameplayManager* manager = run.manager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->isInitCompleted);
    ASSERT_EQ(manager->openFactorys.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(manager->factories[i]->isUnlocked) << i;
    }
    EXPECT_EQ(manager->factories[0]->currProductIndex, 3);
    EXPECT_EQ(manager->factories[0]->currProcessLines, 6);
    EXPECT_EQ(manager->factories[0]->managerMultiplier, 2);
    EXPECT_EQ(manager->factories[5]->currCostSubIndex, 2);
    const BigInteger startCredit = manager->playerCredit;

    run.runner.RunFor(115.0);
    const Deliveries d = Count(*manager);
    EXPECT_GT(d.delivered, 0);
    EXPECT_EQ(manager->playerCredit - startCredit, d.worth);
    EXPECT_EQ(d.paid, d.worth);
    for (const FactoryBase* f : manager->openFactorys) {
        EXPECT_GT(f->counters.packagesMade, 0) << f->factoryindex;
    }
    gametest::ExpectNoMissingAssets(run.world, log);
}

// Buying is play: whatever the player buys, every truck a road can have out comes from the copies
// the pools made with the scene. Every factory is bought, every road brought to its top truck count
// and truck size step by step, and a campaign run on every road: no pool makes a copy.
TEST(MainSceneTest, TruckPoolsMadeWithTheSceneServeEveryRoadAtItsTopLevels) {
    testsupport::LogCapture log;
    MainSceneRun run;
    GameplayManager* manager = StartNewGame(run);
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->truckPool, nullptr);
    game::TruckPool& pools = *manager->truckPool;
    ASSERT_EQ(pools.childPools.size(), static_cast<std::size_t>(game::TruckPool::kVipPoolIndex + 1));
    std::vector<std::size_t> made;
    for (const game::GameObjectPool* pool : pools.childPools) {
        made.push_back(pool->totalCount());
    }
    const game::PlayerData caps = game::LocalDataManager::instance()->LevelCaps();
    for (int id = 1; id < 6; ++id) {
        manager->DebugUnlockFactory(id);
    }
    ASSERT_EQ(manager->openFactorys.size(), 6u);
    // The workers' parent of each bay and its room for children, before the workers are bought.
    std::vector<std::pair<const engine::Node*, std::size_t>> bays;
    for (const FactoryBase* f : manager->factories) {
        ASSERT_NE(f->GetLoadingArea(), nullptr);
        const engine::Node* parent = f->GetLoadingArea()->GetWorkerParent();
        ASSERT_NE(parent, nullptr);
        bays.emplace_back(parent, parent->childCapacity());
    }
    int sizesSeen = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        FactoryBase* f = manager->factories[i];
        ASSERT_NE(f->thisRoute, nullptr) << i;
        while (f->currWorkerCountUpgrade < caps.workerCount[i]) {
            f->OnWorkerCountPurchase();
        }
        f->StartExpeditLoading();  // the boost's super workers join the bay
        int lastPool = game::TruckPool::PoolIndexForCapacity(f->currTruckCapacityUpgrade);
        while (f->currTruckCountIndex < caps.trucksCount[i] ||
               f->currTruckCapacityUpgrade < caps.truckCapacity[i]) {
            if (f->currTruckCountIndex < caps.trucksCount[i]) {
                f->TruckCountUpgrade();
            }
            if (f->currTruckCapacityUpgrade < caps.truckCapacity[i]) {
                f->TruckCapacityUpgrade();
            }
            const int pool = game::TruckPool::PoolIndexForCapacity(f->currTruckCapacityUpgrade);
            if (pool != lastPool) {
                ++sizesSeen;
                lastPool = pool;
                run.runner.RunFor(20.0);  // the road takes trucks of the new size
            }
        }
        f->thisRoute->SetAdvertisingCampaign(true);
        f->thisRoute->CheckSpawnTruck();
    }
    EXPECT_GT(sizesSeen, 0) << "the capacity levels never picked another truck size";
    run.runner.RunFor(60.0);
    int roadsHold = 0;
    for (const FactoryBase* f : manager->openFactorys) {
        roadsHold += f->thisRoute->maxTrucks + f->thisRoute->adCampaignTrucks;
    }
    // Every road now asks the pool of the biggest trucks it reaches for all it holds.
    const int topPool =
        game::TruckPool::PoolIndexForCapacity(manager->factories[0]->currTruckCapacityUpgrade);
    EXPECT_EQ(pools.demand(topPool), roadsHold);
    int trucksOut = 0;
    for (std::size_t i = 0; i < pools.childPools.size(); ++i) {
        const game::GameObjectPool* pool = pools.childPools[i];
        EXPECT_EQ(pool->totalCount(), made[i]) << "pool " << i << " made copies in play";
        EXPECT_LE(pools.demand(static_cast<int>(i)), pools.room(static_cast<int>(i))) << "pool " << i;
        trucksOut += static_cast<int>(pool->totalCount() - pool->freeCount());
    }
    EXPECT_GT(trucksOut, 12) << "the roads took trucks";
    for (std::size_t i = 0; i < bays.size(); ++i) {
        EXPECT_GT(bays[i].first->childCount(), 1u) << "bay " << i << " has its workers";
        EXPECT_EQ(bays[i].first->childCapacity(), bays[i].second)
            << "bay " << i << " grew its list of workers";
    }
    EXPECT_FALSE(log.Contains("ran out of instances"));
}

}  // namespace
