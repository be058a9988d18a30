#pragma once

#include <cstdint>

namespace engine {

// Waits and delayed calls written in float seconds count as due within this much of their time,
// so that 0.05f after 0.025 + 0.025 is on time.
inline constexpr double kTimeTolerance = 1e-6;

// Game and real time as the frame loop sees them. Game time is scaled by timeScale (0 freezes it,
// and with it fixed steps and game-time waits); real time always runs.
class Time {
  public:
    static constexpr double kDefaultFixedDeltaTime = 0.02;
    static constexpr double kMaximumDeltaTime = 1.0 / 3.0;

    // Scaled frame time; inside a fixed step it is the fixed step length.
    float deltaTime() const { return static_cast<float>(m_inFixedStep ? m_fixedDeltaTime : m_deltaTime); }
    float unscaledDeltaTime() const { return static_cast<float>(m_unscaledDeltaTime); }
    float fixedDeltaTime() const { return static_cast<float>(m_fixedDeltaTime); }
    float timeScale() const { return static_cast<float>(m_timeScale); }
    // Scaled time since start (inside a fixed step: the time of that step).
    double time() const { return m_inFixedStep ? m_fixedTime : m_time; }
    double unscaledTime() const { return m_unscaledTime; }
    double fixedTime() const { return m_fixedTime; }
    std::uint64_t frameCount() const { return m_frameCount; }
    std::uint64_t fixedStepCount() const { return m_fixedStepCount; }
    bool inFixedStep() const { return m_inFixedStep; }

    void SetTimeScale(float scale) { m_timeScale = scale < 0.f ? 0.0 : scale; }
    // Values below 0.0001 s are clamped; the accumulator keeps what it holds.
    void SetFixedDeltaTime(double seconds) { m_fixedDeltaTime = seconds < 0.0001 ? 0.0001 : seconds; }

  private:
    friend class World;
    double m_deltaTime = 0.0;
    double m_unscaledDeltaTime = 0.0;
    double m_fixedDeltaTime = kDefaultFixedDeltaTime;
    double m_timeScale = 1.0;
    double m_time = 0.0;
    double m_unscaledTime = 0.0;
    double m_fixedTime = 0.0;
    double m_accumulator = 0.0;
    std::uint64_t m_frameCount = 0;
    std::uint64_t m_fixedStepCount = 0;
    bool m_inFixedStep = false;
};

}  // namespace engine
