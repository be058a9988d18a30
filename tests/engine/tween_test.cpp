// Tweens: easing curves, local and world moves, scale, replacement, game and real time, completion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "engine/support/log_capture.h"

#include "engine/scene/world.h"
#include "engine/tween/tween.h"

namespace {

using engine::Ease;
using engine::Node;
using engine::Space;
using engine::TimeMode;
using engine::Tween;
using engine::Vec3;

// Fixture for the tests that need a running tweener. They start tweens through the static Tween
// functions, which take no tweener, step the world by whole frames, and read the result back from
// the nodes.
class Tweens : public ::testing::Test {
  protected:
    // Frames of 1/16 s: the sums stay exact.
    static constexpr double kFrame = 0.0625;
    // One second is exactly 16 steps, so a tween of 0.5 s ends on its 8th frame and one of 0.125 s
    // on its 2nd, with no rounding to shift the end by a frame.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step(kFrame);
        }
    }
    // Declared before the tweener, which is built from it: members are constructed in this order
    // and destroyed in reverse, so the world outlives the tweener.
    engine::World world{5};
    engine::Tweener tweener{world};
};

// The bare formula, without an exact end: at t = 0.3 it gives 1 - 2^-3 = 0.875, but at t = 1 only
// 1 - 2^-10, about 0.99902. Tests therefore use it for points before the end.
float ExpoOut(float t) {
    return 1.f - std::pow(2.f, -10.f * t);
}

TEST_F(Tweens, DefaultEasingFollowsTheExponentialOutCurveAndLandsOnTheTarget) {
    Node* n = world.CreateNode("n");
    n->SetPosition({1, 2, 3});
    int completions = 0;
    Tween::MoveTo(*n, {9, 2, -5}, 1.f).OnComplete([&completions] { ++completions; });
    // Stops at frame 15 of 16. On the last frame the bare formula would put x near 8.992, while
    // the tween must land on 9, so that frame is checked separately with exact equality.
    for (int frame = 1; frame < 16; ++frame) {
        Frames(1);
        const float k = ExpoOut(static_cast<float>(frame) / 16.f);
        EXPECT_NEAR(n->position().x, 1.f + 8.f * k, 1e-4f) << "frame " << frame;
        EXPECT_NEAR(n->position().z, 3.f - 8.f * k, 1e-4f) << "frame " << frame;
        EXPECT_FLOAT_EQ(n->position().y, 2.f);
    }
    EXPECT_EQ(completions, 0);
    Frames(1);
    EXPECT_EQ(n->position(), Vec3(9, 2, -5)) << "exactly on the target at the end";
    EXPECT_EQ(completions, 1);
    // Frames past the end show that the callback does not run again and that the finished tween no
    // longer counts as active.
    Frames(3);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweener.activeCount(), 0u);
}

TEST_F(Tweens, CurvesStartAtZeroEndAtOneAndSpringOvershoots) {
    for (Ease e : {Ease::OutExpo, Ease::Spring, Ease::Linear}) {
        EXPECT_FLOAT_EQ(engine::EaseValue(e, 0.f), 0.f);
        // The tolerance is just wide enough for the exponential curve, whose formula falls 2^-10,
        // about 0.00098, short of 1.
        EXPECT_NEAR(engine::EaseValue(e, 1.f), 1.f, 1e-3f);
    }
    EXPECT_FLOAT_EQ(engine::EaseValue(Ease::Linear, 0.3f), 0.3f);
    EXPECT_NEAR(engine::EaseValue(Ease::OutExpo, 0.3f), ExpoOut(0.3f), 1e-6f);
    float peak = 0.f;
    for (int i = 0; i <= 100; ++i) {
        peak = std::max(peak, engine::EaseValue(Ease::Spring, static_cast<float>(i) / 100.f));
    }
    EXPECT_GT(peak, 1.1f) << "a spring swings past the target";
    EXPECT_LT(peak, 1.5f);
    Ease parsed = Ease::Linear;
    EXPECT_TRUE(engine::ParseEase("easeOutExpo", parsed));
    EXPECT_EQ(parsed, Ease::OutExpo);
    // The spelling in capitals is accepted as well, so the case of this name does not matter.
    EXPECT_TRUE(engine::ParseEase("SPRING", parsed));
    EXPECT_EQ(parsed, Ease::Spring);
    EXPECT_FALSE(engine::ParseEase("bounce", parsed));
}

TEST_F(Tweens, LocalAndWorldMovesUnderAMovedScaledParent) {
    Node* parent = world.CreateNode("parent");
    parent->SetPosition({5, 0, 0});
    parent->SetLocalScale(Vec3(2.f));
    Node* a = world.CreateNode("a", parent);
    Node* b = world.CreateNode("b", parent);
    // The parent puts a at world x 5, so half way to 9 is 7. At the end its local x is (9 - 5) / 2
    // = 2, because the parent scales by 2. For b, local x 1 becomes world 5 + 2 * 1 = 7.
    Tween::MoveTo(*a, {9, 0, 0}, 0.5f, Space::World, Ease::Linear);
    Tween::MoveLocal(*b, {1, 0, 0}, 0.5f, Ease::Linear);
    Frames(4);
    EXPECT_NEAR(a->position().x, 7.f, 1e-5f) << "half way in world space";
    EXPECT_NEAR(b->localPosition().x, 0.5f, 1e-5f) << "half way in local space";
    Frames(4);
    EXPECT_NEAR(a->position().x, 9.f, 1e-5f);
    EXPECT_NEAR(a->localPosition().x, 2.f, 1e-5f);
    EXPECT_EQ(b->localPosition(), Vec3(1, 0, 0));
    EXPECT_NEAR(b->position().x, 7.f, 1e-5f);
}

TEST_F(Tweens, ScaleToInLocalAndWorldSpace) {
    Node* parent = world.CreateNode("parent");
    parent->SetLocalScale(Vec3(2.f));
    Node* n = world.CreateNode("n", parent);
    n->SetLocalScale({0.9f, 0.9f, 1.f});
    Tween::ScaleTo(*n, {1, 1, 1}, 0.5f, Space::Local, Ease::Spring, TimeMode::Real);
    Frames(8);
    EXPECT_EQ(n->localScale(), Vec3(1, 1, 1));
    // World scale 4 under a parent of scale 2 leaves a local scale of 2. The 0.25 s take four
    // frames.
    Tween::ScaleTo(*n, {4, 4, 4}, 0.25f, Space::World, Ease::Linear);
    Frames(4);
    EXPECT_NEAR(n->lossyScale().x, 4.f, 1e-5f);
    EXPECT_NEAR(n->localScale().x, 2.f, 1e-5f);
}

TEST_F(Tweens, ANewTweenOfTheSamePropertyReplacesTheOld) {
    Node* n = world.CreateNode("n");
    std::vector<std::string> done;
    Tween::MoveTo(*n, {10, 0, 0}, 1.f, Space::World, Ease::Linear).OnComplete([&done] {
        done.push_back("first");
    });
    Tween::ScaleTo(*n, {3, 3, 3}, 1.f, Space::Local, Ease::Linear).OnComplete([&done] {
        done.push_back("scale");
    });
    // Half of the first move's second has passed, so x is 5 and the scale tween has 0.5 s left.
    Frames(8);
    EXPECT_NEAR(n->position().x, 5.f, 1e-5f);
    // Takes the place of the first move only. Its target keeps x at 5, so any further change of x
    // would betray the old tween still running. Lasting 0.5 s, it ends together with the scale
    // tween, and "first" must never be recorded.
    auto second = Tween::MoveTo(*n, {5, 4, 0}, 0.5f, Space::World, Ease::Linear).OnComplete([&done] {
        done.push_back("second");
    });
    EXPECT_EQ(tweener.activeCount(), 2u) << "the scale tween goes on";
    Frames(4);
    EXPECT_NEAR(n->position().y, 2.f, 1e-5f) << "from where the first left it";
    EXPECT_NEAR(n->position().x, 5.f, 1e-5f);
    Frames(4);
    EXPECT_EQ(n->position(), Vec3(5, 4, 0));
    EXPECT_EQ(n->localScale(), Vec3(3, 3, 3));
    EXPECT_EQ(done, (std::vector<std::string>{"scale", "second"}))
        << "both end on the same frame, in start order";
    EXPECT_FALSE(second.IsActive());
}

TEST_F(Tweens, RealTimeTweensRunWhileTheGameIsFrozen) {
    Node* game = world.CreateNode("game");
    Node* real = world.CreateNode("real");
    Node* real2 = world.CreateNode("real2");
    // With a time scale of 0 game time stands still, while the step length still counts in full
    // for tweens on real time.
    world.time().SetTimeScale(0.f);
    Tween::MoveTo(*game, {1, 0, 0}, 0.5f, Space::World, Ease::Linear);
    Tween::MoveTo(*real, {1, 0, 0}, 0.5f, Space::World, Ease::Linear, TimeMode::Real);
    // The second way to ask for real time: the tween is created on game time and switched
    // afterwards through its handle.
    Tween::MoveTo(*real2, {1, 0, 0}, 0.5f, Space::World, Ease::Linear).IgnoreTimeScale();
    Frames(4);
    EXPECT_EQ(game->position().x, 0.f);
    EXPECT_NEAR(real->position().x, 0.5f, 1e-5f);
    EXPECT_NEAR(real2->position().x, 0.5f, 1e-5f);
    Frames(4);
    EXPECT_EQ(real->position().x, 1.f);
    EXPECT_EQ(game->position().x, 0.f);
    // Eight frames are 0.5 s of real time but 0.25 s of game time, half of the frozen tween's
    // length. It resumes from its start, since nothing advanced it before.
    world.time().SetTimeScale(0.5f);
    Frames(8);
    EXPECT_NEAR(game->position().x, 0.5f, 1e-5f) << "half speed";
}

TEST_F(Tweens, ATweenStartedDuringAFrameAdvancesFromTheNextFrame) {
    Node* n = world.CreateNode("n");
    class Starter : public engine::Component {
      public:
        void Update() override {
            // Update runs again on later frames. Without the flag each run would start a new move
            // and replace the one under way, which would then never get to its end.
            if (!started) {
                started = true;
                Tween::MoveTo(node(), {1, 0, 0}, 0.25f, Space::World, Ease::Linear);
            }
        }
        bool started = false;
    };
    n->AddComponent<Starter>();
    // The tween is created inside this frame's Update and must not use up the same frame. The next
    // one moves it by 0.0625 / 0.25 = 0.25, and the three after that bring it to 1.
    Frames(1);
    EXPECT_EQ(n->position().x, 0.f);
    Frames(1);
    EXPECT_NEAR(n->position().x, 0.25f, 1e-6f);
    Frames(3);
    EXPECT_EQ(n->position().x, 1.f);
}

TEST_F(Tweens, DestroyedAndInactiveNodesEndTheirTweensSilently) {
    Node* doomed = world.CreateNode("doomed");
    Node* child = world.CreateNode("child", doomed);
    Node* pooled = world.CreateNode("pooled");
    int calls = 0;
    Tween::MoveTo(*doomed, {1, 0, 0}, 0.5f).OnComplete([&calls] { ++calls; });
    Tween::MoveTo(*child, {1, 0, 0}, 0.5f).OnComplete([&calls] { ++calls; });
    Tween::MoveTo(*pooled, {1, 0, 0}, 0.5f).OnComplete([&calls] { ++calls; });
    Frames(2);
    // The child is not named here: its tween has to end because it goes with its parent.
    world.Destroy(doomed);
    pooled->SetActive(false);
    const Vec3 pooledAt = pooled->position();
    Frames(10);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(tweener.activeCount(), 0u);
    EXPECT_EQ(pooled->position(), pooledAt) << "not moved while put away";
    // Making the node active again must not bring back the tween that ended while it was inactive.
    pooled->SetActive(true);
    Frames(10);
    EXPECT_EQ(pooled->position(), pooledAt);
}

TEST_F(Tweens, KillStopsOrCompletesTheTweensOfANode) {
    Node* a = world.CreateNode("a");
    Node* b = world.CreateNode("b");
    int calls = 0;
    Tween::MoveTo(*a, {1, 0, 0}, 1.f).OnComplete([&calls] { ++calls; });
    Tween::ScaleTo(*a, Vec3(2.f), 1.f).OnComplete([&calls] { ++calls; });
    // Adds 10 instead of 1, so the final sum tells which callbacks ran: exactly 10 means b
    // completed once and neither tween of a did.
    auto hb = Tween::MoveTo(*b, {1, 0, 0}, 1.f).OnComplete([&calls] { calls += 10; });
    Frames(2);
    EXPECT_TRUE(Tween::IsTweening(*a));
    const Vec3 aAt = a->position();
    // Ends both the move and the scale of a where they stand, without their callbacks.
    Tween::Kill(*a);
    EXPECT_FALSE(Tween::IsTweening(*a));
    Frames(2);
    EXPECT_EQ(a->position(), aAt);
    // Passing true finishes the tween instead of dropping it: the node jumps to the target and the
    // callback runs within the call.
    hb.Kill(true);
    EXPECT_EQ(b->position(), Vec3(1, 0, 0));
    EXPECT_EQ(calls, 10);
    EXPECT_FALSE(hb.IsActive());
    hb.Kill(true);  // a spent handle does nothing
    EXPECT_EQ(calls, 10);
}

TEST_F(Tweens, CompletionMayChainTheNextTweenAndRecordsAreReused) {
    Node* n = world.CreateNode("n");
    int legs = 0;
    // Declared before it is assigned because the lambda refers to the variable itself to chain the
    // next leg. It has to outlive the frames that run those callbacks.
    std::function<void()> next;
    next = [&] {
        // The first five completions start moves to x = 1 up to 5. The sixth raises legs to 6 and
        // starts nothing, so the node stays at 5.
        if (++legs < 6) {
            Tween::MoveTo(*n, {static_cast<float>(legs), 0, 0}, 0.125f, Space::World, Ease::Linear)
                .OnComplete(next);
        }
    };
    Tween::MoveTo(*n, {0, 0, 0}, 0.125f).OnComplete(next);
    Frames(40);
    EXPECT_EQ(legs, 6);
    EXPECT_EQ(n->position(), Vec3(5, 0, 0));
    // Warm the pool with five at once, then run more rounds: the pool does not grow.
    std::vector<Node*> nodes;
    for (int i = 0; i < 5; ++i) {
        nodes.push_back(world.CreateNode("m" + std::to_string(i)));
    }
    for (Node* m : nodes) {
        Tween::MoveTo(*m, {1, 1, 1}, 0.125f);
    }
    Frames(3);
    // Measured after five tweens at once have come and gone. Later rounds also run five at once,
    // so they must find enough free records.
    const std::size_t capacity = tweener.recordCapacity();
    for (int round = 0; round < 10; ++round) {
        for (Node* m : nodes) {
            Tween::MoveTo(*m, {static_cast<float>(round), 0, 0}, 0.125f);
        }
        Frames(3);
    }
    EXPECT_EQ(tweener.recordCapacity(), capacity);
    EXPECT_EQ(tweener.activeCount(), 0u);
}

TEST_F(Tweens, ReservedRoomTakesNewPeaksAndChainedMovesWithoutAllocating) {
    // Each object asks for its tween's room when it is made; later the number of moves at once
    // climbs to new peaks, and every completion starts the next leg while the tweens run (its
    // record is freed only at the frame's end): none of it may grow a list.
    constexpr int kObjects = 40;
    std::vector<Node*> nodes;
    for (int i = 0; i < kObjects; ++i) {
        nodes.push_back(world.CreateNode("p" + std::to_string(i)));
        Tween::Reserve(*nodes.back());
    }
    int legs = 0;
    // Counting starts after the nodes are created and their room is reserved, so only the tweening
    // itself is measured.
    devsupport::AllocationCounter allocations;
    // The peaks are 1, 2, 4, 8, 16 and 32; 64 would exceed the 40 objects. Every object in a peak
    // completes one counted leg, 63 in total, and the return leg has no callback.
    for (int peak = 1; peak <= kObjects; peak *= 2) {
        for (int i = 0; i < peak; ++i) {
            Node* m = nodes[static_cast<std::size_t>(i)];
            // A small callback (two pointers) fits std::function's own buffer.
            Tween::MoveTo(*m, {static_cast<float>(peak), 0, 0}, 0.125f).OnComplete([m, &legs] {
                ++legs;
                Tween::MoveTo(*m, {0, 0, 0}, 0.125f);
            });
        }
        // Two legs of two frames each fit well within eight, so no tween carries over into the
        // next peak.
        Frames(8);
    }
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_EQ(legs, 1 + 2 + 4 + 8 + 16 + 32);
    EXPECT_EQ(tweener.activeCount(), 0u);
}

// Uses a plain TEST, as the fixture would create a tweener. Without one, a move or scale takes
// effect within the call and its handle is already inactive.
TEST(TweensWithoutATweener, JumpToTheTargetWithOneLogLine) {
    testsupport::LogCapture log;
    engine::World world;
    Node* n = world.CreateNode("n");
    auto h = Tween::MoveTo(*n, {3, 0, 0}, 1.f);
    EXPECT_EQ(n->position(), Vec3(3, 0, 0));
    EXPECT_FALSE(h.IsActive());
    Tween::ScaleTo(*n, Vec3(2.f), 1.f);
    EXPECT_EQ(n->localScale(), Vec3(2.f));
    // Two tweens were asked for, but the missing tweener may be reported only once.
    EXPECT_LE(log.lines(), 1);
}

}  // namespace
