// Two games in one process: the real main scene stepped on two threads at once, a new game on one
// and the top stage of the game on the other. Each world owns its managers, pools, cameras, flags
// and prices, so each run reports exactly what it reports when it runs alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/render/camera.h"
#include "engine/scene/world.h"
#include "game/director/factory_report.h"
#include "game/director/factory_scenario.h"
#include "game/director/gameplay_manager.h"
#include "game/director/r_config_manager.h"
#include "game/factory/factory_base.h"
#include "game/support/main_scene_run.h"
#include "game/world/game_object_pool.h"
#include "game/world/global_class.h"

namespace {

constexpr double kSeconds = 40.0;

std::string TopStateText() {
    const std::filesystem::path file = std::filesystem::path(BELTBAY_SOURCE_ASSETS).parent_path() / "tests" /
                                       "game" / "integration" / "scenarios" / "top_state.json";
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the headless program reports of a run, from the run's own world.
nlohmann::json Report(gametest::MainSceneRun& run, std::uint64_t frames) {
    nlohmann::json report;
    const engine::Time& time = run.world.time();
    report["sim_seconds"] = time.time();
    report["frames"] = frames;
    report["fixed_steps"] = time.fixedStepCount();
    const game::GameplayManager* manager = game::GameplayManager::instance();
    if (manager == nullptr) {
        report["error"] = "no game manager";
        return report;
    }
    report["initialised"] = manager->isInitCompleted;
    report["credit"] = manager->playerCredit.ToString();
    report["credit_per_min"] = manager->creditPerMin.ToString();
    report["factory_unlocked"] = manager->factoryUnlocked;
    report["factories"] = game::FactoryReport::Factories(*manager);
    report["credit_earned"] = game::FactoryReport::CreditEarned(*manager).ToString();
    report["current_factory"] = manager->currFactory != nullptr ? manager->currFactory->factoryindex : -1;
    const game::RConfigManager* loader = game::RConfigManager::instance();
    report["tuning_source"] = std::string(
        game::ToString(loader != nullptr ? loader->tuningSource() : game::TuningSource::Packaged));
    report["smart_data"] = game::GlobalClass::isSmartData.get();
    report["game_running"] = game::GlobalClass::isGameRunning.get();
    const game::GameObjectPool* packages = game::GameObjectPool::GetPool("Package");
    report["package_copies"] = packages != nullptr ? packages->totalCount() : 0;
    if (const engine::Camera* camera = engine::Camera::main(run.world)) {
        const engine::Vec3 p = camera->node().position();
        report["camera"] = {{"position", {p.x, p.y, p.z}},
                            {"size", camera->orthographicSize},
                            {"map_view", game::GlobalClass::isZoomCam.get()},
                            {"cameras", engine::Camera::allCameras().size()}};
    }
    return report;
}

// One run of kSeconds of game time; `ready` (if given) is where the run waits for the other one
// before it starts, so that both step at the same time.
nlohmann::json Play(const std::string& stage, std::latch* ready = nullptr) {
    gametest::MainSceneRun run(5);
    if (!stage.empty()) {
        game::FactoryScenario scenario;
        std::string error;
        if (!game::FactoryScenario::Parse(stage, scenario, error) || !scenario.WriteTo(run.store)) {
            return {{"error", "the stage does not load: " + error}};
        }
    }
    if (ready != nullptr) {
        ready->arrive_and_wait();
    }
    if (!run.Start()) {
        return {{"error", "the main scene does not load"}};
    }
    const std::uint64_t frames = run.runner.RunFor(kSeconds);
    return Report(run, frames);
}

TEST(TwoWorlds, TwoMainScenesOnTwoThreadsReportWhatEachReportsAlone) {
    const std::string top = TopStateText();
    ASSERT_FALSE(top.empty()) << "no top_state.json";

    const nlohmann::json newGameAlone = Play("");
    const nlohmann::json topAlone = Play(top);
    ASSERT_FALSE(newGameAlone.contains("error")) << newGameAlone.dump();
    ASSERT_FALSE(topAlone.contains("error")) << topAlone.dump();
    ASSERT_TRUE(newGameAlone["initialised"].get<bool>());
    ASSERT_TRUE(topAlone["initialised"].get<bool>());
    // The two games differ, so a run that read the other's state would show it.
    EXPECT_EQ(newGameAlone["factory_unlocked"], 1);
    EXPECT_EQ(topAlone["factory_unlocked"], 6);
    EXPECT_NE(newGameAlone["credit"], topAlone["credit"]);

    nlohmann::json newGameBeside;
    nlohmann::json topBeside;
    std::latch ready(2);
    std::thread first([&] { newGameBeside = Play("", &ready); });
    std::thread second([&] { topBeside = Play(top, &ready); });
    first.join();
    second.join();

    EXPECT_EQ(newGameBeside, newGameAlone) << newGameBeside.dump(1) << "\nalone:\n" << newGameAlone.dump(1);
    EXPECT_EQ(topBeside, topAlone) << topBeside.dump(1) << "\nalone:\n" << topAlone.dump(1);
    // This thread made no world of its own meanwhile: nothing of theirs is bound here.
    EXPECT_EQ(engine::World::Current(), nullptr);
}

// Two worlds on one thread, one after the other and both alive: each keeps its own singletons and
// flags, and the thread's current world decides which the static names reach.
TEST(TwoWorlds, OneThreadReachesTheStateOfItsCurrentWorld) {
    engine::World a(1);
    auto* managerA = a.CreateNode("GameplayManager")->AddComponent<game::GameplayManager>();
    game::GlobalClass::isSmartData = true;
    game::GameplayManager::WorkerMaxSpeed = 3.f;

    engine::World b(2);  // current from here on
    EXPECT_EQ(game::GameplayManager::instance(), nullptr);
    EXPECT_FALSE(game::GlobalClass::isSmartData);
    EXPECT_EQ(game::GameplayManager::WorkerMaxSpeed, 0.f);
    auto* managerB = b.CreateNode("GameplayManager")->AddComponent<game::GameplayManager>();
    EXPECT_EQ(game::GameplayManager::instance(), managerB);

    a.MakeCurrent();
    EXPECT_EQ(game::GameplayManager::instance(), managerA);
    EXPECT_TRUE(game::GlobalClass::isSmartData);
    EXPECT_EQ(game::GameplayManager::WorkerMaxSpeed, 3.f);

    b.MakeCurrent();
    EXPECT_EQ(game::GameplayManager::instance(), managerB);
    EXPECT_FALSE(game::GlobalClass::isSmartData);
}

}  // namespace
