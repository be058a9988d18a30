#include "services/haptics/recording_haptics.h"

#include <gtest/gtest.h>

namespace services {
namespace {

TEST(RecordingHapticsTest, KeepsPulsesInOrder) {
    RecordingHaptics haptics;
    Haptics& device = haptics;
    device.Pulse(HapticPulse::Selection);
    device.Pulse(HapticPulse::Warning);
    device.Pulse(HapticPulse::Selection);
    EXPECT_EQ(haptics.Pulses(), (std::vector<HapticPulse>{HapticPulse::Selection, HapticPulse::Warning,
                                                          HapticPulse::Selection}));
    EXPECT_EQ(haptics.Count(HapticPulse::Selection), 2);
    EXPECT_EQ(haptics.Count(HapticPulse::Warning), 1);
    EXPECT_STREQ(HapticPulseName(HapticPulse::Warning), "warning");
    haptics.Clear();
    EXPECT_TRUE(haptics.Pulses().empty());
}

}  // namespace
}  // namespace services
