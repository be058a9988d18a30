#pragma once

// Makes a pooled particle effect give itself back to its pool once it has finished playing. It
// listens to the pool messages: handed out, the effect starts afresh and is drawn; taken back, it
// stops, is emptied and is no longer drawn. It expects a ParticleSystem on its own object (effects
// below it are played, cleared and watched with it).
#include "engine/scene/component.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class GameObjectPool;

class PooledParticleSystem : public engine::Component {
  public:
    // The pool that handed the effect out.
    GameObjectPool* _pool = nullptr;

    // Gives the effect back at once if it is still out.
    void ReleaseParticleEffect();

    void OnMessage(std::string_view message) override;
    // Watches the effect after this frame's particle updates.
    void LateUpdate() override;

  private:
    void OnPoolCreate(GameObjectPool* pool);
    void OnPoolRelease();
    engine::ParticleSystem* Effect();

    engine::ParticleSystem* m_effect = nullptr;
};

}  // namespace game
