// The real main scene, headless: traffic on the avenues as factories open, and thieves at a
// filling bay whose stolen packages the report counts as lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_counter.h"
#include "engine/support/log_capture.h"
#include "game/director/ads_manager.h"
#include "game/director/factory_report.h"
#include "game/director/factory_scenario.h"
#include "game/director/gameplay_manager.h"
#include "game/distribution/traffic_cars.h"
#include "game/distribution/traffic_lines.h"
#include "game/distribution/traffic_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_area.h"
#include "game/factory/loading_thief.h"
#include "game/support/main_scene_run.h"
#include "game/world/touch_script.h"

namespace {

using game::TrafficCars;
using game::TrafficLines;
using game::TrafficManager;
using gametest::MainSceneRun;

bool HasCar(const TrafficLines& lane) {
    for (std::size_t i = 0; i < lane.node().childCount(); ++i) {
        const auto* car = lane.node().GetChild(i)->GetComponent<TrafficCars>();
        if (car != nullptr && car->isDriving()) {
            return true;
        }
    }
    return false;
}

// Each stage of the game: its lanes open and carry cars, the others stay empty, and the pause
// between cars is that of the open factories.
TEST(WorldLifeTest, CarsDriveEveryOpenLaneAndNoClosedOneAsFactoriesOpen) {
    testsupport::LogCapture log;
    MainSceneRun run;
    ASSERT_TRUE(run.Start());
    run.runner.RunFor(5.0);
    game::GameplayManager* manager = run.manager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->isInitCompleted);
    TrafficManager* traffic = TrafficManager::instance();
    ASSERT_NE(traffic, nullptr);
    ASSERT_TRUE(traffic->isRunning());
    const std::vector<TrafficLines*> lanes = traffic->trafficLinesArray;
    ASSERT_GE(lanes.size(), 6u);

    for (int open = 1; open <= 6; ++open) {
        SCOPED_TRACE(open);
        if (open == 2) {
            manager->PlayerCredit(game::BigInteger(1000000));
            manager->OnUnlockFactory(game::BigInteger(1));  // bought: its lanes open at once
        } else if (open > 2) {
            manager->DebugUnlockFactory(open - 1);
        }
        ASSERT_EQ(manager->factoryUnlocked, open);
        EXPECT_EQ(traffic->spawnDelay, TrafficManager::SpawnDelayFor(open));
        std::vector<bool> seen(lanes.size(), false);
        for (int s = 0; s < 60; ++s) {
            run.runner.RunFor(1.0);
            for (std::size_t i = 0; i < lanes.size(); ++i) {
                seen[i] = seen[i] || HasCar(*lanes[i]);
            }
        }
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            EXPECT_EQ(seen[i], lanes[i]->minFactory <= open) << lanes[i]->node().PathName();
        }
    }
    gametest::ExpectNoMissingAssets(run.world, log);
}

// Six fast lines, a quick crew and one slow little truck: the bay fills up. `open` factories.
void StartWithAFullBay(MainSceneRun& run, int open) {
    game::FactoryScenario scenario;
    std::string error;
    const std::string text = R"({"factoryUnlocked": )" + std::to_string(open) + R"(, "credit": "0",
        "processLinesUnlocked": [6], "processUnitSpeed": [10], "workerCount": [8], "workerSpeed": [10],
        "workerCapacity": [4], "trucksCount": [1], "truckCapacity": [1], "tutorialState": 100})";
    ASSERT_TRUE(game::FactoryScenario::Parse(text, scenario, error)) << error;
    ASSERT_TRUE(scenario.WriteTo(run.store));
    ASSERT_TRUE(run.Start());
}

TEST(WorldLifeTest, ThievesRaidAFullBayAndTheReportCountsTheirLootAsLost) {
    testsupport::LogCapture log;
    MainSceneRun run(5);
    ASSERT_NO_FATAL_FAILURE(StartWithAFullBay(run, 1));
    run.runner.RunFor(1800.0);
    game::GameplayManager* manager = run.manager();
    ASSERT_NE(manager, nullptr);
    const game::FactoryBase* candy = manager->factories[0];
    const game::FactoryCounters& c = candy->counters;
    // A full bay is checked every 20 s after the first 120 s: over 80 thieves in half an hour.
    EXPECT_GE(c.packagesStolen, 2 * 80);
    EXPECT_LE(c.packagesStolen, 3 * 85);
    EXPECT_GT(c.packagesLost, c.packagesStolen) << "a full bay also loses what workers bring";
    const nlohmann::json report = game::FactoryReport::Factory(*candy);
    EXPECT_EQ(report["packages_lost"].get<std::int64_t>(), c.packagesLost);
    EXPECT_EQ(report["packages_stolen"].get<std::int64_t>(), c.packagesStolen);
    // A package is made once and ends up in at most one place.
    const int stored = candy->GetLoadingArea()->currStorageIndex;
    EXPECT_GE(c.packagesMade, c.packagesDelivered + stored + c.packagesLost);
    EXPECT_LE(candy->GetLoadingArea()->thiefCount, 4);
    gametest::ExpectNoMissingAssets(run.world, log);
}

// Thieves stealing, taps, puffs and cars on every lane of two factories, after a warm-up: no frame
// allocates. (The ads' interstitial pacing is switched off here: it is not this test's subject.)
TEST(WorldLifeTest, ThievesAndTrafficAllocateNothingInSteadyPlay) {
    testsupport::LogCapture log;
    MainSceneRun run(9);
    ASSERT_NO_FATAL_FAILURE(StartWithAFullBay(run, 2));
    run.runner.RunFor(400.0);
    if (game::AdsManager* ads = run.world.FindComponent<game::AdsManager>(true)) {
        ads->CancelInvoke();
        ads->node().SetActive(false);
    }
    game::FactoryBase* candy = run.manager()->factories[0];
    game::LoadingArea* bay = candy->GetLoadingArea();
    // Thieves that mean to take three are caught as they walk in.
    int taps = 0;
    run.runner.SetAfterFrame([bay, &taps](engine::World&) {
        for (game::LoadingThief* thief : bay->thiefList) {
            if (thief->isMoving && thief->thisState == game::ThiefState::ToLoadingArea &&
                thief->routeIndex == 0 && thief->packageCount == 3) {
                game::TouchScript::TouchingObject = &thief->node();
                ++taps;
            }
        }
    });
    run.runner.RunFor(200.0);  // every pool, list and routine frame has what it needs
    const std::int64_t stolen = candy->counters.packagesStolen;
    const int tapsBefore = taps;
    const devsupport::AllocationCounter allocations;
    run.runner.RunFor(300.0);
    const long count = allocations.count();
    run.runner.SetAfterFrame(nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_GT(taps, tapsBefore);
    EXPECT_GT(candy->counters.packagesStolen, stolen + 10);  // some thieves get away
    gametest::ExpectNoMissingAssets(run.world, log);
}

}  // namespace
