#pragma once

#include <filesystem>

#include "run_options.h"

namespace app {

// Runs the game without a window on a virtual clock: splash, main scene, tuning data, save,
// initialisation, then play until the asked game time has passed; saves as the game does when it
// quits and writes the report. Returns the program's exit code.
int RunHeadless(const RunOptions& options, const std::filesystem::path& executable);

}  // namespace app
