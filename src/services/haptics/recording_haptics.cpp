/*
 * Records pulses in two ways, as a counter per kind and as an ordered list that stops growing at
 * kKept.
 */
#include "services/haptics/recording_haptics.h"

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

namespace {

std::size_t KindIndex(HapticPulse pulse) {
    // Each kind needs its own slot in m_counts; a new kind would be counted as Selection here.
    return pulse == HapticPulse::Warning ? 1 : 0;
}

}  // namespace

RecordingHaptics::RecordingHaptics() {
    // clear() keeps this capacity, so later pulses need no allocation.
    m_pulses.reserve(kKept);
}

void RecordingHaptics::Pulse(HapticPulse pulse) {
    ++m_counts[KindIndex(pulse)];
    if (m_pulses.size() < kKept) {
        m_pulses.push_back(pulse);
    }
}

int RecordingHaptics::Count(HapticPulse pulse) const {
    return m_counts[KindIndex(pulse)];
}

void RecordingHaptics::Clear() {
    m_pulses.clear();
    m_counts.fill(0);
}

}  // namespace services
