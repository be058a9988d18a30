#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "services/haptics/haptics.h"

namespace services {

// Haptics without a device: the first kKept pulses are kept in order (headless runs and tests read
// them), and every pulse is counted. A long run thus keeps a fixed amount of memory and allocates
// nothing as it plays.
class RecordingHaptics final : public Haptics {
  public:
    static constexpr std::size_t kKept = 256;

    RecordingHaptics();

    void Pulse(HapticPulse pulse) override;

    // The first kKept pulses since the last Clear, in order.
    const std::vector<HapticPulse>& Pulses() const { return m_pulses; }
    // Every pulse of this kind since the last Clear.
    int Count(HapticPulse pulse) const;
    void Clear();

  private:
    std::vector<HapticPulse> m_pulses;
    std::array<int, 2> m_counts{};
};

}  // namespace services
