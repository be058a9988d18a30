/*
 * Turns the component's fields into calls on the current audio device and keeps the voice ids it
 * gets back. Play() owns one main voice and replaces it on each call, while one-shots go into a
 * fixed ring of slots so that later stops and volume changes can reach them. Both kinds of start
 * take their settings from SettingsFor(). Enabling may start the clip; disabling and destroying
 * stop and forget the remembered voices.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/fields.h"
#include "engine/scene/node.h"

namespace engine {

void AudioSource::SetClip(SoundClip clip) {
    m_clip = std::move(clip);
    if (m_clip) {
        AudioDevice::Current().Prepare(m_clip);
    }
}

void AudioSource::SetVolume(float volume) {
    m_volume = std::clamp(volume, 0.f, 1.f);
    AudioDevice& device = AudioDevice::Current();
    if (m_voice != kNoVoice) {
        device.SetVolume(m_voice, m_volume);
    }
    // Each shot keeps its own scale, so a new volume of 0.5 sets a shot of scale 0.4 to 0.2.
    for (const OneShot& shot : m_oneShots) {
        if (shot.voice != kNoVoice && device.IsPlaying(shot.voice)) {
            device.SetVolume(shot.voice, m_volume * shot.scale);
        }
    }
}

void AudioSource::SetLoop(bool loop) {
    if (m_loop == loop) {
        return;
    }
    m_loop = loop;
    if (m_voice != kNoVoice) {
        AudioDevice::Current().SetLoop(m_voice, loop);
    }
}

void AudioSource::SetSpatialBlend(float blend) {
    // Reaches the device with the next start, through SettingsFor(); voices already sounding keep
    // their blend.
    m_spatialBlend = std::clamp(blend, 0.f, 1.f);
}

VoiceSettings AudioSource::SettingsFor(float volume, bool loop) const {
    VoiceSettings s;
    // A one-shot's product can pass 1: volume 0.8 at scale 2 gives 1.6, cut to 1.
    s.volume = std::clamp(volume, 0.f, 1.f);
    s.loop = loop;
    s.spatialBlend = m_spatialBlend;
    s.position = node().position();
    return s;
}

void AudioSource::Play() {
    AudioDevice& device = AudioDevice::Current();
    // The old voice stops before the checks below, so Play() with an empty clip or on an inactive
    // object still silences the source.
    if (m_voice != kNoVoice) {
        device.Stop(m_voice);
        m_voice = kNoVoice;
    }
    if (!m_clip) {
        return;
    }
    if (!isActiveAndEnabled()) {
        log::Debug("an audio source on an inactive object does not play ({})", node().PathName());
        return;
    }
    m_voice = device.Play(m_clip, SettingsFor(m_volume, m_loop));
}

void AudioSource::Stop() {
    StopAllVoices();
}

void AudioSource::StopAllVoices() {
    // Voices that ended by themselves need no stop.
    AudioDevice& device = AudioDevice::Current();
    if (m_voice != kNoVoice) {
        if (device.IsPlaying(m_voice)) {
            device.Stop(m_voice);
        }
        // Forgotten either way, so a second call, as from OnDestroy() after OnDisable(), finds
        // nothing to stop.
        m_voice = kNoVoice;
    }
    for (OneShot& shot : m_oneShots) {
        if (shot.voice != kNoVoice) {
            if (device.IsPlaying(shot.voice)) {
                device.Stop(shot.voice);
            }
            shot.voice = kNoVoice;
        }
    }
}

bool AudioSource::isPlaying() const {
    return m_voice != kNoVoice && AudioDevice::Current().IsPlaying(m_voice);
}

void AudioSource::PlayOneShot(const SoundClip& clip, float volumeScale) {
    if (!clip || !isActiveAndEnabled()) {
        return;
    }
    const float scale = std::max(volumeScale, 0.f);
    const VoiceId id = AudioDevice::Current().Play(clip, SettingsFor(m_volume * scale, false));
    // A refused start uses up no slot.
    if (id == kNoVoice) {
        return;
    }
    // The ninth shot takes the slot of the first, whose voice is not stopped, just no longer
    // followed.
    m_oneShots[m_nextOneShot] = OneShot{id, scale};
    m_nextOneShot = (m_nextOneShot + 1) % kOneShots;
}

void AudioSource::OnEnable() {
    if (m_playOnAwake && m_clip) {
        Play();
    }
}

void AudioSource::OnDisable() {
    StopAllVoices();
}

void AudioSource::OnDestroy() {
    StopAllVoices();
}

void AudioSource::Reflect(FieldVisitor& v) {
    SoundClip::ReflectField(v, "clip", m_clip);
    v.Field("volume", m_volume);
    v.Field("loop", m_loop);
    v.Field("spatialBlend", m_spatialBlend);
    v.Field("playOnAwake", m_playOnAwake);
    // The visitor may write the members directly, past the setters, so their ranges are restored
    // here.
    m_volume = std::clamp(m_volume, 0.f, 1.f);
    m_spatialBlend = std::clamp(m_spatialBlend, 0.f, 1.f);
}

}  // namespace engine
