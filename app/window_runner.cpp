/*
 * Checks the screenshot requests, opens the window, hands the runner its script, timing and
 * callbacks, then stays in Run until the game ends. Missed screenshots and frame figures are read
 * from the same runner afterwards. A bad request or a failed Open returns before the first frame.
 */
#include "window_runner.h"

#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/render/material_library.h"
#include "engine/scene/world.h"
#include "platform/sdl/sdl_runner.h"
#include "run_options.h"

namespace app {

int RunWindowed(engine::World& world, const WindowOptions& options) {
    engine::SdlRunner runner(world);
    // Requests are checked before Open, so a malformed one ends the run without a window
    // appearing.
    for (const std::string& request : options.screenshots) {
        std::string error;
        if (!runner.AddScreenshot(request, error)) {
            engine::log::Error("--screenshot-at: {}", error);
            return kExitBadArguments;
        }
    }
    if (engine::MaterialLibrary::Of(world) == nullptr) {
        engine::log::Warn("the world has no material library: everything draws in the default material");
    }
    if (!runner.Open(options.window)) {
        return kExitFailure;
    }
    runner.SetScript(options.script);
    runner.SetFrameStats(options.frameStats);
    if (options.frameStats && options.frameViewOf) {
        runner.SetFrameViews(options.frameViews, options.frameViewOf);
    }
    runner.SetFixedFrameLength(options.fixedFrameSeconds);
    if (options.afterFrame) {
        runner.SetAfterFrame(options.afterFrame);
    }
    if (options.onPause) {
        runner.SetOnPause(options.onPause);
    }
    runner.Run(options.simSeconds);

    // A shot asked for at 30 s in a run closed at 12.5 s is only logged here; the exit code stays
    // kExitOk.
    for (const auto& shot : runner.screenshotsLeftList()) {
        engine::log::Warn("screenshot {} at {} s not taken: the run ended at {:.2f} s of game time",
                          shot.file, shot.time, world.time().time());
    }
    if (options.frameStats) {
        nlohmann::json stats = runner.FrameStatsJson();
        if (options.report != nullptr) {
            (*options.report)["frame_stats"] = std::move(stats);
        } else {
            const std::string line = nlohmann::json{{"frame_stats", stats}}.dump() + "\n";
            std::fwrite(line.data(), 1, line.size(), stdout);
            // Flushed so the line is out before the caller starts its quit work.
            std::fflush(stdout);
        }
    }
    return kExitOk;
}

}  // namespace app
