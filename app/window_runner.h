#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sdl/sdl_platform.h"

namespace engine {
class InputScript;
class World;
}  // namespace engine

namespace app {

// How to run a world in the desktop window.
struct WindowOptions {
    // Title, size (540x960 points by default), vsync or frame limiter, multisampling.
    engine::PlatformOptions window;
    // More than 0: the run ends once this much game time has passed (as closing the window does).
    double simSeconds = 0.0;
    // More than 0: each frame is this many seconds of game time, not the real frame time
    // (repeatable scripted runs and screenshots).
    double fixedFrameSeconds = 0.0;
    // "T:FILE.png": the picture at game time T, saved as a PNG of the letterboxed game area.
    std::vector<std::string> screenshots;
    // Timed input played into the world before each frame (owned by the caller; may be null).
    engine::InputScript* script = nullptr;
    // Collects per-frame times and draw calls; at the end writes them as "frame_stats" into
    // `report` when given, else prints them as one JSON line on standard output.
    bool frameStats = false;
    nlohmann::json* report = nullptr;
    // The views the figures are also kept apart for, and which one a frame showed (-1: none).
    std::vector<std::string> frameViews;
    std::function<int(engine::World&)> frameViewOf;
    // Called after every frame with the seconds it stepped the world by (services that need a
    // tick).
    std::function<void(engine::World&, double)> afterFrame;
    // The application going to the background (true) and back (false): the pause save points.
    std::function<void(bool)> onPause;
};

// Runs `world` in a portrait window until the window is closed, the game asks to quit
// (services::AppFacilities::Quit through engine::SdlAppFacilities) or `simSeconds` of game time
// have passed; then returns, so the caller runs the quit save points while the game still
// exists. Each frame: events into the world's input, the script, World::Step, which draws the 3D
// scene of every camera of the world and takes the screenshots that are due, then the swap.
// Returns kExitOk, or kExitFailure when no window or OpenGL 3.3 context can be had (logged), and
// kExitBadArguments for a malformed screenshot argument.
//
// Give the world its facilities (engine::WorldFacilities, the material library among them) before
// loading a scene.
int RunWindowed(engine::World& world, const WindowOptions& options);

}  // namespace app
