#pragma once

#include <memory>

#include "engine/audio/audio_device.h"

namespace engine {

// The sound card, through SDL_mixer: short clips are loaded whole and mixed on 32 channels;
// clips the library marks as streamed (music) play as the mixer's one music stream, which a
// looping voice repeats without a gap. Positional voices are attenuated by their distance to the
// listener (AudioDevice::SpatialGain). A loop change reaches a voice at its next play.
class SdlAudioDevice : public AudioDevice {
  public:
    // Opens the sound device. When there is none — SDL has no audio driver, the driver is SDL's
    // "dummy", or the mixer cannot open — logs one line and returns a RecordingAudioDevice
    // instead, so the game carries on without sound.
    static std::unique_ptr<AudioDevice> Open();
    ~SdlAudioDevice() override;

    VoiceId Play(const SoundClip& clip, const VoiceSettings& settings) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    void SetLoop(VoiceId voice, bool loop) override;
    bool IsPlaying(VoiceId voice) const override;
    void StopAll() override;
    void Prepare(const SoundClip& clip) override;
    bool isAudible() const override { return true; }

  private:
    struct Impl;
    explicit SdlAudioDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
