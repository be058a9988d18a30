/*
 * Plays clips through SDL_mixer, or falls back to a recording device when no sound can be opened.
 * Voice ids link the callers to the mixer: each playing sound occupies a channel slot that
 * remembers its id and settings, while streamed clips share the single music voice. Loaded clips
 * are cached by path and live as long as the device. Open must bring up SDL audio and the mixer
 * before an Impl exists, because the Impl's destructor shuts both down.
 */
#include "platform/sdl/sdl_audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/recording_audio_device.h"
#include "engine/core/log.h"

namespace engine {

namespace {

constexpr int kChannels = 32;
constexpr int kFrequency = 44100;
constexpr int kChunkFrames = 1024;

// Maps 0..1 to the mixer's 0..MIX_MAX_VOLUME (128), rounding to the nearest step: 0.5 becomes 64,
// and values outside the range are clamped first.
int MixerVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
}

std::unique_ptr<AudioDevice> Fallback(const std::string& reason) {
    log::Info("audio: no sound device ({}); sounds are recorded, not played", reason);
    return std::make_unique<RecordingAudioDevice>();
}

}  // namespace

// Holds the mixer's state: which voice sits on which channel, the music voice, and the cached
// clips, which it owns.
struct SdlAudioDevice::Impl {
    struct Channel {
        VoiceId voice = kNoVoice;
        VoiceSettings settings;
    };
    // The index is the mixer's channel number, so the vector must keep as many entries as there
    // are allocated channels.
    std::vector<Channel> channels = std::vector<Channel>(kChannels);
    VoiceId musicVoice = kNoVoice;
    VoiceSettings musicSettings;
    std::map<std::string, Mix_Chunk*> chunks;
    std::map<std::string, Mix_Music*> streams;
    std::set<std::string> unreadable;  // logged once

    // Playback is halted before the clips are freed, and the clips are freed before the mixer
    // closes, since freeing them needs the mixer still open. SDL's audio goes last.
    ~Impl() {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [path, chunk] : chunks) {
            Mix_FreeChunk(chunk);
        }
        for (auto& [path, music] : streams) {
            Mix_FreeMusic(music);
        }
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Remembers the path so that later requests neither load nor log again. The set is shared by
    // chunks and streams: a path that failed as one is not tried as the other.
    void Unreadable(const AudioClip& clip) {
        if (unreadable.insert(clip.path.string()).second) {
            log::Warn("audio clip \"{}\": the mixer cannot read it ({})", clip.name, Mix_GetError());
        }
    }

    // Returns the cached chunk, or loads it at the first request. Null means the file could not be
    // read. The cache keeps ownership, so callers must not free the result.
    Mix_Chunk* ChunkOf(const AudioClip& clip) {
        const std::string key = clip.path.string();
        if (auto it = chunks.find(key); it != chunks.end()) {
            return it->second;
        }
        if (unreadable.count(key) != 0) {
            return nullptr;
        }
        Mix_Chunk* chunk = Mix_LoadWAV(key.c_str());
        if (chunk == nullptr) {
            Unreadable(clip);
            return nullptr;
        }
        chunks.emplace(key, chunk);
        return chunk;
    }

    // Works as ChunkOf does, but opens the clip as mixer music.
    Mix_Music* StreamOf(const AudioClip& clip) {
        const std::string key = clip.path.string();
        if (auto it = streams.find(key); it != streams.end()) {
            return it->second;
        }
        if (unreadable.count(key) != 0) {
            return nullptr;
        }
        Mix_Music* music = Mix_LoadMUS(key.c_str());
        if (music == nullptr) {
            Unreadable(clip);
            return nullptr;
        }
        streams.emplace(key, music);
        return music;
    }

    // Finds the channel by a linear search, or gives -1. The early test matters because idle slots
    // hold kNoVoice, and searching for it would match the first of them.
    int ChannelOf(VoiceId voice) const {
        if (voice == kNoVoice) {
            return -1;
        }
        for (int i = 0; i < kChannels; ++i) {
            if (channels[static_cast<std::size_t>(i)].voice == voice) {
                return i;
            }
        }
        return -1;
    }
};

// Each failure path undoes the SDL audio start before falling back, except the first, where
// nothing was started.
std::unique_ptr<AudioDevice> SdlAudioDevice::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return Fallback(std::string("no audio driver: ") + SDL_GetError());
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || std::string(driver) == "dummy") {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return Fallback(std::string("the audio driver is \"") + (driver != nullptr ? driver : "none") + "\"");
    }
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkFrames) != 0) {
        // The message is copied before the subsystem quits, because later SDL calls may overwrite
        // the shared error text.
        const std::string error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return Fallback("the mixer cannot open: " + error);
    }
    Mix_AllocateChannels(kChannels);
    int frequency = 0;
    Uint16 format = 0;
    int outChannels = 0;
    Mix_QuerySpec(&frequency, &format, &outChannels);
    log::Info("audio: {} driver, {} Hz, {} channels", driver, frequency, outChannels);
    return std::unique_ptr<AudioDevice>(new SdlAudioDevice(std::make_unique<Impl>()));
}

SdlAudioDevice::SdlAudioDevice(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

SdlAudioDevice::~SdlAudioDevice() = default;

// Fills the cache ahead of time so that the first Play does not have to wait for the file.
void SdlAudioDevice::Prepare(const SoundClip& clip) {
    if (!clip) {
        return;
    }
    if (clip->streamed) {
        m_impl->StreamOf(*clip);
    } else {
        m_impl->ChunkOf(*clip);
    }
}

// Starts the clip and returns a fresh voice id, or kNoVoice when the clip is null, unreadable or
// refused by the mixer. The starting volume is the clamped setting times the spatial gain, while
// the settings are stored as given so that SetVolume can work out the gain again.
VoiceId SdlAudioDevice::Play(const SoundClip& clip, const VoiceSettings& settings) {
    if (!clip) {
        return kNoVoice;
    }
    Impl& m = *m_impl;
    const float volume = std::clamp(settings.volume, 0.f, 1.f) * SpatialGain(settings);
    if (clip->streamed) {
        Mix_Music* music = m.StreamOf(*clip);
        if (music == nullptr) {
            return kNoVoice;
        }
        // There is one music stream, so a new streamed clip replaces whatever music was playing.
        Mix_HaltMusic();
        Mix_VolumeMusic(MixerVolume(volume));
        if (Mix_PlayMusic(music, settings.loop ? -1 : 0) != 0) {
            return kNoVoice;
        }
        m.musicVoice = NextVoiceId();
        m.musicSettings = settings;
        return m.musicVoice;
    }
    Mix_Chunk* chunk = m.ChunkOf(*clip);
    if (chunk == nullptr) {
        return kNoVoice;
    }
    // Channel -1 asks for the first free channel, and a loop count of -1 repeats until halted.
    const int channel = Mix_PlayChannel(-1, chunk, settings.loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) {
        return kNoVoice;  // every channel is busy: the sound is dropped
    }
    // A mixer channel keeps its volume between sounds, so it must be set for each new one.
    Mix_Volume(channel, MixerVolume(volume));
    Impl::Channel& slot = m.channels[static_cast<std::size_t>(channel)];
    // Overwriting the id retires the voice that last used this channel; calls with the old id then
    // find no channel and do nothing.
    slot.voice = NextVoiceId();
    slot.settings = settings;
    return slot.voice;
}

// Clearing the id along with halting makes a second Stop of the same voice harmless.
void SdlAudioDevice::Stop(VoiceId voice) {
    Impl& m = *m_impl;
    if (voice != kNoVoice && voice == m.musicVoice) {
        Mix_HaltMusic();
        m.musicVoice = kNoVoice;
        return;
    }
    const int channel = m.ChannelOf(voice);
    if (channel >= 0) {
        Mix_HaltChannel(channel);
        m.channels[static_cast<std::size_t>(channel)].voice = kNoVoice;
    }
}

// The gain comes from the stored settings, so only the volume part changes: a volume of 0.5 with a
// gain of 0.5 gives 0.25, which is mixer step 32.
void SdlAudioDevice::SetVolume(VoiceId voice, float volume) {
    Impl& m = *m_impl;
    if (voice != kNoVoice && voice == m.musicVoice) {
        m.musicSettings.volume = std::clamp(volume, 0.f, 1.f);
        Mix_VolumeMusic(MixerVolume(m.musicSettings.volume * SpatialGain(m.musicSettings)));
        return;
    }
    const int channel = m.ChannelOf(voice);
    if (channel >= 0) {
        Impl::Channel& slot = m.channels[static_cast<std::size_t>(channel)];
        slot.settings.volume = std::clamp(volume, 0.f, 1.f);
        Mix_Volume(channel, MixerVolume(slot.settings.volume * SpatialGain(slot.settings)));
    }
}

// Only the stored settings change; the mixer is not called, so the current playback keeps its loop
// count.
void SdlAudioDevice::SetLoop(VoiceId voice, bool loop) {
    Impl& m = *m_impl;
    if (voice != kNoVoice && voice == m.musicVoice) {
        m.musicSettings.loop = loop;
        return;
    }
    const int channel = m.ChannelOf(voice);
    if (channel >= 0) {
        m.channels[static_cast<std::size_t>(channel)].settings.loop = loop;
    }
}

// A voice that ends by itself leaves its id in the slot, so finding the id is not enough and the
// mixer is asked as well.
bool SdlAudioDevice::IsPlaying(VoiceId voice) const {
    const Impl& m = *m_impl;
    if (voice == kNoVoice) {
        return false;
    }
    if (voice == m.musicVoice) {
        return Mix_PlayingMusic() != 0;
    }
    const int channel = m.ChannelOf(voice);
    return channel >= 0 && Mix_Playing(channel) != 0;
}

void SdlAudioDevice::StopAll() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& slot : m_impl->channels) {
        slot.voice = kNoVoice;
    }
    m_impl->musicVoice = kNoVoice;
}

}  // namespace engine
