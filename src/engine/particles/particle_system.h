#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/scene/component.h"

namespace engine {

// One live particle, in world space.
struct Particle {
    Vec3 position{0.f};
    Vec3 velocity{0.f};
    float age = 0.f;
    float lifetime = 1.f;
    float size = 1.f;
    Color color{};
};

// A particle effect on a node, simulated on the CPU; a renderer draws its particles as billboards.
//
// Playing runs cycles of `duration` seconds (one, or again and again with `loop`): each cycle
// starts with `burstCount` particles and emits `emissionRate` per second over the cycle. Particles
// leave from the node's position (within `shapeRadius`), in a cone of half-angle `shapeAngle`
// degrees around the node's up axis (180: every direction), at `startSpeed`, and live
// `startLifetime` seconds in world space, falling at `gravity` units/s². At most `maxParticles`
// live at once (a fixed pool, allocated when the component wakes; emission beyond it is dropped).
//
// The random draws come from the effect's own generator, seeded from the world's Random at each
// Play, so a seeded run repeats and a playing effect takes no numbers from the game's logic.
class ParticleSystem : public Component {
  public:
    float duration = 1.f;
    bool loop = false;
    bool playOnAwake = false;  // plays when the component becomes active
    float startLifetime = 1.f;
    float startSpeed = 5.f;
    float startSize = 1.f;
    Color startColor{};
    float gravity = 0.f;
    float emissionRate = 10.f;
    int burstCount = 0;
    int maxParticles = 100;
    float shapeAngle = 25.f;
    float shapeRadius = 0.f;
    bool useUnscaledTime = false;
    // For the renderer: the particle material's name, and whether it draws the particles at all.
    std::string material;
    bool renderEnabled = true;

    // Starts playing (from the cycle's start) if not playing already. With children: the
    // particle systems below the node too.
    void Play(bool withChildren = true);
    // Stops emitting; the particles alive live out their lives (or go at once with `clear`).
    void Stop(bool withChildren = true, bool clear = false);
    // Removes every live particle; playing goes on.
    void Clear(bool withChildren = true);
    // Emits `count` particles now, playing or not.
    void Emit(int count);
    // Advances the effect by `dt` seconds (the per-frame update does this with the frame time).
    void Simulate(float dt);

    bool isPlaying() const { return m_playing; }
    bool isEmitting() const { return m_playing && m_emitting; }
    // Emitting, or with live particles (children included by default).
    bool IsAlive(bool withChildren = true) const;
    int particleCount() const { return m_count; }
    // Seconds into the current cycle.
    float playbackTime() const { return m_time; }
    std::span<const Particle> particles() const {
        return {m_particles.data(), static_cast<std::size_t>(m_count)};
    }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void Reflect(FieldVisitor& v) override;

  private:
    template <typename F>
    void ForSelfAndChildren(bool withChildren, F&& f);
    void EnsurePool();
    void EmitOne();

    std::vector<Particle> m_particles;
    int m_count = 0;
    bool m_playing = false;
    bool m_emitting = false;
    float m_time = 0.f;
    float m_emitCarry = 0.f;
    std::unique_ptr<Random> m_random;
};

}  // namespace engine
