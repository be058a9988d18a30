/*
 * Scales a UI node evenly in x and y as a function of the time since it was enabled. OnEnable
 * restarts the clock and applies the scale for time zero before the first Update; each Update then
 * advances the clock and writes the result of ScaleAt, which keeps no state of its own.
 */
#include "game/screens/ui_pulse.h"

#include <cmath>
#include <numbers>

#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace game {

void UiPulse::OnEnable() {
    m_shownFor = 0.0;
    const float s = ScaleAt(0.0);
    node().SetLocalScale({s, s, 1.f});
}

float UiPulse::ScaleAt(double t) const {
    const auto time = static_cast<float>(t);
    if (popSeconds > 0.f && time < popSeconds) {
        // Ease out with a small overshoot (back-out), from popFrom to 1.
        const float k = time / popSeconds - 1.f;
        constexpr float kOvershoot = 1.70158f;
        // k runs from -1 at the start to 0 at popSeconds, so eased goes from 0 to 1. Halfway, k is
        // -0.5 and eased about 1.088, which with popFrom 0.6 gives a scale near 1.035.
        const float eased = 1.f + k * k * ((kOvershoot + 1.f) * k + kOvershoot);
        return popFrom + (1.f - popFrom) * eased;
    }
    if (period <= 0.f) {
        return 1.f;
    }
    // Phase counts from the end of the pop, where the wave is 0, so the swing takes over at scale
    // 1 without a jump.
    const float phase = (time - popSeconds) / period;
    const float wave = 0.5f - 0.5f * std::cos(2.f * std::numbers::pi_v<float> * phase);
    return 1.f + amplitude * wave;
}

void UiPulse::Update() {
    m_shownFor += static_cast<double>(time().unscaledDeltaTime());
    const float s = ScaleAt(m_shownFor);
    node().SetLocalScale({s, s, 1.f});
}

void UiPulse::Reflect(engine::FieldVisitor& v) {
    v.Field("amplitude", amplitude);
    v.Field("period", period);
    v.Field("popFrom", popFrom);
    v.Field("popSeconds", popSeconds);
}

}  // namespace game
