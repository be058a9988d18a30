#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// What the command line asked for.
struct RunOptions {
    bool headless = false;
    double simSeconds = 0.0;
    std::string report;
    std::uint64_t seed = 1;
    std::string dataDir;
    std::string configUrl;
    std::string scriptFile;
    // A stage of the game to start from (JSON of saved levels, credit, factories open).
    std::string scenarioFile;
    std::vector<std::string> settingOverrides;
    std::vector<std::string> screenshots;
    std::string logLevel = "info";
    bool frameStats = false;
    // In the window: every frame is 1/60 s of game time, whatever the clock says.
    bool fixedFrames = false;
    // The automatic player: its policy (empty: none), taps a minute, and whether it watches videos.
    std::string autoplay;
    double autoplayTaps = 0.0;
    bool autoplayVideos = false;
    // JSON lines of the run's economy, a line a game minute and one per purchase, offer and video.
    std::string timelineFile;
};

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitBadArguments = 2;

}  // namespace app
