// The production loop in the real main scene, headless:
//   - BM_TopStateFrame: one frame of simulation with all six factories at their top levels, as a
//     share of a 60 Hz frame (16.7 ms) in the counter "frame_share_pct";
//   - BM_SteadyPlayAllocations: heap allocations (the C allocation functions are replaced and
//     count every call, operator new and C libraries included) over 10,000 frames of steady play
//     at the top state, in "allocations"; /save:0 keeps the save in memory, /save:1 in the real
//     SQLite file. Where they come from: run it under gdb with "break AllocationWhileCounting".
//   - BM_HeadlessSpeed/top and /new: game seconds per wall second, in "game_s_per_wall_s".
// Each starts the game, lets the loading screen close and the belts, bays and roads fill (warm-up),
// then measures.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/scene/world_facilities.h"
#include "game/director/factory_scenario.h"
#include "game/director/game_components.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/main_director.h"
#include "game/director/r_config_manager.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/ads/simulated_ad_mediation.h"
#include "services/prefs/memory_preference_store.h"
#include "services/prefs/sqlite_preference_store.h"

// ---- allocation counting: every heap allocation of the process passes here ------------------
// The C allocation functions are replaced in this program and forward to the C library's own, so
// operator new (which calls malloc), aligned new, and C libraries that call malloc themselves
// (SQLite, GMP) are all counted. free and malloc_usable_size stay the C library's: the blocks are
// its blocks.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* ptr, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long long> g_allocations{0};
}  // namespace

// Called for each counted allocation; a debugger breakpoint here ("break AllocationWhileCounting")
// shows where steady play allocates.
extern "C" __attribute__((noinline)) void AllocationWhileCounting(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    asm volatile("" ::"r"(size) : "memory");
}

namespace {
inline void Count(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        AllocationWhileCounting(size);
    }
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    Count(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Count(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* ptr, std::size_t size) {
    // A shrink or a growth in place is not told apart from a move: every call with a size counts.
    if (size != 0) {
        Count(size);
    }
    return __libc_realloc(ptr, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    Count(size);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    Count(size);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    Count(size);
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}
void* valloc(std::size_t size) {
    Count(size);
    return __libc_valloc(size);
}
void* pvalloc(std::size_t size) {
    Count(size);
    return __libc_pvalloc(size);
}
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

// Where the save is kept: in memory, or in the real SQLite store in a fresh temporary folder.
enum class SaveKind { kMemory, kSqlite };

// The game on a virtual clock.
class Game {
  public:
    explicit Game(bool topState, SaveKind save = SaveKind::kMemory, bool withAds = false)
        : assets(BELTBAY_SOURCE_ASSETS), world(7), runner(world) {
        engine::log::SetLevel("error");
        engine::RegisterEngineComponents(registry);
        game::RegisterGameComponents(registry);
        world.SetAssets(&assets);
        world.SetRegistry(&registry);
        world.MakeCurrent();
        facilities.emplace(world);  // as the game program gives them
        if (save == SaveKind::kSqlite) {
            std::string pattern = (std::filesystem::temp_directory_path() / "beltbay-bench-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) {
                engine::log::Error("bench: no temporary folder for the save");
                return;
            }
            dataDir = pattern;
            auto sqlite = std::make_unique<services::SqlitePreferenceStore>(dataDir);
            if (!sqlite->IsOpen()) {
                engine::log::Error("bench: the save in {} does not open", dataDir.string());
                return;
            }
            store = std::move(sqlite);
        } else {
            store = std::make_unique<services::MemoryPreferenceStore>();
        }
        game::GameServices::Get().prefs = store.get();
        if (withAds) {
            // The simulated ad network as a headless run has it: interstitials close themselves.
            services::AdSimulationConfig config;
            config.autoCloseInterstitial = true;
            ads = std::make_unique<services::SimulatedAdMediation>(config, world.mainQueue());
            ads->SetSdkKey("bench-sdk-key");
            game::GameServices::Get().ads = ads.get();
            runner.SetAfterFrame([this](engine::World&) { ads->Tick(kFrame); });
        }
        if (topState) {
            game::FactoryScenario scenario;
            std::string error;
            if (!game::FactoryScenario::Parse(kTopState, scenario, error) || !scenario.WriteTo(*store)) {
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
        store.reset();
        if (!dataDir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dataDir, ec);
        }
    }

    // The credit as the save file holds it now, read by a second connection (SQLite save only).
    game::BigInteger CreditOnDisk() const {
        services::SqlitePreferenceStore reader(dataDir);
        game::BigInteger credit;
        if (!game::BigInteger::TryParse(reader.GetString(game::LocalDataManager::kPlayerCreditKey), credit)) {
            credit = -1;
        }
        return credit;
    }

    engine::AssetStore assets;
    engine::ComponentRegistry registry;
    engine::World world;
    std::optional<engine::WorldFacilities> facilities;
    std::filesystem::path dataDir;
    std::unique_ptr<services::PreferenceStore> store;
    std::unique_ptr<services::SimulatedAdMediation> ads;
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

// /save:0 keeps the save in memory, /save:1 in the real SQLite file, whose credit saves (one every
// ten game seconds) must then reach the disk while the count runs. /ads:1 adds the simulated ad
// network: the counted stretch then holds the first interstitials (at 200 and 320 game seconds),
// whose events carry their texts on the heap.
void BM_SteadyPlayAllocations(benchmark::State& state) {
    const bool sqlite = state.range(0) != 0;
    Game game(true, sqlite ? SaveKind::kSqlite : SaveKind::kMemory, state.range(1) != 0);
    if (!game.ok) {
        state.SkipWithError("the main scene did not start at the top state");
        return;
    }
    const game::BigInteger savedBefore = sqlite ? game.CreditOnDisk() : game::BigInteger();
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
    if (sqlite) {
        const game::BigInteger savedAfter = game.CreditOnDisk();
        if (!(savedAfter > savedBefore)) {
            state.SkipWithError("the credit saves did not reach the save file");
        }
    }
}
BENCHMARK(BM_SteadyPlayAllocations)
    ->ArgNames({"save", "ads"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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
