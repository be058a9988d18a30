/*
 * Runs particle effects on a fixed pool whose first m_count slots are the live particles. Play
 * seeds the generator, resets the cycle and fires the burst; Simulate, called from Update, then
 * ages and moves the live ones before it emits new ones. Two flags hold the state: emitting means
 * the cycle is still producing, while playing lasts until the final particle has died. Play, Stop
 * and Clear can act on a whole subtree, each system in it keeping its own state.
 */
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/scene/world.h"

namespace engine {

namespace {

// Every particle system on `n` and below it, inactive ones included (stopping or clearing a pooled
// effect reaches them all), without building a list.
template <typename F>
void VisitSystems(Node& n, F& f) {
    for (std::size_t i = 0; i < n.componentCount(); ++i) {
        Component* c = n.GetComponentAt(i);
        if (!c->isDestroyed()) {
            if (auto* p = dynamic_cast<ParticleSystem*>(c)) {
                f(*p);
            }
        }
    }
    for (std::size_t i = 0; i < n.childCount(); ++i) {
        VisitSystems(*n.GetChild(i), f);
    }
}

// Looks strictly below `n`, since the caller has already tested its own system, and stops at the
// first system that satisfies `f`.
template <typename F>
bool AnySystemBelow(const Node& n, F& f) {
    for (std::size_t i = 0; i < n.childCount(); ++i) {
        const Node& child = *n.GetChild(i);
        for (std::size_t k = 0; k < child.componentCount(); ++k) {
            const Component* c = child.GetComponentAt(k);
            if (!c->isDestroyed()) {
                if (const auto* p = dynamic_cast<const ParticleSystem*>(c); p != nullptr && f(*p)) {
                    return true;
                }
            }
        }
        if (AnySystemBelow(child, f)) {
            return true;
        }
    }
    return false;
}

}  // namespace

template <typename F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    VisitSystems(node(), f);
}

// Follows maxParticles when it has changed since the last call: shrinking the pool from 100 to 40
// also cuts the live count to 40, and a negative maximum gives an empty pool. The generator made
// here lets Emit work before any Play has seeded it.
void ParticleSystem::EnsurePool() {
    const auto capacity = static_cast<std::size_t>(std::max(0, maxParticles));
    if (m_particles.size() != capacity) {
        m_particles.resize(capacity);
        m_count = std::min(m_count, static_cast<int>(capacity));
    }
    if (!m_random) {
        m_random = std::make_unique<Random>(1);
    }
}

void ParticleSystem::Awake() {
    EnsurePool();
}

void ParticleSystem::OnEnable() {
    // Starts this system alone; those below the node go by their own playOnAwake.
    if (playOnAwake) {
        Play(false);
    }
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
        // A system that is still emitting is left as it is, so a repeated Play neither restarts
        // the cycle nor draws a seed. One that was stopped but has particles left does restart,
        // and keeps them.
        if (p.m_playing && p.m_emitting) {
            return;
        }
        p.EnsurePool();
        // Takes one number from the world's generator per system started. This has to come before
        // the burst, which already draws from the effect's own generator.
        p.m_random->Seed(static_cast<std::uint64_t>(p.world().random().Range(0, 0x7fffffff)));
        p.m_playing = true;
        p.m_emitting = true;
        p.m_time = 0.f;
        p.m_emitCarry = 0.f;
        p.Emit(p.burstCount);
    });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    ForSelfAndChildren(withChildren, [clear](ParticleSystem& p) {
        p.m_emitting = false;
        p.m_time = 0.f;
        p.m_emitCarry = 0.f;
        if (clear) {
            p.m_count = 0;
        }
        // With particles left the system still counts as playing; Simulate ends that once the last
        // one dies.
        p.m_playing = p.m_count > 0;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
        p.m_count = 0;
        if (!p.m_emitting) {
            p.m_playing = false;
        }
    });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (isEmitting() || m_count > 0) {
        return true;
    }
    // Asks each system about itself only, because AnySystemBelow already does the descending.
    auto alive = [](const ParticleSystem& p) { return p.IsAlive(false); };
    return withChildren && AnySystemBelow(node(), alive);
}

void ParticleSystem::Emit(int count) {
    EnsurePool();
    for (int i = 0; i < count && m_count < static_cast<int>(m_particles.size()); ++i) {
        EmitOne();
    }
}

void ParticleSystem::EmitOne() {
    Random& rnd = *m_random;
    const Quat q = node().rotation();
    // A direction in the cone around +y: cos of the polar angle uniform between cos(angle) and 1.
    const float angle = glm::radians(std::clamp(shapeAngle, 0.f, 180.f));
    // Equal steps in the cosine cover equal areas of a sphere, so directions spread evenly instead
    // of crowding around the axis. An angle of 0 gives straight up, 180 gives a range of -1 to 1,
    // the full sphere.
    const float cosPolar = rnd.Range(std::cos(angle), 1.f);
    const float sinPolar = std::sqrt(std::max(0.f, 1.f - cosPolar * cosPolar));
    const float azimuth = rnd.Range(0.f, glm::two_pi<float>());
    const Vec3 local(sinPolar * std::cos(azimuth), cosPolar, sinPolar * std::sin(azimuth));
    Vec3 offset{0.f};
    if (shapeRadius > 0.f) {
        offset = rnd.InsideUnitSphere() * shapeRadius;
    }
    // Claims the slot after the last live particle; the caller must have checked that one is free,
    // as Emit does.
    Particle& p = m_particles[static_cast<std::size_t>(m_count++)];
    p.position = node().position() + q * offset;
    p.velocity = q * local * startSpeed;
    p.age = 0.f;
    p.lifetime = std::max(1e-4f, startLifetime);
    p.size = startSize;
    p.color = startColor;
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0.f) {
        return;
    }
    // Age and move what is alive; the dead go to the end of the pool.
    for (int i = 0; i < m_count;) {
        Particle& p = m_particles[static_cast<std::size_t>(i)];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Fills the gap with the last live particle and stays on the same index, so the moved
            // one is aged in this pass too. With 5 alive and slot 1 dying, particle 4 moves to
            // slot 1 and the count becomes 4. The order of particles is therefore not kept.
            p = m_particles[static_cast<std::size_t>(m_count - 1)];
            --m_count;
            continue;
        }
        // Velocity changes first, so the move below already uses this step's fall.
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (m_playing && m_emitting) {
        // The floor keeps the loop below finite: with a looping cycle of length 0 each step would
        // be 0 and `remaining` would never shrink.
        const float cycle = std::max(1e-3f, duration);
        float remaining = dt;
        while (remaining > 0.f && m_emitting) {
            // Cuts the frame at cycle ends. With a looping cycle of 1 s, m_time at 0.9 and dt 0.3,
            // it runs 0.1, fires the burst, then runs 0.2 of the next cycle.
            const float step = std::min(remaining, cycle - m_time);
            m_emitCarry += emissionRate * step;
            // The fraction is carried over so that low rates still emit: at 10 per second and
            // 0.016 s frames the carry grows by 0.16, reaches 1.12 on the seventh frame, emits one
            // and keeps 0.12.
            const int n = static_cast<int>(m_emitCarry);
            m_emitCarry -= static_cast<float>(n);
            Emit(n);
            m_time += step;
            remaining -= step;
            // The small margin ends a cycle whose summed time rounds to just short of its length.
            if (m_time >= cycle - 1e-6f) {
                if (loop) {
                    m_time = 0.f;
                    Emit(burstCount);
                } else {
                    m_time = cycle;
                    m_emitting = false;
                }
            }
        }
    }
    if (m_playing && !m_emitting && m_count == 0) {
        m_playing = false;
    }
}

void ParticleSystem::Update() {
    Simulate(useUnscaledTime ? time().unscaledDeltaTime() : time().deltaTime());
}

// Visits the settings only; live particles, cycle time and the emission carry are left out.
void ParticleSystem::Reflect(FieldVisitor& v) {
    v.Field("duration", duration);
    v.Field("loop", loop);
    v.Field("playOnAwake", playOnAwake);
    v.Field("startLifetime", startLifetime);
    v.Field("startSpeed", startSpeed);
    v.Field("startSize", startSize);
    v.Field("startColor", startColor);
    v.Field("gravity", gravity);
    v.Field("emissionRate", emissionRate);
    v.Field("burstCount", burstCount);
    v.Field("maxParticles", maxParticles);
    v.Field("shapeAngle", shapeAngle);
    v.Field("shapeRadius", shapeRadius);
    v.Field("useUnscaledTime", useUnscaledTime);
    v.Field("material", material);
    v.Field("renderEnabled", renderEnabled);
}

}  // namespace engine
