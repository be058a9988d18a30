#include "services/haptics/recording_haptics.h"

#include <gtest/gtest.h>

#include "allocation_counter.h"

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

// A long run buzzes without end: past the pulses it keeps, the record only counts, and a pulse never
// allocates.
TEST(RecordingHapticsTest, AnyNumberOfPulsesIsCountedInTheRoomItHas) {
    RecordingHaptics haptics;
    // One more than three times the room. With the 256 places implied by the index noted below,
    // that is 769 pulses.
    const int pulses = static_cast<int>(RecordingHaptics::kKept) * 3 + 1;
    devsupport::AllocationCounter allocations;
    for (int i = 0; i < pulses; ++i) {
        haptics.Pulse(i % 3 == 0 ? HapticPulse::Warning : HapticPulse::Selection);
    }
    EXPECT_EQ(allocations.count(), 0);
    // Warnings fall on 0, 3, 6 and so on, so their number is a third rounded up: (769 + 2) / 3 =
    // 257, which leaves 512 selections.
    EXPECT_EQ(haptics.Count(HapticPulse::Warning), (pulses + 2) / 3);
    EXPECT_EQ(haptics.Count(HapticPulse::Selection), pulses - (pulses + 2) / 3);
    ASSERT_EQ(haptics.Pulses().size(), RecordingHaptics::kKept);
    // The first pulses are the ones kept; later ones do not push them out.
    EXPECT_EQ(haptics.Pulses()[0], HapticPulse::Warning);
    EXPECT_EQ(haptics.Pulses()[1], HapticPulse::Selection);
    EXPECT_EQ(haptics.Pulses()[RecordingHaptics::kKept - 1], HapticPulse::Warning);  // 255 % 3 == 0
    haptics.Clear();
    EXPECT_EQ(haptics.Count(HapticPulse::Warning), 0);
    EXPECT_TRUE(haptics.Pulses().empty());
}

}  // namespace
}  // namespace services
