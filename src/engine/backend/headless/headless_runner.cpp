/*
 * Steps a world by a fixed frame length without a display, so that results do not hang on the
 * machine's speed. RunFrame() feeds the script, steps the world and calls the after-frame hook, in
 * that order; the other run methods repeat it.
 */
#include "engine/backend/headless/headless_runner.h"

#include "engine/core/log.h"

namespace engine {

HeadlessRunner::HeadlessRunner(World& world, double frameLength)
    : m_world(world), m_frameLength(frameLength > 0.0 ? frameLength : kDefaultFrameLength) {
    // The callback holds `this`, so the world must not render once the runner is gone.
    m_world.SetRenderCallback([this](World&) {
        m_recorder.BeginFrame();
        m_recorder.CountFrame();
    });
}

void HeadlessRunner::RunFrame() {
    if (m_script != nullptr) {
        m_script->Feed(m_world.time().time(), m_world.input());
    }
    m_world.Step(m_frameLength);
    if (m_afterFrame) {
        m_afterFrame(m_world);
    }
}

void HeadlessRunner::RunFrames(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
        RunFrame();
    }
}

std::uint64_t HeadlessRunner::RunFor(double gameSeconds) {
    const double startGame = m_world.time().time();
    const double startReal = m_world.time().unscaledTime();
    // Asking for 5 s of game time allows 110 s of real time, both counted from this call.
    const double realLimit = gameSeconds * 10.0 + 60.0;
    std::uint64_t frames = 0;
    // Stop half a frame early so that N seconds at 1/60 s make exactly 60 N frames.
    const double epsilon = m_frameLength * 0.5;
    while (m_world.time().time() - startGame < gameSeconds - epsilon) {
        if (m_world.time().unscaledTime() - startReal > realLimit) {
            log::Warn("the game clock stood still; the run ends after {:.0f} s of real time", realLimit);
            break;
        }
        RunFrame();
        ++frames;
    }
    return frames;
}

}  // namespace engine
