// Instructions per frame of the production loop, for a table of stages: 1 to 6 factories open at
// their top levels, and the top state with 1, 2, 4 and 8 trucks per road. Instruction counts repeat
// from run to run where wall times do not, so this program is meant to run under callgrind:
//
//   valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=/tmp/cost.%p
//       build/default/bench/bench_frame_cost [FRAMES]         (one command line)
//
// Each stage warms up uninstrumented, then its FRAMES frames (default 600) are counted and dumped
// under the stage's name ("factories_3", "trucks_8", ...); the totals of the dumps over FRAMES are
// the instructions per frame (tools: callgrind_annotate, or the "totals:" line of each dump). Run
// without valgrind it prints the mean wall time of a frame of each stage instead.
#include <valgrind/callgrind.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "production_game.h"

namespace {

std::string Stage(int factories, int trucks) {
    return "{\"factoryUnlocked\": " + std::to_string(factories) +
           ", \"credit\": \"1000000000000000\", \"managerCount\": [2], \"currProduct\": [10], "
           "\"currSubProduct\": [3], \"processLinesUnlocked\": [6], \"processUnitSpeed\": [10], "
           "\"workerCount\": [8], \"workerSpeed\": [10], \"workerCapacity\": [4], \"trucksCount\": [" +
           std::to_string(trucks) +
           "], \"truckLoadSpeed\": [10], \"truckCapacity\": [25], \"tutorialState\": 100}";
}

bool Measure(const std::string& name, const std::string& stage, int frames) {
    bench::Game game(stage.c_str());
    if (!game.ok) {
        std::fprintf(stderr, "%s: the stage did not start\n", name.c_str());
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    game.runner.RunFrames(static_cast<std::uint64_t>(frames));
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-12s %d frames, %.1f us per frame\n", name.c_str(), frames, 1e6 * wall / frames);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: bench_frame_cost [FRAMES]\n");
        return 2;
    }
    bool ok = true;
    for (int factories = 1; factories <= 6; ++factories) {
        ok = Measure("factories_" + std::to_string(factories), Stage(factories, 8), frames) && ok;
    }
    for (const int trucks : {1, 2, 4, 8}) {
        ok = Measure("trucks_" + std::to_string(trucks), Stage(6, trucks), frames) && ok;
    }
    return ok ? 0 : 1;
}
