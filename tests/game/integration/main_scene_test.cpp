// The real main scene, headless, from a new game and from a saved stage of the game: the money the
// player earns is exactly what the trucks pay for the packages they load.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "engine/support/log_capture.h"
#include "game/director/factory_scenario.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_area.h"
#include "game/factory/process_line.h"
#include "game/support/main_scene_run.h"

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

TEST(MainSceneTest, ANewGameEarnsWhatItsTrucksLoad) {
    testsupport::LogCapture log;
    MainSceneRun run;
    ASSERT_TRUE(run.Start());
    run.runner.RunFor(5.0);
    GameplayManager* manager = run.manager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->isInitCompleted);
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

}  // namespace
