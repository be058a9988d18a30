/*
 * Stands in for an audio output by bookkeeping: a log of calls with their times, and a table of
 * voices whose end is worked out from start time, clip length and clock. Play() adds a voice,
 * Stop() and StopAll() remove voices, and those that end by themselves stay in the table until the
 * next Play() sweeps them out. Queries therefore test Sounding() and not just presence in the
 * table. Trimming or clearing the log leaves the voices untouched.
 */
#include "engine/audio/recording_audio_device.h"

#include <algorithm>

#include "engine/scene/world.h"

namespace engine {

// The limit is at least 2 because Record() drops half of it at a time: half of 1 would be 0, and
// the log would never shrink.
RecordingAudioDevice::RecordingAudioDevice(std::size_t maxCalls)
    : m_maxCalls(std::max<std::size_t>(maxCalls, 2)) {
    m_calls.reserve(std::min<std::size_t>(m_maxCalls, 4096));
    m_voices.reserve(64);
}

double RecordingAudioDevice::Now() const {
    // A clock that was set wins over the world's time. With neither, time stays at 0 and voices do
    // not age.
    if (m_clock) {
        return m_clock();
    }
    const World* world = World::Current();
    return world != nullptr ? world->time().unscaledTime() : 0.0;
}

bool RecordingAudioDevice::Sounding(const Voice& v, double now) const {
    // The tolerance lets a clock that lands a rounding error short of the length count as having
    // reached it. The clip needs no null check, since Play() admits no empty one.
    return v.settings.loop || now - v.start < v.clip->length() - kTimeTolerance;
}

RecordingAudioDevice::Voice* RecordingAudioDevice::Find(VoiceId voice) {
    for (auto& v : m_voices) {
        if (v.id == voice) {
            return &v;
        }
    }
    return nullptr;
}

const RecordingAudioDevice::Voice* RecordingAudioDevice::Find(VoiceId voice) const {
    for (const auto& v : m_voices) {
        if (v.id == voice) {
            return &v;
        }
    }
    return nullptr;
}

void RecordingAudioDevice::Record(AudioCall::Kind kind, VoiceId voice, const SoundClip& clip,
                                  const VoiceSettings& settings) {
    if (m_calls.size() >= m_maxCalls) {
        // Dropping half at once spares shifting the whole log on every call: at a limit of 4096
        // the oldest 2048 go, and the next 2048 calls cost no erase.
        const std::size_t drop = m_maxCalls / 2;
        m_calls.erase(m_calls.begin(), m_calls.begin() + static_cast<std::ptrdiff_t>(drop));
        m_dropped += drop;
    }
    m_calls.push_back(AudioCall{kind, voice, clip, settings, Now()});
}

void RecordingAudioDevice::DropEnded() {
    // Read once, so that all voices are judged at the same moment.
    const double now = Now();
    std::erase_if(m_voices, [&](const Voice& v) { return !Sounding(v, now); });
}

VoiceId RecordingAudioDevice::Play(const SoundClip& clip, const VoiceSettings& settings) {
    if (!clip) {
        return kNoVoice;
    }
    DropEnded();
    VoiceSettings s = settings;
    s.volume = std::clamp(s.volume, 0.f, 1.f);
    s.spatialBlend = std::clamp(s.spatialBlend, 0.f, 1.f);
    const VoiceId id = NextVoiceId();
    m_voices.push_back(Voice{id, clip, s, Now()});
    // Unlike CountPlays(), this total survives trimming and ClearCalls().
    ++m_totalPlays;
    Record(AudioCall::Kind::Play, id, clip, s);
    return id;
}

void RecordingAudioDevice::Stop(VoiceId voice) {
    if (voice == kNoVoice) {
        return;
    }
    Voice* v = Find(voice);
    // Logged before the erase, because `v` points into m_voices. An unknown id is logged too, with
    // an empty clip and default settings.
    Record(AudioCall::Kind::Stop, voice, v != nullptr ? v->clip : SoundClip(),
           v != nullptr ? v->settings : VoiceSettings{});
    if (v != nullptr) {
        std::erase_if(m_voices, [voice](const Voice& x) { return x.id == voice; });
    }
}

void RecordingAudioDevice::SetVolume(VoiceId voice, float volume) {
    if (voice == kNoVoice) {
        return;
    }
    Voice* v = Find(voice);
    if (v != nullptr) {
        v->settings.volume = std::clamp(volume, 0.f, 1.f);
    }
    VoiceSettings s = v != nullptr ? v->settings : VoiceSettings{};
    s.volume = std::clamp(volume, 0.f, 1.f);
    Record(AudioCall::Kind::SetVolume, voice, v != nullptr ? v->clip : SoundClip(), s);
}

void RecordingAudioDevice::SetLoop(VoiceId voice, bool loop) {
    if (voice == kNoVoice) {
        return;
    }
    Voice* v = Find(voice);
    if (v != nullptr) {
        // The start time stays, so turning the loop off on a 2 s clip that has run for 5 s ends it
        // at once.
        v->settings.loop = loop;
    }
    VoiceSettings s = v != nullptr ? v->settings : VoiceSettings{};
    s.loop = loop;
    Record(AudioCall::Kind::SetLoop, voice, v != nullptr ? v->clip : SoundClip(), s);
}

bool RecordingAudioDevice::IsPlaying(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v != nullptr && Sounding(*v, Now());
}

void RecordingAudioDevice::StopAll() {
    m_voices.clear();
    Record(AudioCall::Kind::StopAll, kNoVoice, SoundClip(), VoiceSettings{});
}

std::size_t RecordingAudioDevice::CountPlays(std::string_view clipName) const {
    return static_cast<std::size_t>(std::count_if(m_calls.begin(), m_calls.end(), [&](const AudioCall& c) {
        return c.kind == AudioCall::Kind::Play && c.clip.name() == clipName;
    }));
}

std::size_t RecordingAudioDevice::playingCount() const {
    const double now = Now();
    return static_cast<std::size_t>(
        std::count_if(m_voices.begin(), m_voices.end(), [&](const Voice& v) { return Sounding(v, now); }));
}

std::optional<VoiceSettings> RecordingAudioDevice::SettingsOf(VoiceId voice) const {
    const Voice* v = Find(voice);
    if (v == nullptr || !Sounding(*v, Now())) {
        return std::nullopt;
    }
    return v->settings;
}

void RecordingAudioDevice::ClearCalls() {
    m_calls.clear();
    m_dropped = 0;
}

}  // namespace engine
