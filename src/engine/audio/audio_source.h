#pragma once

#include <array>

#include "engine/audio/audio_device.h"
#include "engine/audio/sound_clip.h"
#include "engine/scene/component.h"

namespace engine {

// Plays clips from its node through AudioDevice::Current(). Scene fields: "clip" (a clip name of
// the AudioClipLibrary), "volume" (0 to 1, default 1), "loop" (default false), "spatialBlend"
// (0 two-dimensional, 1 positional; default 0) and "playOnAwake" (default false: play the clip
// each time the source is enabled).
//
// Play() starts the clip from its beginning, stopping what the source played before; PlayOneShot()
// plays a clip once on top of it (up to eight at a time are followed by Stop and volume changes).
// A source stops its sounds when it is disabled or destroyed. Changing the clip takes effect at the
// next Play(); volume changes apply at once to what is playing.
class AudioSource : public Component {
  public:
    const SoundClip& clip() const { return m_clip; }
    void SetClip(SoundClip clip);
    float volume() const { return m_volume; }
    void SetVolume(float volume);
    bool loop() const { return m_loop; }
    void SetLoop(bool loop);
    float spatialBlend() const { return m_spatialBlend; }
    void SetSpatialBlend(float blend);
    bool playOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool play) { m_playOnAwake = play; }

    void Play();
    void Stop();
    // Whether the clip started by Play() is still sounding (one-shots do not count).
    bool isPlaying() const;
    // Plays `clip` once at volume × volumeScale, leaving what plays already alone.
    void PlayOneShot(const SoundClip& clip, float volumeScale = 1.f);

    // The voice of the last Play(), for tests and tools; kNoVoice when none.
    VoiceId voice() const { return m_voice; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Reflect(FieldVisitor& v) override;

  private:
    static constexpr std::size_t kOneShots = 8;
    struct OneShot {
        VoiceId voice = kNoVoice;
        float scale = 1.f;
    };
    VoiceSettings SettingsFor(float volume, bool loop) const;
    void StopAllVoices();

    SoundClip m_clip;
    float m_volume = 1.f;
    bool m_loop = false;
    float m_spatialBlend = 0.f;
    bool m_playOnAwake = false;
    VoiceId m_voice = kNoVoice;
    std::array<OneShot, kOneShots> m_oneShots{};
    std::size_t m_nextOneShot = 0;
};

}  // namespace engine
