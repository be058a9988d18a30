#pragma once

#include <vector>

#include "engine/audio/sound_clip.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class AudioSource;
class World;
}  // namespace engine

namespace game {

// Fire-and-forget sounds. Each play puts up a scene object "OneShotAudio" with an audio source and
// this component, which takes the object down when the clip has played out, so any number of
// sounds can overlap. The object's life is counted in real time, like the sound itself: a paused
// game (time scale 0) neither cuts a sound short nor keeps its object.
//
// Objects that have played out are switched off and kept for the next sound rather than destroyed,
// so a game that plays a sound for every loaded package does not build and free an object each
// time; only a new peak of overlapping sounds makes one more.
class AudioSource3D : public engine::Component {
  public:
    // Plays the clip once without position or distance fade. Returns the playing source; null
    // when there is no clip or no world to play in.
    static engine::AudioSource* PlayClip2D(const engine::SoundClip& soundClip, float volume);
    // The same, fully positional, sounding from `emitPos`.
    static engine::AudioSource* PlayClip3DAtPoint(const engine::SoundClip& soundClip, engine::Vec3 emitPos,
                                                  float volume);

    // Makes switched-off one-shot objects in `world` until `count` are ready, so the first busy
    // moments of play do not build them.
    static void Reserve(engine::World& world, std::size_t count);

    void Update() override;
    void OnDestroy() override;

  private:
    static engine::AudioSource* PlayOneShotObject(const engine::SoundClip& soundClip, const engine::Vec3& pos,
                                                  float spatialBlend, float volume);
    static AudioSource3D* TakeIdle(engine::World& world);
    static AudioSource3D* Make(engine::World& world);
    // The switched-off one-shot objects of `world`, ready for the next sound.
    static std::vector<AudioSource3D*>& IdleOf(engine::World& world);
    void PutAway();

    engine::AudioSource* m_source = nullptr;
    // Real time at which the clip has played out.
    double m_doneAt = 0.0;
    bool m_idle = false;
};

}  // namespace game
