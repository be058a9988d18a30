/*
 * Plays looping music on one audio source and hands effects to AudioSource3D as one-shots. Awake
 * has to run before the music methods, since it finds or adds BgSource and they do nothing without
 * it. The music setting is not watched here: whoever changes GlobalClass::MusicVoulme has to call
 * PlayMuteBG for it to be heard, while SoundVoulme is read afresh for each effect.
 */
#include "game/world/audio_manager.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/scene/fields.h"
#include "game/world/audio_source_3d.h"
#include "game/world/global_class.h"

namespace game {

void AudioManager::Awake() {
    RegisterInstance(this);
    AudioSource3D::Reserve(world(), kOneShotReserve);
    BgSource = node().GetComponent<engine::AudioSource>();
    if (BgSource == nullptr) {
        engine::log::Warn("AudioManager: no audio source on {}; one is added for the music",
                          node().PathName());
        BgSource = node().AddComponent<engine::AudioSource>();
    }
    std::string missing;
    const std::pair<const char*, const engine::SoundClip*> clips[] = {
        {"menuBg", &menuBg},
        {"mouseDownClip", &mouseDownClip},
        {"packageSoundclip", &packageSoundclip},
        {"transSoundClip", &transSoundClip},
        {"thiefSoundClip", &thiefSoundClip},
        {"factoryUnlockSoundclip", &factoryUnlockSoundclip},
    };
    // Collects the empty fields so that one warning names them all, separated by commas.
    for (const auto& [field, clip] : clips) {
        if (!*clip) {
            missing += missing.empty() ? field : std::string(", ") + field;
        }
    }
    if (!missing.empty()) {
        engine::log::Warn("AudioManager: no clip for {}; those sounds stay silent", missing);
    }
}

void AudioManager::OnDestroy() {
    UnregisterInstance(this);
}

void AudioManager::Reflect(engine::FieldVisitor& v) {
    engine::SoundClip::ReflectField(v, "menuBg", menuBg);
    engine::SoundClip::ReflectField(v, "mouseDownClip", mouseDownClip);
    engine::SoundClip::ReflectField(v, "packageSoundclip", packageSoundclip);
    engine::SoundClip::ReflectField(v, "transSoundClip", transSoundClip);
    engine::SoundClip::ReflectField(v, "thiefSoundClip", thiefSoundClip);
    engine::SoundClip::ReflectField(v, "factoryUnlockSoundclip", factoryUnlockSoundclip);
    v.Field("currBGVol", currBGVol);
}

void AudioManager::OnMenuLoad() {
    if (BgSource == nullptr) {
        return;
    }
    BgSource->Stop();
    BgSource->SetClip(menuBg);
    // Full volume replaces whatever the scene gave currBGVol, and has to be set before PlayMuteBG
    // reads it.
    currBGVol = 1.f;
    PlayMuteBG();
}

void AudioManager::PlayMuteBG() {
    if (BgSource == nullptr) {
        return;
    }
    if (GlobalClass::MusicVoulme != 1) {
        BgSource->SetVolume(0.f);
        BgSource->Stop();
        return;
    }
    // A fade lowers the volume of the source but not currBGVol, so this line also brings faded
    // music back. It stands outside the isPlaying test because faded music is still playing.
    BgSource->SetVolume(currBGVol);
    BgSource->SetLoop(true);
    if (!BgSource->isPlaying()) {
        BgSource->Play();
    }
}

void AudioManager::FadeOutBg() {
    // One fade at a time: a second request restarts it from the present volume.
    StopRoutine(m_fade);
    m_fade = StartRoutine(LerpFadeOut());
}

engine::Routine AudioManager::LerpFadeOut() {
    while (BgSource != nullptr) {
        const float volume = BgSource->volume();
        // From volume 1 the steps give about 0.8, 0.6, 0.4 and 0.2; 0.2 is no longer above 0.3, so
        // the fifth pass sets exactly 0. The threshold lies above the step, which keeps the
        // subtraction from going below zero.
        if (std::fabs(volume) > 0.3f) {
            BgSource->SetVolume(volume - 0.2f);
            co_await engine::NextFrame{};
        } else {
            BgSource->SetVolume(0.f);
            co_return;
        }
    }
}

void AudioManager::PlayEffect(const engine::SoundClip& clip) {
    // With the sound setting at 0 the one-shot still runs its full length, at volume 0.
    AudioSource3D::PlayClip2D(clip, static_cast<float>(GlobalClass::SoundVoulme));
}

void AudioManager::PlayMouseClickSound() {
    PlayEffect(mouseDownClip);
}

void AudioManager::PlayTransSoundClip() {
    PlayEffect(transSoundClip);
}

void AudioManager::PlayOnFactoryUnlockSoundClip() {
    PlayEffect(factoryUnlockSoundclip);
}

void AudioManager::PlayThiefSoundClip() {
    PlayEffect(thiefSoundClip);
}

void AudioManager::PlayPackageSoundClip() {
    PlayEffect(packageSoundclip);
}

void AudioManager::PlayRollOverSound() {}

}  // namespace game
