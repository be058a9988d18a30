#pragma once

#include <vector>

#include "services/haptics/haptics.h"

namespace services {

// Haptics without a device: the pulses are kept in order (headless runs and tests read them).
class RecordingHaptics final : public Haptics {
  public:
    RecordingHaptics();

    void Pulse(HapticPulse pulse) override;

    const std::vector<HapticPulse>& Pulses() const { return m_pulses; }
    int Count(HapticPulse pulse) const;
    void Clear() { m_pulses.clear(); }

  private:
    std::vector<HapticPulse> m_pulses;
};

}  // namespace services
