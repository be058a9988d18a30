/*
 * Plays one-shot sounds on pooled scene objects, with one pool for each world. PlayOneShotObject
 * takes an object from the idle list or makes one, starts the clip and notes its end time; Update
 * returns the object to the list once that time has passed. An object is in the idle list exactly
 * while its m_idle is true, and each change to one has to go with the other.
 */
#include "game/world/audio_source_3d.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace game {

namespace {
// Room kept for switched-off one-shot objects, so the list itself does not grow in play.
constexpr std::size_t kIdleReserve = 128;
}  // namespace

engine::AudioSource* AudioSource3D::PlayClip2D(const engine::SoundClip& soundClip, float volume) {
    return PlayOneShotObject(soundClip, engine::Vec3(0.f), 0.f, volume);
}

engine::AudioSource* AudioSource3D::PlayClip3DAtPoint(const engine::SoundClip& soundClip,
                                                      engine::Vec3 emitPos, float volume) {
    return PlayOneShotObject(soundClip, emitPos, 1.f, volume);
}

namespace {

struct IdleSources {
    IdleSources() { all.reserve(kIdleReserve); }
    std::vector<AudioSource3D*> all;
};

}  // namespace

// The list lives in the world's own state, so objects of one world are not handed to another.
std::vector<AudioSource3D*>& AudioSource3D::IdleOf(engine::World& world) {
    return world.state().Get<IdleSources>().all;
}

AudioSource3D* AudioSource3D::Make(engine::World& world) {
    engine::Node* node = world.CreateNode("OneShotAudio");
    node->AddComponent<engine::AudioSource>();
    AudioSource3D* self = node->AddComponent<AudioSource3D>();
    self->m_source = node->GetComponent<engine::AudioSource>();
    return self;
}

void AudioSource3D::Reserve(engine::World& world, std::size_t count) {
    std::vector<AudioSource3D*>& idle = IdleOf(world);
    // Counts idle objects only; those still playing do not count towards the requested number.
    while (idle.size() < count) {
        AudioSource3D* self = Make(world);
        self->node().SetActive(false);
        self->m_idle = true;
        idle.push_back(self);
    }
}

AudioSource3D* AudioSource3D::TakeIdle(engine::World& world) {
    std::vector<AudioSource3D*>& idle = IdleOf(world);
    if (idle.empty()) {
        return nullptr;
    }
    // Taken from the back, which shifts no other entry and reuses the object put away last.
    AudioSource3D* self = idle.back();
    idle.pop_back();
    self->m_idle = false;
    return self;
}

engine::AudioSource* AudioSource3D::PlayOneShotObject(const engine::SoundClip& soundClip,
                                                      const engine::Vec3& pos, float spatialBlend,
                                                      float volume) {
    engine::World* world = engine::World::Current();
    if (world == nullptr || !soundClip) {
        return nullptr;
    }
    AudioSource3D* self = TakeIdle(*world);
    if (self == nullptr) {
        self = Make(*world);
    }
    engine::Node& node = self->node();
    node.SetPosition(pos);
    // The object was switched off while idle, so it is activated before its source is asked to
    // play.
    node.SetActive(true);
    engine::AudioSource* source = self->m_source;
    source->SetSpatialBlend(spatialBlend);
    source->SetVolume(volume);
    source->SetClip(soundClip);
    source->Play();
    // A clip of 1.5 seconds started at real time 10 is due at 11.5. A reused object still holds
    // the end time of its last sound, so this has to be set on every play.
    self->m_doneAt = world->time().unscaledTime() + static_cast<double>(soundClip.length());
    return source;
}

void AudioSource3D::Update() {
    // Due within a microsecond counts, like the engine's own waits.
    if (world().time().unscaledTime() + 1e-6 >= m_doneAt) {
        PutAway();
    }
}

void AudioSource3D::PutAway() {
    m_source->Stop();
    node().SetActive(false);
    m_idle = true;
    // From here on the next PlayOneShotObject may take this object, so stopping and switching off
    // come first.
    IdleOf(world()).push_back(this);
}

void AudioSource3D::OnDestroy() {
    // An idle object that is destroyed has to leave the list, or TakeIdle would hand out a
    // dangling pointer. A playing one is not in the list.
    if (m_idle) {
        std::erase(IdleOf(world()), this);
    }
}

}  // namespace game
