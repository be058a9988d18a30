#pragma once

#include <cstddef>

#include "engine/audio/sound_clip.h"
#include "engine/scene/component.h"
#include "engine/scene/world.h"

namespace engine {
class AudioSource;
}

namespace game {

// The game's music and sound effects. The background music loops on the audio source of the
// manager's own object; effects are one-shots (AudioSource3D) heard in two dimensions. Music obeys
// GlobalClass::MusicVoulme and effects GlobalClass::SoundVoulme (1 on, 0 off).
//
// Scene fields: the clip names "menuBg", "mouseDownClip", "packageSoundclip", "transSoundClip",
// "thiefSoundClip", "factoryUnlockSoundclip" (names of the AudioClipLibrary, e.g.
// "music/background", "sfx/button_click") and "currBGVol" (the music volume when music is on).
class AudioManager : public engine::Component, public engine::Singleton<AudioManager> {
  public:
    // Sound objects made ready when the scene loads: more than the busiest factory overlaps (its
    // trucks paying for a package many times a second, each sound about a second long). An hour
    // of the top state peaks at 35 sounds at once, and at 63 with its production boosts and VIP
    // trucks taken by video.
    static constexpr std::size_t kOneShotReserve = 96;

    engine::SoundClip menuBg;
    engine::SoundClip mouseDownClip;
    engine::SoundClip packageSoundclip;
    engine::SoundClip transSoundClip;
    engine::SoundClip thiefSoundClip;
    engine::SoundClip factoryUnlockSoundclip;
    // The music player: the audio source on this object, found when the manager is created.
    engine::AudioSource* BgSource = nullptr;
    float currBGVol = 1.f;

    // Starts the music from the beginning under the music setting. Called once when the game
    // manager initialises.
    void OnMenuLoad();
    // Applies the music setting: off silences and stops the music; on plays it looping at
    // currBGVol, unless it plays already.
    void PlayMuteBG();
    // Fades the music to silence over five frames (it keeps playing, silent).
    void FadeOutBg();

    // Effects, once each, at the volume of the sound setting.
    void PlayMouseClickSound();
    void PlayTransSoundClip();
    void PlayOnFactoryUnlockSoundClip();
    void PlayThiefSoundClip();
    void PlayPackageSoundClip();
    // Buttons ask for a roll-over sound; the game has none.
    void PlayRollOverSound();

    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

  private:
    void PlayEffect(const engine::SoundClip& clip);
    engine::Routine LerpFadeOut();

    engine::RoutineHandle m_fade;
};

}  // namespace game
