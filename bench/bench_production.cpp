// The production loop in the real main scene, headless:
//   - BM_TopStateFrame: one frame of simulation with all six factories at their top levels, as a
//     share of a 60 Hz frame (16.7 ms) in the counter "frame_share_pct";
//   - BM_SteadyPlayAllocations: heap allocations (a replaced global operator new counts them) over
//     10,000 frames of steady play at the top state, in "allocations";
//   - BM_HeadlessSpeed/top and /new: game seconds per wall second, in "game_s_per_wall_s".
// Each starts the game, lets the loading screen close and the belts, bays and roads fill (warm-up),
// then measures.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/render/material_library.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/tween/tweener.h"
#include "game/core/game_services.h"
#include "game/core/gameplay_manager.h"
#include "game/core/global_class.h"
#include "game/core/local_data_manager.h"
#include "game/core/main_director.h"
#include "game/core/r_config_manager.h"
#include "game/factory/factory_scenario.h"
#include "game/game_components.h"
#include "services/prefs/memory_preference_store.h"

// ---- allocation counting: every operator new of the program passes here --------------------
// malloc with free; the compiler cannot see that once it inlines both sides.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long long> g_allocations{0};
void Count() {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
}
}  // namespace

void* operator new(std::size_t size) {
    Count();
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kWarmUpSeconds = 120.0;

const char* const kTopState = R"({
  "factoryUnlocked": 6, "credit": "1000000000000000",
  "managerCount": [2], "currProduct": [10], "currSubProduct": [3], "processLinesUnlocked": [6],
  "processUnitSpeed": [10], "workerCount": [8], "workerSpeed": [10], "workerCapacity": [4],
  "trucksCount": [8], "truckLoadSpeed": [10], "truckCapacity": [25], "tutorialState": 100
})";

// The game on a virtual clock, with its save in memory.
class Game {
  public:
    explicit Game(bool topState) : assets(BELTBAY_SOURCE_ASSETS), world(7), runner(world) {
        engine::log::SetLevel("error");
        engine::RegisterEngineComponents(registry);
        game::RegisterGameComponents(registry);
        world.SetAssets(&assets);
        world.SetRegistry(&registry);
        world.MakeCurrent();
        // The world's facilities, as the game program gives them: physics, tweens, the palette.
        physics = std::make_unique<engine::PhysicsWorld>(world);
        tweener = std::make_unique<engine::Tweener>(world);
        materials = std::make_unique<engine::MaterialLibrary>(&world);
        materials->LoadFile(assets, "materials/materials.json");
        game::GameServices::Reset();
        game::GlobalClass::ResetToDefaults();
        game::GameplayManager::ClearInstance();
        game::MainDirector::ClearInstance();
        game::LocalDataManager::ClearInstance();
        game::RConfigManager::ClearInstance();
        game::GameServices::Get().prefs = &store;
        if (topState) {
            game::FactoryScenario scenario;
            std::string error;
            if (!game::FactoryScenario::Parse(kTopState, scenario, error) || !scenario.WriteTo(store)) {
                engine::log::Error("bench: the top state does not load: {}", error);
            }
        }
        world.SetSceneList({"scenes/splash.json", "scenes/main.json"});
        ok = world.LoadSceneNow(1);
        runner.RunFor(kWarmUpSeconds);
        const game::GameplayManager* manager = game::GameplayManager::instance();
        ok = ok && manager != nullptr && manager->isInitCompleted &&
             manager->factoryUnlocked == (topState ? 6 : 1);
    }
    ~Game() {
        game::GameServices::Reset();
        game::GameplayManager::ClearInstance();
        game::MainDirector::ClearInstance();
        game::LocalDataManager::ClearInstance();
        game::RConfigManager::ClearInstance();
    }

    engine::AssetStore assets;
    engine::ComponentRegistry registry;
    engine::World world;
    std::unique_ptr<engine::PhysicsWorld> physics;
    std::unique_ptr<engine::Tweener> tweener;
    std::unique_ptr<engine::MaterialLibrary> materials;
    services::MemoryPreferenceStore store;
    engine::HeadlessRunner runner;
    bool ok = false;
};

void BM_TopStateFrame(benchmark::State& state) {
    Game game(true);
    if (!game.ok) {
        state.SkipWithError("the main scene did not start at the top state");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        game.runner.RunFrame();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Mean wall time of one frame over the 16.7 ms of a 60 Hz frame, in percent.
    state.counters["frame_share_pct"] = 100.0 * wall / static_cast<double>(state.iterations()) / kFrame;
}
BENCHMARK(BM_TopStateFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_SteadyPlayAllocations(benchmark::State& state) {
    Game game(true);
    if (!game.ok) {
        state.SkipWithError("the main scene did not start at the top state");
        return;
    }
    long long allocations = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        game.runner.RunFrames(10000);
        g_counting = false;
        allocations = g_allocations.load();
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["frames"] = 10000;
}
BENCHMARK(BM_SteadyPlayAllocations)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HeadlessSpeed(benchmark::State& state) {
    const bool top = state.range(0) != 0;
    Game game(top);
    if (!game.ok) {
        state.SkipWithError("the main scene did not start");
        return;
    }
    const double gameSeconds = top ? 600.0 : 3600.0;
    double wall = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        game.runner.RunFor(gameSeconds);
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["game_s_per_wall_s"] = gameSeconds / wall;
}
BENCHMARK(BM_HeadlessSpeed)->ArgName("top")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
