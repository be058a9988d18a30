/*
 * Moves its own node under a fresh press and replays the particle system that Awake found on that
 * node.
 */
#include "game/world/touch_particle_effect.h"

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/particles/particle_system.h"
#include "engine/render/camera.h"
#include "engine/scene/fields.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace game {

void TouchParticleEffect::Awake() {
    m_particles = node().GetComponent<engine::ParticleSystem>();
    // A missing system is only reported here; Update tests the pointer again and does nothing.
    if (m_particles == nullptr) {
        engine::log::Warn("TouchParticleEffect: no particle system on {}; touches show no burst",
                          node().PathName());
    }
}

void TouchParticleEffect::Reflect(engine::FieldVisitor& v) {
    v.Ref("mainCam", mainCam);
}

void TouchParticleEffect::Update() {
    engine::Input& input = world().input();
    if (!input.GetMouseButtonDown(0) || mainCam == nullptr || m_particles == nullptr) {
        return;
    }
    const engine::Vec2 pointer = input.mousePosition();
    // The node moves before Play, so the burst starts at the new point.
    node().SetPosition(mainCam->ScreenToWorldPoint(engine::Vec3(pointer.x, pointer.y, kDepth)));
    m_particles->Play();
}

}  // namespace game
