/*
 * Turns a time fraction, clamped to 0..1, into a share of the way, and a curve's name into its
 * enum value.
 */
#include "engine/tween/easing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include <tweeny/easing.h>
#include <glm/gtc/constants.hpp>

namespace engine {

float EaseValue(Ease ease, float t) {
    t = std::clamp(t, 0.f, 1.f);
    switch (ease) {
        case Ease::OutExpo:
            return tweeny::easing::exponentialOut.run(t, 0.f, 1.f);
        case Ease::Spring: {
            // The cosine is negative between t = 0.2 and 0.6, which carries the value past 1: at t
            // = 0.4 it is cos(pi) = -1, giving 1 + 0.6^3 = 1.216.
            const float rest = 1.f - t;
            return 1.f - rest * rest * rest * std::cos(2.5f * glm::pi<float>() * t);
        }
        case Ease::Linear:
            return tweeny::easing::linear.run(t, 0.f, 1.f);
    }
    return t;
}

bool ParseEase(std::string_view name, Ease& out) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "easeoutexpo" || lower == "outexpo") {
        out = Ease::OutExpo;
    } else if (lower == "spring") {
        out = Ease::Spring;
    } else if (lower == "linear") {
        out = Ease::Linear;
    } else {
        // `out` keeps its old value here, so a default set by the caller survives.
        return false;
    }
    return true;
}

}  // namespace engine
