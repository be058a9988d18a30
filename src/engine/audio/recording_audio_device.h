#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/audio/audio_device.h"

namespace engine {

// One call a recording device received.
struct AudioCall {
    enum class Kind : std::uint8_t { Play, Stop, SetVolume, SetLoop, StopAll };
    Kind kind = Kind::Play;
    VoiceId voice = kNoVoice;
    SoundClip clip;          // the voice's clip
    VoiceSettings settings;  // Play: as asked; SetVolume / SetLoop: the voice's settings after the call
    double time = 0.0;       // the device clock when the call came
};

// A device without a sound card: it keeps the calls it receives, and knows which voices would
// still be sounding from the clips' lengths and its clock (by default the real time of the current
// world, so headless runs and tests stay on their virtual clock). It keeps the last `maxCalls`
// calls; older ones are dropped in blocks, so a long headless run does not grow without bound.
class RecordingAudioDevice : public AudioDevice {
  public:
    explicit RecordingAudioDevice(std::size_t maxCalls = 4096);

    // The clock, in seconds.
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }
    double Now() const;

    VoiceId Play(const SoundClip& clip, const VoiceSettings& settings) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    void SetLoop(VoiceId voice, bool loop) override;
    bool IsPlaying(VoiceId voice) const override;
    void StopAll() override;
    bool isAudible() const override { return false; }

    const std::vector<AudioCall>& calls() const { return m_calls; }
    std::uint64_t droppedCalls() const { return m_dropped; }
    std::uint64_t totalPlays() const { return m_totalPlays; }
    // Plays of the clip of that name among the kept calls.
    std::size_t CountPlays(std::string_view clipName) const;
    // Voices still sounding now.
    std::size_t playingCount() const;
    // The settings a voice has now, while it sounds.
    std::optional<VoiceSettings> SettingsOf(VoiceId voice) const;
    void ClearCalls();

  private:
    struct Voice {
        VoiceId id;
        SoundClip clip;
        VoiceSettings settings;
        double start;
    };
    bool Sounding(const Voice& v, double now) const;
    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;
    void Record(AudioCall::Kind kind, VoiceId voice, const SoundClip& clip, const VoiceSettings& settings);
    void DropEnded();

    std::size_t m_maxCalls;
    std::vector<AudioCall> m_calls;
    std::vector<Voice> m_voices;
    std::uint64_t m_dropped = 0;
    std::uint64_t m_totalPlays = 0;
    std::function<double()> m_clock;
};

}  // namespace engine
