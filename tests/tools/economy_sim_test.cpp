// The economy-sim's figures are the game's: for the packaged economy, a factory of the tool at the
// levels of a running game's factory offers the same prices, pays the same per package and
// estimates the same income, and a new game's first factory starts at the tool's start levels.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "economy_model.h"
#include "game/director/factory_scenario.h"
#include "game/director/gameplay_manager.h"
#include "game/distribution/truck_route.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_area.h"
#include "game/factory/upgrade_cost.h"
#include "game/support/main_scene_run.h"

namespace {

using economysim::Kind;
using game::BigInteger;
using game::FactoryBase;

economysim::Levels LevelsOf(const FactoryBase& f) {
    economysim::Levels levels;
    levels.manager = f.managerMultiplier;
    levels.product = f.currProductIndex;
    levels.sub = f.currCostSubIndex;
    levels.lines = f.currProcessLines;
    levels.lineSpeed = f.currProcessLineSpeedUpgradeIndex;
    levels.workers = f.currWorkerCountUpgrade;
    levels.workerSpeed = f.currWorkerSpeedUpgrade;
    levels.workerCapacity = f.currWorkerCapacityUpgrade;
    levels.trucks = f.currTruckCountIndex;
    levels.truckLoad = f.currTruckLoadUpgradeIndex;
    levels.truckCapacity = f.currTruckCapacityUpgrade;
    return levels;
}

// Every figure of the tool's factory against the game's factory at the same levels.
void ExpectSameFigures(const economysim::Tuning& tuning, const FactoryBase& f) {
    SCOPED_TRACE("factory " + std::to_string(f.factoryindex));
    ASSERT_NE(f.thisUpgrades, nullptr);
    const game::UpgradeCost& cost = *f.thisUpgrades;
    const economysim::World world;
    const economysim::Factory tool(tuning, f.factoryindex, world, LevelsOf(f));

    EXPECT_EQ(economysim::Factory::UnlockCost(tuning, f.factoryindex), cost.m_factoryCost);
    EXPECT_EQ(tool.Price(economysim::kProduct), cost.m_nextSubProductCost);
    EXPECT_EQ(tool.ProductLevelPrice(), cost.m_nextProductUpgradeCost);
    EXPECT_EQ(tool.Price(economysim::kLine), cost.m_nextProcessLineUnlockCost);
    EXPECT_EQ(tool.Price(economysim::kLineSpeed), cost.m_nextProcessLineUpgradeCost);
    EXPECT_EQ(tool.Price(economysim::kWorker), cost.m_nextWorkerUnlockCost);
    EXPECT_EQ(tool.Price(economysim::kWorkerSpeed), cost.m_nextWorkerSpeedUpgradeCost);
    EXPECT_EQ(tool.Price(economysim::kWorkerCapacity), cost.m_nextWorkerCapacityUpgradeCost);
    EXPECT_EQ(tool.Price(economysim::kTruckCount), cost.m_nextTruckCountUpgradeCost);
    EXPECT_EQ(tool.Price(economysim::kTruckLoad), cost.m_nextTruckLoadSpeedUpgradeCost);
    EXPECT_EQ(tool.Price(economysim::kTruckCapacity), cost.m_nextTruckCapacityUpgradeCost);

    EXPECT_EQ(tool.PackageOutput(), f.packageOutput);
    EXPECT_EQ(tool.EstimatedOutput(), f.currOutput);
    EXPECT_EQ(tool.Interval(), f.prevProductInterval);
    ASSERT_NE(f.GetRoute(), nullptr);
    EXPECT_EQ(tool.LoadTime(), f.GetRoute()->prevTruckLoadTime);
    ASSERT_NE(f.GetLoadingArea(), nullptr);
    EXPECT_EQ(tool.WorkerSpeed(), f.GetLoadingArea()->prevWorkerSpeed);
}

// Starts the main scene from `scenario` (none: a new game) and plays until the loading screen is
// gone, so that the factories have left their start-up fill.
void StartGame(gametest::MainSceneRun& run, const std::string& scenario) {
    if (!scenario.empty()) {
        game::FactoryScenario stage;
        std::string error;
        ASSERT_TRUE(game::FactoryScenario::Parse(scenario, stage, error)) << error;
        ASSERT_TRUE(stage.WriteTo(run.store));
    }
    ASSERT_TRUE(run.Start());
    run.runner.RunFor(10.0);
    ASSERT_NE(run.manager(), nullptr);
    ASSERT_TRUE(run.manager()->isInitCompleted);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class EconomySimTest : public ::testing::Test {
  protected:
    const economysim::Tuning tuning = economysim::LoadTuning(std::string(BELTBAY_SOURCE_ASSETS) + "/config");
};

TEST_F(EconomySimTest, ThePackagedEconomyIsTheFormulaOne) {
    EXPECT_TRUE(tuning.data.UseSmartData);
}

TEST_F(EconomySimTest, ANewGameStartsAtTheToolsStartLevelsWithTheToolsFigures) {
    gametest::MainSceneRun run;
    StartGame(run, "");
    ASSERT_EQ(run.manager()->openFactorys.size(), 1u);
    const FactoryBase& f = *run.manager()->openFactorys.front();
    const economysim::Levels start = economysim::StartLevels(tuning.data, 0);
    const economysim::Levels game = LevelsOf(f);
    EXPECT_EQ(start.manager, game.manager);
    EXPECT_EQ(start.product, game.product);
    EXPECT_EQ(start.sub, game.sub);
    EXPECT_EQ(start.lines, game.lines);
    EXPECT_EQ(start.lineSpeed, game.lineSpeed);
    EXPECT_EQ(start.workers, game.workers);
    EXPECT_EQ(start.workerSpeed, game.workerSpeed);
    EXPECT_EQ(start.workerCapacity, game.workerCapacity);
    EXPECT_EQ(start.trucks, game.trucks);
    EXPECT_EQ(start.truckLoad, game.truckLoad);
    EXPECT_EQ(start.truckCapacity, game.truckCapacity);
    ExpectSameFigures(tuning, f);
    // The next factory's price is on offer as well.
    ASSERT_GE(run.manager()->factories.size(), 2u);
    EXPECT_EQ(economysim::Factory::UnlockCost(tuning, 1),
              run.manager()->factories[1]->thisUpgrades->m_factoryCost);
}

// Six factories at levels spread over the ladders: every kind part-way, some at their count, one
// factory with its manager, sub-steps 1 to 3, and the top stage of the game.
TEST_F(EconomySimTest, SixFactoriesAtMixedLevelsHaveTheToolsFigures) {
    const std::string stages[] = {
        R"({"factoryUnlocked": 6, "credit": "5000",
            "managerCount": [1, 2, 1, 1, 2, 1], "currProduct": [0, 3, 7, 10, 1, 5],
            "currSubProduct": [1, 2, 3, 1, 3, 2], "processLinesUnlocked": [1, 2, 4, 6, 3, 5],
            "processUnitSpeed": [1, 4, 10, 7, 2, 9], "workerCount": [1, 3, 5, 8, 2, 6],
            "workerSpeed": [2, 1, 10, 5, 9, 3], "workerCapacity": [1, 2, 4, 3, 1, 4],
            "trucksCount": [2, 3, 8, 5, 4, 7], "truckLoadSpeed": [1, 5, 10, 3, 8, 2],
            "truckCapacity": [7, 12, 25, 18, 9, 24], "tutorialState": 100})",
        ReadFile(std::string(BELTBAY_TESTS_DIR) + "/game/integration/scenarios/top_state.json"),
    };
    for (const std::string& stage : stages) {
        gametest::MainSceneRun run;
        StartGame(run, stage);
        ASSERT_EQ(run.manager()->openFactorys.size(), 6u);
        for (const FactoryBase* f : run.manager()->openFactorys) {
            ExpectSameFigures(tuning, *f);
        }
    }
}

}  // namespace
