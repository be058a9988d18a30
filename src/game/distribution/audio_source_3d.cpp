/*
 * Plays each sound on a scene node of its own: both public calls end in PlayOneShotObject,
 * differing in position and spatial blend (0 flat, 1 positional), and the routine started there
 * destroys the node after the clip's length.
 */
#include "game/distribution/audio_source_3d.h"

#include "engine/audio/audio_source.h"
#include "engine/scene/world.h"

namespace game {

engine::AudioSource* AudioSource3D::PlayClip2D(const engine::SoundClip& soundClip, float volume) {
    return PlayOneShotObject(soundClip, engine::Vec3(0.f), 0.f, volume);
}

engine::AudioSource* AudioSource3D::PlayClip3DAtPoint(const engine::SoundClip& soundClip,
                                                      engine::Vec3 emitPos, float volume) {
    return PlayOneShotObject(soundClip, emitPos, 1.f, volume);
}

engine::AudioSource* AudioSource3D::PlayOneShotObject(const engine::SoundClip& soundClip,
                                                      const engine::Vec3& pos, float spatialBlend,
                                                      float volume) {
    engine::World* world = engine::World::Current();
    if (world == nullptr || !soundClip) {
        return nullptr;
    }
    engine::Node* node = world->CreateNode("OneShotAudio");
    node->SetPosition(pos);
    auto* source = node->AddComponent<engine::AudioSource>();
    source->SetSpatialBlend(spatialBlend);
    source->SetVolume(volume);
    source->SetClip(soundClip);
    source->Play();
    // RemoveAfter destroys the node its component sits on, so the component must be on the new
    // node. The returned source goes with it: for a 2.5 s clip a caller must drop the pointer
    // before 2.5 real seconds have passed.
    auto* self = node->AddComponent<AudioSource3D>();
    self->StartRoutine(self->RemoveAfter(static_cast<double>(soundClip.length())));
    return source;
}

engine::Routine AudioSource3D::RemoveAfter(double seconds) {
    co_await engine::RealSeconds{seconds};
    world().Destroy(&node());
}

}  // namespace game
