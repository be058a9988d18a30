// The attention animations: the breathing video button, the blinker (every blinkInterval + 1
// frames; shown at once when switched off), and the periodic squash that springs back on real
// time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "engine/scene/world_facilities.h"
#include "engine/tween/tweener.h"
#include "game/world/object_random_shake.h"
#include "game/world/rv_button_anim.h"
#include "game/world/simple_blinker.h"

namespace game {
namespace {

constexpr double kFrame = 1.0 / 60.0;

TEST(RVButtonAnim, BreathesBetweenItsWidthsAndHeightsInOppositePhase) {
    engine::World world{5};
    world.MakeCurrent();
    engine::Node* button = world.CreateNode("VideoButton");
    button->AddComponent<RVButtonAnim>();
    // The start values lie outside the expected range on purpose, so the first frame replaces all
    // four.
    float minX = 10, maxX = 0, minY = 10, maxY = 0;
    for (int i = 0; i < 200; ++i) {
        world.Step(kFrame);
        const engine::Vec3 s = button->localScale();
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y);
        maxY = std::max(maxY, s.y);
        // Width swings by 0.025 around 1.1 and height by 0.05 the other way. At the widest, 1.125,
        // twice the offset is 0.05, so the height must be 1.05.
        EXPECT_NEAR((s.x - 1.1f) * 2.f, -(s.y - 1.1f), 1e-5f) << "opposite phase, half the swing";
        EXPECT_FLOAT_EQ(s.z, 1.f);
    }
    EXPECT_NEAR(minX, 1.075f, 1e-3f);
    EXPECT_NEAR(maxX, 1.125f, 1e-3f);
    EXPECT_NEAR(minY, 1.05f, 1e-3f);
    EXPECT_NEAR(maxY, 1.15f, 1e-3f);
}

class Blinker : public ::testing::Test {
  protected:
    // The renderers are created before the blinker, which is given no list of them and has to find
    // them below its node. One frame runs with the blinker still off.
    Blinker() {
        world.MakeCurrent();
        engine::Node* root = world.CreateNode("Marker");
        for (int i = 0; i < 2; ++i) {
            renderers.push_back(world.CreateNode("Part", root)->AddComponent<engine::MeshRenderer>());
        }
        blinker = root->AddComponent<SimpleBlinker>();
        world.Step(kFrame);
    }
    bool Shown() const { return renderers[0]->enabled() && renderers[1]->enabled(); }
    // Not the opposite of Shown: when the two renderers disagree both are false, which is how the
    // flip test notices a partial flip.
    bool Hidden() const { return !renderers[0]->enabled() && !renderers[1]->enabled(); }

    engine::World world{5};
    std::vector<engine::MeshRenderer*> renderers;
    SimpleBlinker* blinker = nullptr;
};

TEST_F(Blinker, FlipsEveryFourFramesWhileActive) {
    blinker->EnableBlinker();
    std::vector<bool> shown;
    for (int i = 0; i < 12; ++i) {
        world.Step(kFrame);
        shown.push_back(Shown());
        EXPECT_TRUE(Shown() || Hidden()) << "all renderers flip together";
    }
    // The flips fall on frames 4, 8 and 12 after enabling: three frames shown, four hidden, four
    // shown, then hidden again.
    const std::vector<bool> expected = {true,  true, true, false, false, false,
                                        false, true, true, true,  true,  false};
    EXPECT_EQ(shown, expected);
}

TEST_F(Blinker, SwitchedOffWhileHiddenShowsAtOnceAndGoesOnFromItsPhase) {
    blinker->EnableBlinker();
    for (int i = 0; i < 4; ++i) {
        world.Step(kFrame);
    }
    ASSERT_TRUE(Hidden());
    // Switching off makes the renderers visible but leaves the remembered phase at hidden. After
    // enabling again, the flip on frame 4 therefore changes nothing to be seen, and the one on
    // frame 8 hides them.
    blinker->DisableBlinker();
    EXPECT_TRUE(Shown());
    for (int i = 0; i < 10; ++i) {
        world.Step(kFrame);
    }
    EXPECT_TRUE(Shown()) << "no blinking while off";
    blinker->EnableBlinker();
    for (int i = 0; i < 4; ++i) {
        world.Step(kFrame);
    }
    // The remembered phase was "hidden": the next flip shows them (they already are).
    EXPECT_TRUE(Shown());
    for (int i = 0; i < 4; ++i) {
        world.Step(kFrame);
    }
    EXPECT_TRUE(Hidden());
}

TEST(ObjectRandomShake, SquashesEveryPeriodAndSpringsBackOnRealTime) {
    engine::World world{5};
    world.MakeCurrent();
    engine::WorldFacilities facilities(world);
    engine::Node* object = world.CreateNode("Badge");
    auto* shake = object->AddComponent<ObjectRandomShake>();
    shake->isShakeEnabled = true;
    shake->repeatTimeOut = 60;
    world.time().SetTimeScale(0.f);  // the spring runs on real time: a paused game does not stop it
    bool squashed = false;
    // With the game's time stopped, a timeout of 60 still has to give a squash within 62 steps, so
    // the period is counted in frames. The loop ends on the first squashed frame, from which the
    // checks below count.
    for (int i = 0; i < 62 && !squashed; ++i) {
        world.Step(kFrame);
        squashed = object->localScale().x < 0.95f;
    }
    ASSERT_TRUE(squashed);
    // After 20 frames, a third of a second, the object is still on its way back; after 40 it has
    // arrived. Both checks come before the next squash is due.
    for (int i = 0; i < 20; ++i) {
        world.Step(kFrame);
    }
    EXPECT_LT(object->localScale().x, 1.f) << "still springing back";
    for (int i = 0; i < 20; ++i) {
        world.Step(kFrame);
    }
    EXPECT_NEAR(object->localScale().x, 1.f, 1e-3f);
    EXPECT_NEAR(object->localScale().y, 1.f, 1e-3f);
    shake->DisableShake();
    // About 40 frames have passed since the squash, so the next would come some 20 frames into
    // this loop; 30 frames are enough to notice it.
    for (int i = 0; i < 30; ++i) {
        world.Step(kFrame);
        EXPECT_NEAR(object->localScale().x, 1.f, 1e-3f) << "no squash once disabled";
    }
}

}  // namespace
}  // namespace game
