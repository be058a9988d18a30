#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sdl/frame_stats.h"
#include "platform/sdl/gl_renderer.h"
#include "platform/sdl/gl_ui_renderer.h"
#include "platform/sdl/screenshot_schedule.h"
#include "platform/sdl/sdl_platform.h"

namespace engine {

class InputScript;
class World;

// Drives a world in the desktop window, the windowed twin of HeadlessRunner: on the real clock
// (each frame steps the world by the real length of the one before), or on fixed frames.
// Each frame: the window's events into the world's input (false: the window was closed or the game
// asked to quit), the script, World::Step — whose render step clears the bars, draws the world's
// cameras into the letterboxed picture, then the user interface of the world's UiEventSystem on
// top, calls the after-render hook and takes the screenshots that
// are due — then the after-frame hook, the buffer swap and the wait for the next frame.
class SdlRunner {
  public:
    explicit SdlRunner(World& world);
    ~SdlRunner();
    SdlRunner(const SdlRunner&) = delete;
    SdlRunner& operator=(const SdlRunner&) = delete;

    // Opens the window and the renderer; false (logged) when either cannot be had.
    bool Open(const PlatformOptions& options);

    void SetScript(InputScript* script) { m_script = script; }
    // "T:FILE.png"; false with `error` when malformed.
    bool AddScreenshot(const std::string& request, std::string& error) { return m_shots.Add(request, error); }
    void SetFrameStats(bool on) { m_collectStats = on; }
    // Frame figures kept apart per view as well: `views` names them, `viewOf` tells which one the
    // frame just run showed (an index into `views`, or -1 for a frame of none, such as a loading
    // screen). The report then has "views": {name: figures} next to the figures of all frames.
    void SetFrameViews(std::vector<std::string> views, std::function<int(World&)> viewOf);
    // More than 0: every frame steps the world by this many seconds whatever the clock says, so
    // game time follows the frames and a scripted run plays the same on a busy machine as on an
    // idle one (frames are still paced to the display). 0, the default: by the real frame time.
    void SetFixedFrameLength(double seconds) { m_fixedFrameLength = seconds > 0.0 ? seconds : 0.0; }
    // After every frame, with the seconds the world was stepped by.
    void SetAfterFrame(std::function<void(World&, double)> cb) { m_afterFrame = std::move(cb); }
    // Inside the render step, after the picture is drawn and before screenshots (for overlays and
    // checks that read the picture).
    void SetAfterRender(std::function<void(World&)> cb) { m_afterRender = std::move(cb); }
    void SetOnPause(std::function<void(bool)> cb) { m_onPause = std::move(cb); }

    // Runs frames until the window closes or the game quits, or, when `gameSeconds` > 0, until
    // that much game time has passed since the runner started (or `maxFrames` frames, when > 0).
    // Returns the frames run.
    std::uint64_t Run(double gameSeconds, std::uint64_t maxFrames = 0);

    bool quitByWindow() const { return m_platform && m_platform->quitRequested(); }
    const FrameStats& frameStats() const { return *m_stats; }
    // {"frames", "draw_calls": {"max", "median"}, "frame_ms": {"p50", "p95", "p99"}, "work_ms": {...},
    //  "picture": [w, h], "pacing": "vsync" | "limiter" | "uncapped"}
    nlohmann::json FrameStatsJson() const;
    // Screenshots asked for and never taken because the run ended first.
    std::vector<ScreenshotSchedule::Shot> screenshotsLeftList() const;

    SdlPlatform& platform() { return *m_platform; }
    GlRenderer& renderer() { return *m_renderer; }
    World& world() { return m_world; }

  private:
    void Render(World& world);

    World& m_world;
    std::unique_ptr<SdlPlatform> m_platform;
    std::unique_ptr<GlRenderer> m_renderer;
    std::unique_ptr<GlUiRenderer> m_ui;
    std::unique_ptr<FrameStats> m_stats;
    std::vector<std::pair<std::string, std::unique_ptr<FrameStats>>> m_viewStats;
    std::function<int(World&)> m_viewOf;
    ScreenshotSchedule m_shots;
    InputScript* m_script = nullptr;
    bool m_collectStats = false;
    double m_fixedFrameLength = 0.0;
    std::function<void(World&, double)> m_afterFrame;
    std::function<void(World&)> m_afterRender;
    std::function<void(bool)> m_onPause;
};

}  // namespace engine
