/*
 * Sums sounds into one float signal, then measures or shapes it as a whole. Add accumulates
 * without limiting, so overlapping sounds can exceed 1 until Normalize, which takes its gain from
 * Peak, rescales the sum. The length is fixed at construction.
 */
#include "sample_buffer.h"

#include <algorithm>
#include <cmath>

namespace soundsynth {

SampleBuffer::SampleBuffer(int sampleRate, double seconds, bool loop)
    : m_rate(sampleRate),
      m_loop(loop),
      m_samples(static_cast<std::size_t>(std::llround(seconds * sampleRate)), 0.f) {}

void SampleBuffer::Add(std::size_t index, double value) {
    // Without this, the loop-mode modulo would divide by zero.
    if (m_samples.empty()) {
        return;
    }
    if (m_loop) {
        index %= m_samples.size();
    } else if (index >= m_samples.size()) {
        return;
    }
    m_samples[index] += static_cast<float>(value);
}

std::size_t SampleBuffer::IndexOf(double seconds) const {
    // Negative times clamp to sample 0, since a negative value cast to size_t would become a huge
    // index.
    return static_cast<std::size_t>(std::llround(std::max(seconds, 0.0) * m_rate));
}

double SampleBuffer::Peak() const {
    double peak = 0.0;
    for (float s : m_samples) {
        peak = std::max(peak, static_cast<double>(std::fabs(s)));
    }
    return peak;
}

double SampleBuffer::Rms() const {
    if (m_samples.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (float s : m_samples) {
        sum += static_cast<double>(s) * s;
    }
    return std::sqrt(sum / static_cast<double>(m_samples.size()));
}

void SampleBuffer::Normalize(double peak) {
    const double current = Peak();
    // Silence has no peak to scale from, so it stays as it is.
    if (current <= 0.0) {
        return;
    }
    const double gain = peak / current;
    for (float& s : m_samples) {
        s = static_cast<float>(s * gain);
    }
}

void SampleBuffer::Saturate(double drive) {
    for (float& s : m_samples) {
        // Dividing by drive cancels tanh's slope at zero, so quiet samples keep their level; drive
        // must not be 0.
        s = static_cast<float>(std::tanh(drive * s) / drive);
    }
}

void SampleBuffer::FadeEdges(double inSeconds, double outSeconds) {
    const std::size_t n = m_samples.size();
    const std::size_t fadeIn = std::min(n, IndexOf(inSeconds));
    const std::size_t fadeOut = std::min(n, IndexOf(outSeconds));
    for (std::size_t i = 0; i < fadeIn; ++i) {
        m_samples[i] *= static_cast<float>(static_cast<double>(i) / static_cast<double>(fadeIn));
    }
    for (std::size_t i = 0; i < fadeOut; ++i) {
        // Counts back from the end: a four-sample fade scales the last samples by 0.75, 0.5, 0.25
        // and 0.
        m_samples[n - 1 - i] *= static_cast<float>(static_cast<double>(i) / static_cast<double>(fadeOut));
    }
}

}  // namespace soundsynth
