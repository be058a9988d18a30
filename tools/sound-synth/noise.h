#pragma once

#include <cstdint>

namespace soundsynth {

// White noise from a fixed seed (xorshift32), the same on every machine.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : m_state(seed != 0 ? seed : 0x9E3779B9u) {}

    std::uint32_t NextBits() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Uniform in [-1, 1).
    float Next() { return static_cast<float>(NextBits() >> 8) / 8388608.f - 1.f; }
    // Uniform in [lo, hi).
    double Range(double lo, double hi) {
        return lo + (hi - lo) * (static_cast<double>(NextBits() >> 8) / 16777216.0);
    }

  private:
    std::uint32_t m_state;
};

}  // namespace soundsynth
