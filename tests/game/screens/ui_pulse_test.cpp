// The pulse of what asks to be tapped and the pop-in of popups: where the scale starts, that it
// settles at 1, and that a pulse stays within its amplitude.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/screens/ui_pulse.h"

namespace {

TEST(UiPulseTest, PopsInFromItsStartAndPulsesWithinItsAmplitude) {
    struct Case {
        const char* what;
        float amplitude;
        float popFrom;
        float popSeconds;
    };
    const Case cases[] = {
        {"a badge", 0.18f, 0.6f, 0.25f}, {"a popup card", 0.f, 0.8f, 0.2f}, {"no pop", 0.1f, 0.6f, 0.f}};
    for (const Case& c : cases) {
        game::UiPulse pulse;
        pulse.amplitude = c.amplitude;
        pulse.popFrom = c.popFrom;
        pulse.popSeconds = c.popSeconds;
        if (c.popSeconds > 0.f) {
            EXPECT_FLOAT_EQ(pulse.ScaleAt(0.0), c.popFrom) << c.what;
            EXPECT_NEAR(pulse.ScaleAt(c.popSeconds), 1.f, 1e-5f) << c.what << ": settles at its own size";
            EXPECT_GT(pulse.ScaleAt(c.popSeconds * 0.7), 1.f) << c.what << ": a little overshoot";
        }
        float lowest = 10.f;
        float highest = 0.f;
        for (int i = 0; i < 400; ++i) {
            const float s = pulse.ScaleAt(c.popSeconds + 0.01 * i);
            lowest = std::min(lowest, s);
            highest = std::max(highest, s);
        }
        EXPECT_NEAR(lowest, 1.f, 1e-4f) << c.what;
        EXPECT_NEAR(highest, 1.f + c.amplitude, 1e-3f) << c.what;
    }
}

}  // namespace
