#pragma once

#include "engine/scene/component.h"

namespace engine {
class Camera;
class ParticleSystem;
}  // namespace engine

namespace game {

// A small burst where the screen is touched: on the frame the pointer goes down the effect moves
// to the touched point (40 units in front of `mainCam`) and plays its particles.
class TouchParticleEffect : public engine::Component {
  public:
    // Distance in front of the camera at which the burst appears.
    static constexpr float kDepth = 40.f;

    engine::Camera* mainCam = nullptr;

    void Awake() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;

  private:
    engine::ParticleSystem* m_particles = nullptr;
};

}  // namespace game
