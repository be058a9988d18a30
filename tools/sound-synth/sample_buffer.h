#pragma once

#include <cstddef>
#include <vector>

namespace soundsynth {

// A mono signal being built. In loop mode a sound added near the end wraps round to the start, so
// the finished buffer repeats without a seam.
class SampleBuffer {
  public:
    SampleBuffer(int sampleRate, double seconds, bool loop = false);

    int rate() const { return m_rate; }
    std::size_t size() const { return m_samples.size(); }
    double seconds() const { return static_cast<double>(m_samples.size()) / m_rate; }
    const std::vector<float>& samples() const { return m_samples; }

    // Adds `value` at sample `index` (wrapping in loop mode; dropped past the end otherwise).
    void Add(std::size_t index, double value);
    std::size_t IndexOf(double seconds) const;

    double Peak() const;
    double Rms() const;
    // Scales the signal so its largest magnitude is `peak`.
    void Normalize(double peak);
    // A gentle saturation (tanh) for a rounder sum; `drive` 1 leaves small signals as they are.
    void Saturate(double drive);
    // Short fades at both ends (not for loops).
    void FadeEdges(double inSeconds, double outSeconds);

  private:
    int m_rate;
    bool m_loop;
    std::vector<float> m_samples;
};

}  // namespace soundsynth
