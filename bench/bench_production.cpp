// The production loop in the real main scene, headless:
//   - BM_TopStateFrame: one frame of simulation with all six factories at their top levels, as a
//     share of a 60 Hz frame (16.7 ms) in the counter "frame_share_pct";
//   - BM_SteadyPlayAllocations: heap allocations (the C allocation functions are replaced and
//     count every call, operator new and C libraries included) over 10,000 frames, and over an
//     hour of game time (216,000 frames), of steady play at the top state, in "allocations";
//     /save:0 keeps the save in memory, /save:1 in the real SQLite file. Where they come from: run it under
//     gdb with "break AllocationWhileCounting".
//   - BM_HeadlessSpeed/top and /new: game seconds per wall second, in "game_s_per_wall_s".
// Each starts the game, lets the loading screen close and the belts, bays and roads fill (warm-up),
// then measures.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "production_game.h"

// ---- allocation counting: every heap allocation of the process passes here ------------------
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

void CountAllocation(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        AllocationWhileCounting(size);
    }
}

#include "../tools/alloc-count/counted_allocation.h"

namespace {

using bench::Game;
using bench::kFrame;
using bench::SaveKind;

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
// network: the counted stretch then holds its loads and retries and, over the hour, the
// interstitials on their clock (from 200 game seconds on) with their analytics and attribution
// events.
void BM_SteadyPlayAllocations(benchmark::State& state) {
    const bool sqlite = state.range(0) != 0;
    const auto frames = static_cast<std::uint64_t>(state.range(2));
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
        game.runner.RunFrames(frames);
        g_counting = false;
        allocations = g_allocations.load();
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["frames"] = static_cast<double>(frames);
    if (sqlite) {
        const game::BigInteger savedAfter = game.CreditOnDisk();
        if (!(savedAfter > savedBefore)) {
            state.SkipWithError("the credit saves did not reach the save file");
        }
    }
}
// /frames:216000 is an hour of game time, long enough for the late peaks of simultaneous tweens,
// trucks, sounds and credit digits, and for the ad network's rare paths (a load failing twice in a
// row, a retry wait doubling). What only a player brings (videos, boosts, VIP trucks, a new game's
// tutorial and purchases, the rate-us answer, the save's first log checkpoint half an hour into a
// buying game) tests/e2e/allocations.sh counts in the real game.
BENCHMARK(BM_SteadyPlayAllocations)
    ->ArgNames({"save", "ads", "frames"})
    ->Args({0, 0, 10000})
    ->Args({1, 0, 10000})
    ->Args({0, 1, 10000})
    ->Args({0, 0, 216000})
    ->Args({1, 0, 216000})
    ->Args({0, 1, 216000})
    ->Args({1, 1, 216000})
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
