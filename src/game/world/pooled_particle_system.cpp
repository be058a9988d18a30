/*
 * Ties a particle effect's playback to its pool's hand-out and release messages. The create
 * message records the sending pool and restarts the effect; LateUpdate then waits until no
 * particles are alive and gives the object back. That release comes round again as a message,
 * which stops and hides the effect. The renderEnabled flag doubles as the mark that the effect is
 * out.
 */
#include "game/world/pooled_particle_system.h"

#include "engine/particles/particle_system.h"
#include "engine/scene/world.h"
#include "game/world/game_object_pool.h"

namespace game {

engine::ParticleSystem* PooledParticleSystem::Effect() {
    if (m_effect == nullptr) {
        m_effect = node().GetComponent<engine::ParticleSystem>();
    }
    return m_effect;
}

void PooledParticleSystem::OnMessage(std::string_view message) {
    if (message == GameObjectPool::kCreateMessage) {
        // The sending pool is known only while the message is being delivered, so it is stored now
        // for the later release.
        OnPoolCreate(GameObjectPool::NotifyingPool());
    } else if (message == GameObjectPool::kReleaseMessage) {
        OnPoolRelease();
    }
}

void PooledParticleSystem::OnPoolCreate(GameObjectPool* pool) {
    _pool = pool;
    engine::ParticleSystem* effect = Effect();
    if (effect == nullptr) {
        return;
    }
    effect->renderEnabled = true;
    // Back to the start of its cycle with nothing left of an earlier play, then play again.
    effect->Stop(true, true);
    effect->Clear(true);
    effect->Play(true);
}

void PooledParticleSystem::OnPoolRelease() {
    engine::ParticleSystem* effect = Effect();
    if (effect == nullptr) {
        return;
    }
    effect->Stop(true, true);
    effect->Clear(true);
    // Clearing the flag keeps LateUpdate from releasing the same copy again.
    effect->renderEnabled = false;
}

void PooledParticleSystem::LateUpdate() {
    engine::ParticleSystem* effect = Effect();
    if (effect != nullptr && effect->renderEnabled && !effect->IsAlive(true)) {
        ReleaseParticleEffect();
    }
}

void PooledParticleSystem::ReleaseParticleEffect() {
    engine::ParticleSystem* effect = Effect();
    if (_pool == nullptr || effect == nullptr || !effect->renderEnabled) {
        return;  // not out, or not from a pool
    }
    _pool->ReleaseInstance(&node());
}

}  // namespace game
