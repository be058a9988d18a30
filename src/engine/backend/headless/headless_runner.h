#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/input_script.h"
#include "engine/scene/world.h"

namespace engine {

// What a headless frame would have drawn and played, kept as calls so tests can look.
class CallRecorder {
  public:
    void BeginFrame() { m_drawsThisFrame = 0; }
    void RecordDraw() {
        ++m_drawsThisFrame;
        ++m_totalDraws;
    }
    void RecordSound(std::string clip) { m_sounds.push_back(std::move(clip)); }
    std::uint64_t drawsThisFrame() const { return m_drawsThisFrame; }
    std::uint64_t totalDraws() const { return m_totalDraws; }
    std::uint64_t framesRendered() const { return m_frames; }
    const std::vector<std::string>& sounds() const { return m_sounds; }
    void CountFrame() { ++m_frames; }

  private:
    std::uint64_t m_drawsThisFrame = 0;
    std::uint64_t m_totalDraws = 0;
    std::uint64_t m_frames = 0;
    std::vector<std::string> m_sounds;
};

// Drives a world on a virtual clock: every frame is exactly `frameLength` seconds of real time,
// run as fast as the machine allows. Scripted input is fed before each frame.
class HeadlessRunner {
  public:
    // The game's frame: 60 frames a second.
    static constexpr double kDefaultFrameLength = 1.0 / 60.0;

    explicit HeadlessRunner(World& world, double frameLength = kDefaultFrameLength);

    void SetScript(InputScript* script) { m_script = script; }
    CallRecorder& recorder() { return m_recorder; }
    double frameLength() const { return m_frameLength; }

    void RunFrame();
    void RunFrames(std::uint64_t count);
    // Runs until `gameSeconds` of game time have passed since the runner started. A game that
    // stops its clock (time scale 0) would never get there: after ten times that much real time
    // the run ends with a warning.
    std::uint64_t RunFor(double gameSeconds);
    // Called after every frame with the world (screenshots, reports).
    void SetAfterFrame(std::function<void(World&)> cb) { m_afterFrame = std::move(cb); }

  private:
    World& m_world;
    double m_frameLength;
    InputScript* m_script = nullptr;
    CallRecorder m_recorder;
    std::function<void(World&)> m_afterFrame;
};

}  // namespace engine
