#pragma once

#include <cstdint>

#include "engine/audio/sound_clip.h"
#include "engine/core/math.h"

namespace engine {

// One playing sound on a device. Ids are unique across all devices of the process, so an id a
// device did not hand out is simply unknown to it.
using VoiceId = std::uint32_t;
inline constexpr VoiceId kNoVoice = 0;

// How a voice plays.
struct VoiceSettings {
    float volume = 1.f;  // 0 to 1
    bool loop = false;
    float spatialBlend = 0.f;  // 0: two-dimensional, 1: fully positional
    Vec3 position{0.f};        // where a positional voice sounds from
};

// Where sounds go: a sound card (the SDL device) or a record of what would have played (the
// recording device, headless and in tests). Sources talk to AudioDevice::Current(). A device is
// used by the thread of one world.
class AudioDevice {
  public:
    AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    virtual ~AudioDevice();

    // Starts a clip; kNoVoice when it cannot play (empty clip, no free channel, unreadable file).
    virtual VoiceId Play(const SoundClip& clip, const VoiceSettings& settings) = 0;
    // The calls below ignore voices that have ended or that the device does not know.
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    // A device may apply a loop change only from the voice's next play (SDL_mixer does).
    virtual void SetLoop(VoiceId voice, bool loop) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;
    virtual void StopAll() = 0;
    // Loads a clip's samples ahead of its first play; may do nothing.
    virtual void Prepare(const SoundClip& /*clip*/) {}
    // True when sounds reach a speaker.
    virtual bool isAudible() const = 0;

    // The ear of positional voices (the camera, as a rule).
    void SetListenerPosition(const Vec3& position) { m_listener = position; }
    const Vec3& listenerPosition() const { return m_listener; }
    // The loudness factor of a voice at its distance from the listener: 1 for a two-dimensional
    // voice; for a positional one, full within 1 unit, falling as 1/distance, silent past 500
    // units; a blend between 0 and 1 mixes the two.
    float SpatialGain(const VoiceSettings& settings) const;

    // The device the game on this thread plays through: the one the app set for the thread, else
    // a recording device of the thread's world (so a run without a window, or without a sound
    // card, carries on silently, and two worlds never record into one device).
    static AudioDevice& Current();
    // For this thread; null goes back to the recording device. A device that is destroyed stops
    // being current on the thread that destroys it.
    static void SetCurrent(AudioDevice* device);

  protected:
    // A new voice number, never kNoVoice. Numbered for the whole process (atomically), so that a
    // voice of one device is never taken for a voice of another, whichever thread plays it.
    static VoiceId NextVoiceId();

  private:
    Vec3 m_listener{0.f};
};

}  // namespace engine
