/*
 * Drives the frame loop of a World in a desktop window. Open builds the platform, then the two
 * renderers on its GL context, and hooks Render into the world, so drawing happens inside
 * World::Step rather than as a separate call from Run. Run pumps input, steps, swaps and paces,
 * and times each frame on the steady clock to choose the next step length. The figures it records
 * while stats are on come back through FrameStatsJson.
 */
#include "platform/sdl/sdl_runner.h"

#include <chrono>

#include <epoxy/gl.h>

#include "engine/core/log.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_event_system.h"
#include "platform/sdl/screenshot.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Adds half a hundredth and cuts off the rest, which rounds to nearest for values from zero up:
// 16.667 becomes 1667.2, then 1667, then 16.67.
double Round2(double v) {
    return static_cast<double>(static_cast<long long>(v * 100.0 + 0.5)) / 100.0;
}

}  // namespace

SdlRunner::SdlRunner(World& world) : m_world(world), m_stats(std::make_unique<FrameStats>()) {}

SdlRunner::~SdlRunner() {
    // The callback captures this, and the world is only borrowed and may outlive the runner, so it
    // is unhooked before anything Render uses is destroyed.
    m_world.SetRenderCallback(nullptr);
    // The renderer's GL objects go while the context still exists.
    m_ui.reset();
    m_renderer.reset();
    m_platform.reset();
}

bool SdlRunner::Open(const PlatformOptions& options) {
    m_platform = SdlPlatform::Create(options);
    if (!m_platform) {
        return false;
    }
    m_renderer = std::make_unique<GlRenderer>(m_world.assets());
    m_ui = std::make_unique<GlUiRenderer>(m_renderer->textures());
    // The user interface renderer is initialised only if the world renderer succeeded. On failure
    // everything is released in the destructor's order, and the empty m_platform makes a later Run
    // return 0.
    if (!m_renderer->Init() || !m_ui->Init()) {
        m_ui.reset();
        m_renderer.reset();
        m_platform.reset();
        return false;
    }
    m_world.input().SetScreenSize(m_platform->letterbox().width, m_platform->letterbox().height);
    m_world.SetRenderCallback([this](World& w) { Render(w); });
    return true;
}

void SdlRunner::Render(World& world) {
    const Letterbox& box = m_platform->letterbox();
    const int glY = box.glY(m_platform->drawableHeight());
    m_renderer->BeginFrame();
    // Clears the whole drawable to black, not just the picture, so the bars hold no remains of
    // earlier frames.
    m_renderer->ClearDrawable(m_platform->drawableWidth(), m_platform->drawableHeight(), Color{0, 0, 0, 1});
    m_renderer->RenderWorld(world, box.x, glY, box.width, box.height);
    if (UiEventSystem* ui = UiEventSystem::Of(world)) {
        glViewport(box.x, glY, box.width, box.height);
        m_renderer->CountDrawCalls(m_ui->DrawUi(ui->drawList(), box.width, box.height));
    }
    if (m_afterRender) {
        m_afterRender(world);
    }
    // Several shots can fall due in one frame; each is taken from this same picture, before Run
    // swaps the buffers.
    while (const ScreenshotSchedule::Shot* shot = m_shots.NextDue(world.time().time())) {
        SaveScreenshot(shot->file, box.x, glY, box.width, box.height);
    }
}

std::uint64_t SdlRunner::Run(double gameSeconds, std::uint64_t maxFrames) {
    if (!m_platform) {
        return 0;
    }
    m_world.MakeCurrent();
    // Game time is measured from this call, so a second Run gets its full length again.
    const double startGame = m_world.time().time();
    // Stop half a frame early so that N seconds at 60 frames per second make about 60 N frames.
    const double epsilon = 0.5 / 60.0;
    // The first frame has no measured predecessor, so without a fixed length it steps by 1/60 s.
    double delta = m_fixedFrameLength > 0.0 ? m_fixedFrameLength : 1.0 / 60.0;
    std::uint64_t frames = 0;
    Clock::time_point frameStart = Clock::now();
    while (m_platform->PumpEvents(m_world.input(), m_onPause)) {
        if (m_script != nullptr) {
            m_script->Feed(m_world.time().time(), m_world.input());
        }
        m_world.Step(delta);
        if (m_afterFrame) {
            m_afterFrame(m_world, delta);
        }
        m_platform->Swap();
        // Taken after Swap, so the work time includes whatever the swap waits for; only the
        // limiter's wait is left out.
        const Clock::time_point workEnd = Clock::now();
        m_platform->WaitForNextFrame();
        const Clock::time_point next = Clock::now();
        if (m_collectStats) {
            const double frameMs = Ms(next - frameStart);
            const double workMs = Ms(workEnd - frameStart);
            const std::uint64_t draws = m_renderer->stats().drawCalls;
            m_stats->Record(frameMs, workMs, draws);
            const int view = m_viewOf ? m_viewOf(m_world) : -1;
            // A frame whose index is -1 or out of range counts in the overall figures alone.
            if (view >= 0 && static_cast<std::size_t>(view) < m_viewStats.size()) {
                m_viewStats[static_cast<std::size_t>(view)].second->Record(frameMs, workMs, draws);
            }
        }
        // The measured length, waits included, becomes the next step: a frame of 20 ms steps the
        // following one by 0.02 s.
        if (m_fixedFrameLength <= 0.0) {
            delta = std::chrono::duration<double>(next - frameStart).count();
        }
        frameStart = next;
        ++frames;
        // For 1 second the limit is about 0.9917: 59 steps of 1/60 give 0.9833 and go on, the 60th
        // ends the run even if rounding leaves the sum just under 1.
        if (gameSeconds > 0.0 && m_world.time().time() - startGame >= gameSeconds - epsilon) {
            break;
        }
        if (maxFrames > 0 && frames >= maxFrames) {
            break;
        }
    }
    return frames;
}

std::vector<ScreenshotSchedule::Shot> SdlRunner::screenshotsLeftList() const {
    std::vector<ScreenshotSchedule::Shot> left;
    for (const auto& shot : m_shots.shots()) {
        // A shot due at the present game time, give or take a microsecond, counts as taken.
        if (shot.time > m_world.time().time() + 1e-6) {
            left.push_back(shot);
        }
    }
    return left;
}

void SdlRunner::SetFrameViews(std::vector<std::string> views, std::function<int(World&)> viewOf) {
    m_viewStats.clear();
    for (std::string& name : views) {
        m_viewStats.emplace_back(std::move(name), std::make_unique<FrameStats>());
    }
    m_viewOf = std::move(viewOf);
}

namespace {

nlohmann::json FiguresOf(const FrameStats& s) {
    nlohmann::json j;
    j["frames"] = s.frames();
    j["draw_calls"] = {{"max", s.maxDrawCalls()}, {"median", s.medianDrawCalls()}};
    j["frame_ms"] = {{"p50", Round2(s.FramePercentileMs(0.5))},
                     {"p95", Round2(s.FramePercentileMs(0.95))},
                     {"p99", Round2(s.FramePercentileMs(0.99))}};
    j["work_ms"] = {{"p50", Round2(s.WorkPercentileMs(0.5))},
                    {"p95", Round2(s.WorkPercentileMs(0.95))},
                    {"p99", Round2(s.WorkPercentileMs(0.99))}};
    return j;
}

}  // namespace

// "views" appears only when views were set, "picture" and "pacing" only while a window is open.
// Views are keyed by name, so of two with the same name the later one's figures remain.
nlohmann::json SdlRunner::FrameStatsJson() const {
    nlohmann::json j = FiguresOf(*m_stats);
    if (!m_viewStats.empty()) {
        nlohmann::json views = nlohmann::json::object();
        for (const auto& [name, stats] : m_viewStats) {
            views[name] = FiguresOf(*stats);
        }
        j["views"] = std::move(views);
    }
    if (m_platform) {
        j["picture"] = {m_platform->letterbox().width, m_platform->letterbox().height};
        // The limiter is asked first, so it is reported even when vsync is active too.
        j["pacing"] =
            m_platform->limiterActive() ? "limiter" : (m_platform->vsyncActive() ? "vsync" : "uncapped");
    }
    return j;
}

}  // namespace engine
