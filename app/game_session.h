#pragma once

#include <filesystem>

#include "run_options.h"

namespace app {

// Runs the game: splash, main scene, tuning data, save, initialisation, then play — in the portrait
// window until it is closed (or the asked game time has passed), or with --headless on a virtual
// clock until the asked game time has passed; saves as the game does when it quits and writes the
// report. Returns the program's exit code.
int RunGame(const RunOptions& options, const std::filesystem::path& executable);

}  // namespace app
