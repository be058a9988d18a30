// Particle systems: emission over time, bursts, cycles, stopping, clearing, children and seeds.
#include <gtest/gtest.h>

#include <vector>

#include "engine/particles/particle_system.h"
#include "engine/scene/world.h"

namespace {

using engine::Node;
using engine::ParticleSystem;
using engine::Vec3;

// The tests step a world by whole frames and compare particle counts, states and positions with
// values worked out by hand. Make builds a stopped system with known settings, each test changes
// what it needs before Play, and Frames then moves time on. Most tests use the fixture's world,
// while those about seeds and random numbers create worlds of their own.
class Particles : public ::testing::Test {
  protected:
    // Frames of 1/16 s; at 16 particles a second that is one particle a frame.
    static constexpr double kFrame = 0.0625;
    // 1/16 has an exact binary form, so n frames add up to exactly n/16 s. That is what allows
    // counts to be compared with equality right at the end of a lifetime or cycle.
    void Frames(engine::World& w, int n) {
        for (int i = 0; i < n; ++i) {
            w.Step(kFrame);
        }
    }
    // Gives a system that emits one particle a frame, each living 16 frames, for a cycle of 32
    // frames. It does not play until told to.
    ParticleSystem* Make(engine::World& w, const char* name = "fx", Node* parent = nullptr) {
        Node* n = w.CreateNode(name, parent);
        auto* ps = n->AddComponent<ParticleSystem>();
        ps->emissionRate = 16.f;
        ps->startLifetime = 1.f;
        ps->duration = 2.f;
        return ps;
    }
    engine::World world{11};
};

TEST_F(Particles, CountsRiseWithEmissionAndLevelOffAtTheLifetime) {
    ParticleSystem* ps = Make(world);
    ps->loop = true;
    EXPECT_FALSE(ps->isPlaying());
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    std::vector<int> counts;
    for (int i = 0; i < 24; ++i) {
        Frames(world, 1);
        counts.push_back(ps->particleCount());
    }
    // One more each frame until the first reaches its 1 s lifetime after 16 frames; then as many
    // leave as come.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(counts[static_cast<std::size_t>(i)], i + 1) << "frame " << i + 1;
    }
    for (int i = 16; i < 24; ++i) {
        EXPECT_EQ(counts[static_cast<std::size_t>(i)], 16) << "frame " << i + 1;
    }
}

TEST_F(Particles, ABurstOpensEveryCycleAndAOneShotEffectDiesOut) {
    ParticleSystem* ps = Make(world);
    ps->emissionRate = 0.f;
    ps->burstCount = 5;
    ps->startLifetime = 0.5f;
    ps->duration = 1.f;
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 5) << "the burst comes at once";
    // 8 frames are 0.5 s, the whole lifetime of the burst, but only half of the 1 s cycle.
    Frames(world, 8);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isPlaying()) << "still in its cycle";
    EXPECT_TRUE(ps->IsAlive());
    Frames(world, 8);
    EXPECT_FALSE(ps->isPlaying()) << "one cycle, no loop, nothing left";
    EXPECT_FALSE(ps->IsAlive());

    ps->loop = true;
    ps->Play();
    // 16 frames are one full cycle. The first burst died halfway through, so the five counted here
    // belong to the second.
    Frames(world, 16);  // the second cycle starts with another burst
    EXPECT_EQ(ps->particleCount(), 5);
    EXPECT_TRUE(ps->isPlaying());
}

TEST_F(Particles, EmissionEndsWithTheCycleAndParticlesLiveOut) {
    ParticleSystem* ps = Make(world);
    ps->duration = 1.f;
    ps->Play();
    // The cycle ends after 16 frames, when the first particle is just about to expire. From then
    // on one leaves each frame: 8 remain after 8 more frames and none after 16.
    Frames(world, 16);
    EXPECT_EQ(ps->particleCount(), 16);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->IsAlive());
    Frames(world, 8);
    EXPECT_EQ(ps->particleCount(), 8);
    Frames(world, 8);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(Particles, StopClearAndThePoolLimit) {
    ParticleSystem* ps = Make(world);
    ps->loop = true;
    // Filled after 8 frames; the other 4 of the 12 frames add nothing.
    ps->maxParticles = 8;
    ps->Play();
    Frames(world, 12);
    EXPECT_EQ(ps->particleCount(), 8) << "never more than the pool holds";
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying()) << "its particles live out";
    // This is frame 20 since Play. A particle born in frame k is gone by frame k + 16, so those of
    // frames 1 to 4 have left and those of frames 5 to 8 remain.
    Frames(world, 8);
    EXPECT_EQ(ps->particleCount(), 4) << "none emitted; the four oldest reached their second";
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
    ps->Play();
    Frames(world, 2);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isEmitting()) << "clearing does not stop it";
    Frames(world, 1);
    EXPECT_EQ(ps->particleCount(), 1);
    // With the second argument true the particles are removed as well, so the system stops playing
    // at once and does not wait for them to live out.
    ps->Stop(true, true);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(Particles, ChildrenPlayStopAndCountAsAlive) {
    ParticleSystem* parent = Make(world, "parent");
    ParticleSystem* child = Make(world, "child", &parent->node());
    // The parent has no particles of its own, so whatever keeps it alive below must come from the
    // child.
    parent->emissionRate = 0.f;
    child->startLifetime = 3.f;
    parent->Play();
    EXPECT_TRUE(child->isPlaying());
    Frames(world, 4);
    EXPECT_EQ(child->particleCount(), 4);
    parent->Stop();
    EXPECT_FALSE(child->isEmitting());
    // False asks about this system alone; the default also counts its children.
    EXPECT_FALSE(parent->IsAlive(false));
    EXPECT_TRUE(parent->IsAlive()) << "the child's particles still live";
    parent->Clear();
    EXPECT_FALSE(parent->IsAlive());
    parent->Play(false);
    EXPECT_FALSE(child->isPlaying()) << "without children";
}

TEST_F(Particles, GameTimeFreezesThemUnlessTheyRunOnRealTime) {
    ParticleSystem* game = Make(world, "game");
    ParticleSystem* real = Make(world, "real");
    real->useUnscaledTime = true;
    game->Play();
    real->Play();
    // Set after both have started: the two systems see the same four frames, but only the one on
    // unscaled time advances.
    world.time().SetTimeScale(0.f);
    Frames(world, 4);
    EXPECT_EQ(game->particleCount(), 0);
    EXPECT_EQ(real->particleCount(), 4);
}

TEST_F(Particles, MotionFollowsSpeedDirectionAndGravity) {
    ParticleSystem* ps = Make(world);
    ps->node().SetPosition({1, 2, 3});
    ps->node().SetLocalEulerAngles({0, 0, -90});  // its up axis points along +x
    ps->emissionRate = 0.f;
    ps->burstCount = 1;
    // No spread, so the particle leaves exactly along the node's up axis and its path can be
    // calculated.
    ps->shapeAngle = 0.f;
    ps->startSpeed = 4.f;
    ps->gravity = 10.f;
    ps->startLifetime = 5.f;
    ps->Play();
    ASSERT_EQ(ps->particleCount(), 1);
    EXPECT_NEAR(ps->particles()[0].position.x, 1.f, 1e-5f);
    // Each frame adds gravity to the velocity first and then moves by the new velocity. After 8
    // frames the fall is 10 x 0.0625 x 0.0625 x 36 = 1.40625, not the 1.25 of the continuous
    // formula.
    Frames(world, 8);
    const engine::Particle& p = ps->particles()[0];
    EXPECT_NEAR(p.velocity.x, 4.f, 1e-4f);
    EXPECT_NEAR(p.velocity.y, -5.f, 1e-4f) << "10 units/s² for half a second";
    EXPECT_NEAR(p.position.x, 1.f + 4.f * 0.5f, 1e-4f);
    // Falling by the steps' sums: 10 x dt² x (1 + 2 + ... + 8).
    EXPECT_NEAR(p.position.y, 2.f - 10.f * 0.0625f * 0.0625f * 36.f, 1e-4f);
    EXPECT_NEAR(p.position.z, 3.f, 1e-4f);
}

TEST_F(Particles, TheSameSeedRepeatsAndAnotherDiffers) {
    // The world lives only for the length of the call, so the positions are copied out and
    // returned by value.
    const auto run = [this](std::uint64_t seed) {
        engine::World w(seed);
        ParticleSystem* ps = Make(w);
        // A wide angle and a radius make start points and directions depend on random numbers;
        // without them different seeds could give equal results.
        ps->shapeAngle = 180.f;
        ps->shapeRadius = 0.5f;
        ps->loop = true;
        ps->Play();
        Frames(w, 10);
        std::vector<Vec3> where;
        for (const engine::Particle& p : ps->particles()) {
            where.push_back(p.position);
        }
        return where;
    };
    const auto a = run(42);
    const auto b = run(42);
    const auto c = run(43);
    ASSERT_EQ(a.size(), 10u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    world.MakeCurrent();
}

TEST_F(Particles, PlayingTakesOneNumberFromTheGameRandomWhateverItEmits) {
    engine::World quiet(7);
    engine::World busy(7);
    for (engine::World* w : {&quiet, &busy}) {
        ParticleSystem* ps = Make(*w);
        // Over 5 frames, 0.3125 s, a rate of 500 comes to about 156 particles, while a rate of 1
        // does not reach a whole one.
        ps->emissionRate = w == &busy ? 500.f : 1.f;
        // Well above 156, so the limit does not cut the busy system short.
        ps->maxParticles = 1000;
        ps->Play();
        Frames(*w, 5);
    }
    // Both worlds began with the same seed, so equal next numbers mean that both systems drew
    // equally often from the world's generator.
    EXPECT_EQ(quiet.random().Range(0, 1000000), busy.random().Range(0, 1000000));
    world.MakeCurrent();
}

}  // namespace
