#include "services/haptics/recording_haptics.h"

#include <algorithm>

namespace services {

const char* HapticPulseName(HapticPulse pulse) {
    switch (pulse) {
        case HapticPulse::Selection:
            return "selection";
        case HapticPulse::Warning:
            return "warning";
    }
    return "unknown";
}

RecordingHaptics::RecordingHaptics() {
    m_pulses.reserve(256);
}

void RecordingHaptics::Pulse(HapticPulse pulse) {
    m_pulses.push_back(pulse);
}

int RecordingHaptics::Count(HapticPulse pulse) const {
    return static_cast<int>(std::count(m_pulses.begin(), m_pulses.end(), pulse));
}

}  // namespace services
