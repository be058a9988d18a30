#pragma once

#include "engine/audio/sound_clip.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class AudioSource;
}

namespace game {

// Fire-and-forget sounds. Each play makes a scene object "OneShotAudio" with an audio source and
// this component, which removes the object when the clip has played out, so any number of sounds
// can overlap. The object's life is counted in real time, like the sound itself: a paused game
// (time scale 0) neither cuts a sound short nor keeps its object.
class AudioSource3D : public engine::Component {
  public:
    // Plays the clip once without position or distance fade. Returns the playing source; null
    // when there is no clip or no world to play in.
    static engine::AudioSource* PlayClip2D(const engine::SoundClip& soundClip, float volume);
    // The same, fully positional, sounding from `emitPos`.
    static engine::AudioSource* PlayClip3DAtPoint(const engine::SoundClip& soundClip, engine::Vec3 emitPos,
                                                  float volume);

  private:
    static engine::AudioSource* PlayOneShotObject(const engine::SoundClip& soundClip, const engine::Vec3& pos,
                                                  float spatialBlend, float volume);
    engine::Routine RemoveAfter(double seconds);
};

}  // namespace game
