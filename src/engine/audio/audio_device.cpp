/*
 * Holds what the audio devices share: the choice of current device per thread, the distance gain
 * and the voice numbering. Without a device set for the thread, Current uses a recording device
 * held in the current StateTable.
 */
#include "engine/audio/audio_device.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "engine/audio/recording_audio_device.h"
#include "engine/core/state_table.h"

namespace engine {

namespace {

thread_local AudioDevice* t_current = nullptr;

// The recording device of a world that was given none.
struct FallbackDevice {
    RecordingAudioDevice device;
};

constexpr float kMinDistance = 1.f;
constexpr float kMaxDistance = 500.f;

}  // namespace

AudioDevice::~AudioDevice() {
    if (t_current == this) {
        t_current = nullptr;
    }
}

float AudioDevice::SpatialGain(const VoiceSettings& settings) const {
    const float blend = std::clamp(settings.spatialBlend, 0.f, 1.f);
    if (blend <= 0.f) {
        return 1.f;
    }
    const float distance = glm::length(settings.position - m_listener);
    float positional = 0.f;
    // Full gain up close also keeps a distance of zero out of the division below.
    if (distance <= kMinDistance) {
        positional = 1.f;
    } else if (distance < kMaxDistance) {
        positional = kMinDistance / distance;
    }
    // With blend 0.5 at distance 4, positional is 0.25 and the gain 0.5 + 0.125 = 0.625.
    return (1.f - blend) + blend * positional;
}

AudioDevice& AudioDevice::Current() {
    if (t_current != nullptr) {
        return *t_current;
    }
    return StateTable::Current().Get<FallbackDevice>().device;
}

void AudioDevice::SetCurrent(AudioDevice* device) {
    t_current = device;
}

VoiceId AudioDevice::NextVoiceId() {
    static std::atomic<VoiceId> next{0};
    VoiceId id = ++next;
    // The 32-bit counter wraps to zero, which is reserved, so that number is skipped.
    if (id == kNoVoice) {
        id = ++next;
    }
    return id;
}

}  // namespace engine
