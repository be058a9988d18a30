#pragma once

#include <cstdint>
#include <random>

#include <glm/vec3.hpp>

namespace engine {

// The one seeded generator that serves all game logic, so a headless run with a seed repeats.
class Random {
  public:
    explicit Random(std::uint64_t seed = 1) : m_engine(seed) {}

    void Seed(std::uint64_t seed) { m_engine.seed(seed); }
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    // A point inside the unit sphere, uniformly distributed.
    glm::vec3 InsideUnitSphere();
    // A float in [0, 1].
    float Value() { return Range(0.f, 1.f); }

  private:
    std::mt19937_64 m_engine;
};

}  // namespace engine
