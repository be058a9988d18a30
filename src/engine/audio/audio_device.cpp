#include "engine/audio/audio_device.h"

#include <algorithm>
#include <memory>

#include "engine/audio/recording_audio_device.h"

namespace engine {

namespace {

AudioDevice* s_current = nullptr;
VoiceId s_nextVoice = 0;

constexpr float kMinDistance = 1.f;
constexpr float kMaxDistance = 500.f;

}  // namespace

AudioDevice::~AudioDevice() {
    if (s_current == this) {
        s_current = nullptr;
    }
}

float AudioDevice::SpatialGain(const VoiceSettings& settings) const {
    const float blend = std::clamp(settings.spatialBlend, 0.f, 1.f);
    if (blend <= 0.f) {
        return 1.f;
    }
    const float distance = glm::length(settings.position - m_listener);
    float positional = 0.f;
    if (distance <= kMinDistance) {
        positional = 1.f;
    } else if (distance < kMaxDistance) {
        positional = kMinDistance / distance;
    }
    return (1.f - blend) + blend * positional;
}

AudioDevice& AudioDevice::Current() {
    if (s_current != nullptr) {
        return *s_current;
    }
    static RecordingAudioDevice fallback;
    return fallback;
}

void AudioDevice::SetCurrent(AudioDevice* device) {
    s_current = device;
}

VoiceId AudioDevice::NextVoiceId() {
    ++s_nextVoice;
    if (s_nextVoice == kNoVoice) {
        ++s_nextVoice;
    }
    return s_nextVoice;
}

}  // namespace engine
