#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace engine {

// Per-frame figures of a windowed run, kept in fixed histograms so that recording a frame never
// allocates: frame times in steps of 0.05 ms up to one second (longer frames count as one
// second), draw calls exactly up to 8191 (more count as 8191, the maximum stays exact).
class FrameStats {
  public:
    static constexpr double kBinMs = 0.05;
    static constexpr int kTimeBins = 20000;
    static constexpr int kDrawBins = 8192;

    // One frame: the time between this frame's start and the next one's (`frameMs`), the part of
    // it spent working — events, the world's step, drawing, the buffer swap — rather than waiting
    // for the next frame (`workMs`), and the draw calls it made.
    void Record(double frameMs, double workMs, std::uint64_t drawCalls) {
        ++m_frames;
        ++m_frameTimes[TimeBin(frameMs)];
        ++m_workTimes[TimeBin(workMs)];
        ++m_draws[static_cast<std::size_t>(std::min<std::uint64_t>(drawCalls, kDrawBins - 1))];
        m_maxDraws = std::max(m_maxDraws, drawCalls);
        m_maxFrameMs = std::max(m_maxFrameMs, frameMs);
    }

    std::uint64_t frames() const { return m_frames; }
    std::uint64_t maxDrawCalls() const { return m_maxDraws; }
    double maxFrameMs() const { return m_maxFrameMs; }

    // The smallest count of draw calls that at least half the frames stay at or under.
    std::uint64_t medianDrawCalls() const { return PercentileBin(m_draws, 0.5); }
    // Frame and work time percentiles (`p` in [0, 1]), in milliseconds: the upper edge of the
    // 0.05 ms bin the percentile falls in; 0 when nothing was recorded.
    double FramePercentileMs(double p) const { return TimeOf(PercentileBin(m_frameTimes, p)); }
    double WorkPercentileMs(double p) const { return TimeOf(PercentileBin(m_workTimes, p)); }

  private:
    static std::size_t TimeBin(double ms) {
        if (!(ms > 0.0)) {
            return 0;
        }
        const double bin = ms / kBinMs;
        return bin >= kTimeBins - 1 ? kTimeBins - 1 : static_cast<std::size_t>(bin);
    }
    double TimeOf(std::uint64_t bin) const {
        return m_frames == 0 ? 0.0 : static_cast<double>(bin + 1) * kBinMs;
    }
    template <std::size_t N>
    std::uint64_t PercentileBin(const std::array<std::uint32_t, N>& bins, double p) const {
        if (m_frames == 0) {
            return 0;
        }
        // The nearest-rank percentile: the rank-th smallest value, rank = ceil(p * n), at least 1.
        const double wanted = std::clamp(p, 0.0, 1.0) * static_cast<double>(m_frames);
        std::uint64_t rank = static_cast<std::uint64_t>(wanted);
        if (static_cast<double>(rank) < wanted) {
            ++rank;
        }
        rank = std::max<std::uint64_t>(rank, 1);
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < N; ++i) {
            seen += bins[i];
            if (seen >= rank) {
                return i;
            }
        }
        return N - 1;
    }

    std::array<std::uint32_t, kTimeBins> m_frameTimes{};
    std::array<std::uint32_t, kTimeBins> m_workTimes{};
    std::array<std::uint32_t, kDrawBins> m_draws{};
    std::uint64_t m_frames = 0;
    std::uint64_t m_maxDraws = 0;
    double m_maxFrameMs = 0.0;
};

}  // namespace engine
