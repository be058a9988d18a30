/*
 * Draws integers, floats and points from one seeded engine. Draws advance its state, so the order
 * of calls matters for repeating a run; an empty range returns its minimum without drawing.
 */
#include "engine/core/random.h"

#include <cmath>

namespace engine {

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    // Widened to 64 bits because the span from the lowest to the highest int overflows an int.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    std::uniform_int_distribution<std::uint64_t> dist(0, span - 1);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(dist(m_engine)));
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) {
        return minInclusive;
    }
    // 24 random bits give every float step of [0, 1] its share, both ends included.
    const auto bits = static_cast<float>(m_engine() >> 40);
    // The largest draw, 2^24 - 1, divides to exactly 1, which makes the upper end reachable.
    const float unit = bits / static_cast<float>((1u << 24) - 1);
    return minInclusive + (maxInclusive - minInclusive) * unit;
}

glm::vec3 Random::InsideUnitSphere() {
    // Rejection sampling: draws points in the enclosing cube until one falls in the sphere, about
    // 52% of tries, which keeps the accepted points uniform.
    for (;;) {
        const glm::vec3 p(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.f) {
            return p;
        }
    }
}

}  // namespace engine
