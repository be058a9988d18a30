// Process lines: production at the factory's interval, the conveyor queue limit shared by two
// lines, the expedite and rapid-fill timers, the tap boost and its cool-down, the build effect and
// the machine part animations.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/support/log_capture.h"

#include "engine/particles/particle_system.h"
#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_image.h"
#include "game/factory/process_fill_ui.h"
#include "game/factory/process_line_candy.h"
#include "game/support/line_test_world.h"
#include "game/world/touch_script.h"

namespace {

using game::ProcessLine;
using game::TouchScript;
using linetest::LineWorld;

// Frames (counted from 1) in which `line`'s factory made a package, over `frames` frames.
std::vector<int> ProductionFrames(LineWorld& w, int frames) {
    std::vector<int> made;
    // The count is read first, so packages made before the call are not reported and frame numbers
    // run from the call, not from the start of the world. The counter is compared once a frame, so
    // two packages made in one frame would appear as a single entry.
    std::int64_t before = w.factory->counters.packagesMade;
    for (int f = 1; f <= frames; ++f) {
        w.Frames(1);
        if (w.factory->counters.packagesMade != before) {
            made.push_back(f);
            before = w.factory->counters.packagesMade;
        }
    }
    return made;
}

TEST(ProcessLineProduction, MakesOnePackageEveryIntervalOntoItsConveyor) {
    LineWorld w;
    w.factory->currProductInterval = 0.52f;  // 31 frames leave 0.003 s, the 32nd runs out
    auto* conveyor = w.AddConveyor();
    ProcessLine* line = w.AddLine(conveyor);
    EXPECT_FLOAT_EQ(line->currProductTimer, 0.52f);

    // Each package restarts the timer at the full interval and drops the overrun of the last
    // frame, so the frames are multiples of 32. If the overrun were carried over, packages would
    // come after 31.2, 62.4 and 93.6 frames, that is in frames 32, 63 and 94.
    EXPECT_EQ(ProductionFrames(w, 100), (std::vector<int>{32, 64, 96}));
    ASSERT_EQ(conveyor->allPackageList.size(), 3u);
    // Comparing the vectors checks the order too: the factory's list and the belt's list hold the
    // same packages, oldest first.
    EXPECT_EQ(w.factory->activePackages, conveyor->allPackageList);
    for (game::Package* p : conveyor->allPackageList) {
        EXPECT_TRUE(p->isActive);
        EXPECT_EQ(p->thisConveyor, conveyor);
    }
    // The default world has a pool of 16 packages, and the three on the belt are the ones taken
    // from it.
    EXPECT_EQ(w.pool->freeCount(), 16u - 3u);
}

TEST(ProcessLineProduction, AnUnbuiltLineIsHiddenAndMakesNothing) {
    LineWorld w;
    auto* conveyor = w.AddConveyor();
    ProcessLine* line = w.AddLine(conveyor, "candy", 7.f, /*build=*/false);
    ASSERT_NE(line->renderObj, nullptr);
    EXPECT_EQ(line->renderObj->name(), "Model");
    EXPECT_FALSE(line->renderObj->activeSelf());
    ASSERT_NE(line->thisCollider, nullptr);
    EXPECT_FALSE(line->thisCollider->enabled());
    // Five seconds is several default intervals, so a line that ran its timer while locked would
    // have produced by now.
    w.runner.RunFor(5.0);
    EXPECT_EQ(w.factory->counters.packagesMade, 0);

    // InitLine(false) builds the line on the spot: it is unlocked, shown and tappable before the
    // next frame. InitLine(true), used by the build effect test below, unlocks only after the drop
    // and the bursts.
    line->InitLine(false);
    EXPECT_TRUE(line->isUnlocked);
    EXPECT_TRUE(line->renderObj->activeSelf());
    EXPECT_TRUE(line->thisCollider->enabled());
    EXPECT_EQ(line->boostMultiplier, 1);
    // Exactly one package after 1.1 s means the default interval ran out once but not twice. The
    // time spent locked does not count towards it.
    w.runner.RunFor(1.1);
    EXPECT_EQ(w.factory->counters.packagesMade, 1);
}

// Lines feeding one belt stop when the belt holds their own limit, counting the packages of both.
struct QueueCase {
    // Each line compares the whole belt with its own limit, so the larger limit decides the final
    // count. With limits 3 and 7, one line stops once three packages lie there and the other
    // carries on to 7. With 5 and 5 the result is 5, not 10, because the count is shared.
    int limitA;
    std::optional<int> limitB;
    std::size_t expected;
};

class ProcessLineQueue : public ::testing::TestWithParam<QueueCase> {};

TEST_P(ProcessLineQueue, StopsAtTheLimitOfPackagesOnTheBelt) {
    const QueueCase c = GetParam();
    LineWorld w(20);
    w.factory->currProductInterval = 0.2f;
    auto* conveyor = w.AddConveyor();
    ProcessLine* a = w.AddLine(conveyor, "candy", 7.f);
    a->conveyorQueueLimit = c.limitA;
    if (c.limitB) {
        ProcessLine* b = w.AddLine(conveyor, "cheese", 13.f);
        b->conveyorQueueLimit = *c.limitB;
    }
    // At 0.2 s an interval one line could make close to a hundred packages in 20 s, so the limit
    // is what stops production in each case, not the time. Nothing takes packages off the belt
    // here.
    w.runner.RunFor(20.0);
    EXPECT_EQ(conveyor->allPackageList.size(), c.expected);
    // The number made matches the number on the belt, so a blocked line does not make a package
    // and then discard it.
    EXPECT_EQ(w.factory->counters.packagesMade, static_cast<std::int64_t>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Limits, ProcessLineQueue,
                         ::testing::Values(QueueCase{5, std::nullopt, 5}, QueueCase{5, 5, 5},
                                           QueueCase{3, 7, 7}, QueueCase{7, 3, 7}, QueueCase{2, 2, 2}),
                         [](const ::testing::TestParamInfo<QueueCase>& param) {
                             const QueueCase& c = param.param;
                             // Test names may hold only letters, digits and underscores and must
                             // differ within the suite. The limits give names such as A3B7, and a
                             // case with no second line becomes A5Alone.
                             return "A" + std::to_string(c.limitA) +
                                    (c.limitB ? "B" + std::to_string(*c.limitB) : std::string("Alone"));
                         });

TEST(ProcessLineProduction, AFullBeltMakesInTheFirstFrameAPackageIsTaken) {
    LineWorld w;
    w.factory->currProductInterval = 0.2f;
    w.factory->currPackageSpeed = 8.f;
    auto* conveyor = w.AddConveyor();
    ProcessLine* line = w.AddLine(conveyor);
    line->conveyorQueueLimit = 3;
    w.runner.RunFor(10.0);
    ASSERT_EQ(conveyor->packageList.size(), 3u);
    // A blocked line does not hold its timer at zero or restart it. The timer stays run out, which
    // is why the line can produce in the very frame that room appears.
    EXPECT_LT(line->currProductTimer, 0.f);  // run out, waiting for room

    // The pick-up is played by hand with no frame in between, so the single frame run below is the
    // first in which the line can see room. By then the belt's list of all packages must already
    // be down to two, or the line would still count three and stay blocked.
    game::Package* taken = conveyor->PickUpPackage(nullptr);
    ASSERT_NE(taken, nullptr);
    conveyor->isPackageReady = false;
    conveyor->UpdatePackagePos();
    EXPECT_EQ(conveyor->allPackageList.size(), 2u);
    w.Frames(1);
    EXPECT_EQ(conveyor->allPackageList.size(), 3u);
    EXPECT_EQ(w.factory->counters.packagesMade, 4);
    // The wait below zero is dropped: a full interval starts again.
    EXPECT_FLOAT_EQ(line->currProductTimer, 0.2f);
}

// The interval is chosen when the timer is set, after a package, so switching the mode on does not
// touch the wait already running. Anyone who makes the timer react at once will change the first
// frame expected here.
TEST(ProcessLineProduction, ExpeditedProductionShortensTheNextIntervalNotTheRunningOne) {
    LineWorld w;
    w.factory->currProductInterval = 0.52f;
    w.manager->expProductionProductInterval = 0.26f;  // 16 frames
    auto* conveyor = w.AddConveyor();
    w.AddLine(conveyor);
    w.Frames(10);
    w.factory->isExpeditProductionActive = true;
    const std::vector<int> made = ProductionFrames(w, 80);
    // The flag goes up 10 frames into a 32 frame wait, so the first package still comes 22 frames
    // later. After that the 0.26 s interval applies: 15 frames leave 0.01 s and the 16th runs out,
    // giving 38, 54 and 70. The next would be frame 86, beyond the 80 watched.
    EXPECT_EQ(made, (std::vector<int>{32 - 10, 48 - 10, 64 - 10, 80 - 10}));
    // Packages made meanwhile ride at the expedited speed.
    EXPECT_FLOAT_EQ(conveyor->allPackageList.back()->conveyorSpeed, 9.f);
}

TEST(ProcessLineProduction, TheTimerSetDuringTheRapidFillRunsOutFirst) {
    LineWorld w;
    w.factory->currProductInterval = 0.52f;  // the start-up fill's rate
    auto* conveyor = w.AddConveyor();
    w.AddLine(conveyor);
    EXPECT_EQ(ProductionFrames(w, 32), std::vector<int>{32});
    w.factory->currProductInterval = 2.01f;  // back to the speed level's interval (121 frames)
    // The timer was set to 0.52 s when the package of frame 32 was made, before the interval
    // changed, so one more short wait of 32 frames follows. Only then does 2.01 s apply: 120
    // frames leave 0.01 s and the 121st runs out, in frame 153.
    EXPECT_EQ(ProductionFrames(w, 160), (std::vector<int>{32, 32 + 121}));
}

TEST(ProcessLineProduction, ALineWithoutABeltOrRouteMakesNothing) {
    testsupport::LogCapture log;
    LineWorld w;
    auto* conveyor = w.AddConveyor();
    // This line is built although it has no belt, and it ends up unlocked as the check below
    // shows. It is the lack of a belt that keeps it from producing, not its lock.
    ProcessLine* noBelt = w.AddLine(nullptr);
    ProcessLine* shortRoute = w.AddLine(conveyor, "watch", 7.f, /*build=*/false);
    shortRoute->packageRoute.resize(1);
    // The route is cut to one point before the line is built, because building is when the route
    // is checked and the message logged.
    shortRoute->InitLine(false);
    EXPECT_TRUE(log.Contains("needs two points"));
    w.runner.RunFor(5.0);
    EXPECT_EQ(w.factory->counters.packagesMade, 0);
    EXPECT_TRUE(noBelt->isUnlocked);
    // The pool is still full, so neither line took a package out and then failed to place it.
    EXPECT_EQ(w.pool->freeCount(), 16u);
}

// ---- tap boost ----

TEST(ProcessLineBoost, FillsOverThreeHundredThirtyFourFramesThenCoolsDownForAboutTwoThousand) {
    LineWorld w;
    auto* conveyor = w.AddConveyor();
    ProcessLine* line = w.AddLine(conveyor);
    ASSERT_NE(line->thisUI, nullptr);
    w.Frames(1);

    line->BoostProduction();
    EXPECT_TRUE(line->isBoostProduction);
    // The factory's output is worked out again when the boost starts and once more when it ends.
    // The end of the cool-down changes nothing in the output, so the count stays at 2 to the end
    // of the test.
    EXPECT_EQ(w.factory->updateOutputCalls, 1);
    EXPECT_TRUE(line->thisUI->showMeter);
    EXPECT_FLOAT_EQ(line->thisUI->thisColor.a, 1.f);
    EXPECT_FLOAT_EQ(line->MeterFill(), 0.f);

    // The meter gains 0.003 a frame. After 333 frames it stands at 0.999 and the boost still runs;
    // the 334th takes it past 1 and turns the boost into the cool-down within the same frame.
    w.Frames(333);
    EXPECT_TRUE(line->isBoostProduction);
    EXPECT_NEAR(line->MeterFill(), 0.999f, 1e-4f);
    w.Frames(1);
    EXPECT_FALSE(line->isBoostProduction);
    EXPECT_TRUE(line->isBoostCooldown);
    EXPECT_EQ(w.factory->updateOutputCalls, 2);
    // During the cool-down the meter is kept on but fully transparent. It goes on draining and is
    // switched off when empty, so showMeter, not the alpha, tells whether the cycle is over.
    EXPECT_FLOAT_EQ(line->thisUI->thisColor.a, 0.f);
    EXPECT_TRUE(line->thisUI->showMeter);

    // The cool-down takes about 2000 frames. The check brackets it between 1985 and 2015, since
    // thousands of tiny float steps add up to a rounding error that can move the last frame.
    w.Frames(1985);
    EXPECT_TRUE(line->isBoostCooldown);
    w.Frames(30);
    EXPECT_FALSE(line->isBoostCooldown);
    EXPECT_FALSE(line->thisUI->showMeter);
    EXPECT_FALSE(line->thisUI->isVisible);
    EXPECT_EQ(w.factory->updateOutputCalls, 2);
}

// A completed tap on the line starts the boost only while it is idle and no popup is open.
struct TapCase {
    const char* name;
    bool popup;
    bool coolingDown;
    bool tapOther;
    bool expectBoost;
};

class ProcessLineTap : public ::testing::TestWithParam<TapCase> {};

TEST_P(ProcessLineTap, StartsTheBoostOnlyWhenAllowed) {
    const TapCase c = GetParam();
    LineWorld w;
    auto* conveyor = w.AddConveyor();
    ProcessLine* line = w.AddLine(conveyor);
    ProcessLine* other = w.AddLine(conveyor, "cheese", 13.f);
    w.Frames(1);
    if (c.coolingDown) {
        line->isBoostCooldown = true;
        // The cool-down is set up by hand, so the meter needs something left to drain. From empty
        // it could end within the one frame run below, while from a half it lasts about a thousand
        // frames.
        line->thisUI->SetFillAmount(0.5f);
    }
    TouchScript::isPopupPresent = c.popup;
    engine::Node* tapped = c.tapOther ? &other->node() : &line->node();
    // The tap is placed directly in the shared touch state, and the lines look at it during their
    // next frame. Each line compares it with its own node, so both lines see the same tap but only
    // one may act on it.
    TouchScript::ClickedObject = tapped;
    w.Frames(1);
    EXPECT_EQ(line->isBoostProduction, c.expectBoost);
    // The conditional operator binds more loosely than the ors and ands, so this reads as: one
    // call if either line starts a boost, otherwise none. Both lines share the factory, so the
    // other line's boost is counted here too.
    EXPECT_EQ(w.factory->updateOutputCalls, c.expectBoost || (c.tapOther && !c.popup) ? 1 : 0);
    // The line that acts on a tap consumes it; otherwise it stays for whoever it was meant for.
    const bool consumed = c.expectBoost || (c.tapOther && !c.popup);
    EXPECT_EQ(TouchScript::ClickedObject, consumed ? nullptr : tapped);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessLineTap,
                         ::testing::Values(TapCase{"Idle", false, false, false, true},
                                           TapCase{"PopupOpen", true, false, false, false},
                                           TapCase{"CoolingDown", false, true, false, false},
                                           TapCase{"AnotherLine", false, false, true, false}),
                         [](const ::testing::TestParamInfo<TapCase>& tap) {
                             return std::string(tap.param.name);
                         });

TEST(ProcessLineBoost, ATapDuringTheBoostIsIgnoredButACallRestartsTheMeter) {
    LineWorld w;
    auto* conveyor = w.AddConveyor();
    ProcessLine* line = w.AddLine(conveyor);
    line->BoostProduction();
    w.Frames(100);
    const float filled = line->MeterFill();
    TouchScript::ClickedObject = &line->node();
    w.Frames(1);
    // A running boost leaves the tap where it was. The meter moves on by just one frame's step,
    // about 0.300 to 0.303, which shows that it was neither restarted nor pushed forward.
    EXPECT_EQ(TouchScript::ClickedObject, &line->node());
    EXPECT_NEAR(line->MeterFill(), filled + ProcessLine::kBoostFillPerFrame, 1e-6f);
    EXPECT_EQ(w.factory->updateOutputCalls, 1);

    // BoostProduction itself does not ask whether a boost is running; only the tap path does. A
    // direct call therefore empties the meter and updates the output a second time.
    line->BoostProduction();
    EXPECT_FLOAT_EQ(line->MeterFill(), 0.f);
    EXPECT_EQ(w.factory->updateOutputCalls, 2);
}

TEST(ProcessLineBoost, TheMeterFollowsTheLineOnScreenWhileItsBeltIsVisible) {
    LineWorld w;
    auto* conveyor = w.AddConveyor();
    ProcessLine* line = w.AddLine(conveyor);
    engine::Node* cameraNode = w.world.CreateNode("Camera");
    // The camera stands 3 above the line while the meter's offset is 5.5, so the meter must land
    // in the upper half of the screen. This is what the last position check relies on.
    cameraNode->SetPosition(line->node().position() + engine::Vec3(0.f, 3.f, -30.f));
    auto* camera = cameraNode->AddComponent<engine::Camera>();
    camera->orthographicSize = 20.f;
    w.Frames(1);
    game::ProcessFillUI* meter = line->thisUI;
    ASSERT_NE(meter->fillMeter, nullptr);
    EXPECT_FALSE(meter->isVisible);
    EXPECT_FLOAT_EQ(meter->localOffset.y, 5.5f);  // raised by 0.5 when first enabled

    line->BoostProduction();
    w.Frames(1);
    EXPECT_TRUE(meter->isVisible);
    EXPECT_TRUE(meter->fillMeter->enabled());
    const engine::Vec3 vp = camera->WorldToViewportPoint(line->node().TransformPoint(meter->localOffset));
    // Viewport coordinates run from 0 to 1, while the canvas is 1080 by 1920 with its origin in
    // the centre. Subtracting a half and scaling converts one to the other: a viewport x of 0.75
    // becomes 270, and a y of 0.75 becomes 480.
    EXPECT_NEAR(meter->canvasPosition().x, (vp.x - 0.5f) * 1080.f, 1e-3f);
    EXPECT_NEAR(meter->canvasPosition().y, (vp.y - 0.5f) * 1920.f, 1e-3f);
    EXPECT_GT(meter->canvasPosition().y, 0.f);  // above the camera's centre line

    cameraNode->SetEulerAngles({0.f, 180.f, 0.f});  // looking away
    // Only a couple of the boost's 334 frames have passed, so the boost is still on. The meter
    // disappears because the camera has turned its back, not because the cycle ended.
    w.Frames(1);
    EXPECT_FALSE(meter->isVisible);
    EXPECT_FALSE(meter->fillMeter->enabled());
}

TEST(ProcessLineBoost, TheMeterIsAnImageOnACanvasWithTheBoostsFillAndTint) {
    LineWorld w;
    auto* conveyor = w.AddConveyor();
    ProcessLine* line = w.AddLine(conveyor);
    engine::Node* cameraNode = w.world.CreateNode("Camera");
    cameraNode->SetPosition(line->node().position() + engine::Vec3(0.f, 3.f, -30.f));
    cameraNode->AddComponent<engine::Camera>()->orthographicSize = 20.f;
    w.Frames(1);
    game::ProcessFillUI* meter = line->thisUI;
    ASSERT_NE(meter->fillMeter, nullptr);
    EXPECT_NE(meter->_myCanvas, nullptr) << "the meter is drawn on a screen canvas";
    EXPECT_EQ(meter->fillMeter->fillMethod, engine::FillMethod::Horizontal);
    // The tint is noted before the boost so that the later check can show that fading changes only
    // the alpha and leaves the colour alone.
    const engine::Color tint = meter->fillMeter->color;

    line->BoostProduction();
    w.Frames(100);
    EXPECT_FLOAT_EQ(meter->fillMeter->fillAmount, line->MeterFill());
    // A hundred frames at 0.003 fill about 0.3, so a bound of 0.25 proves that the image really
    // follows the meter and that the two are not merely both zero.
    EXPECT_GT(meter->fillMeter->fillAmount, 0.25f);
    EXPECT_FLOAT_EQ(meter->fillMeter->color.a, 1.f);
    EXPECT_FLOAT_EQ(meter->fillMeter->color.r, tint.r);
    // Full: the cool-down drains it see-through.
    w.Frames(300);
    ASSERT_TRUE(line->isBoostCooldown);
    EXPECT_FLOAT_EQ(meter->fillMeter->color.a, 0.f);
    EXPECT_FLOAT_EQ(meter->fillMeter->fillAmount, line->MeterFill());
    EXPECT_LT(meter->fillMeter->fillAmount, 1.f);
    // The next boost shows it again, empty.
    line->BoostProduction();
    // No frame runs after the call, so BoostProduction must update the image itself. It also shows
    // that a direct call starts a boost in the middle of a cool-down, which a tap cannot do.
    EXPECT_FLOAT_EQ(meter->fillMeter->color.a, 1.f);
    EXPECT_FLOAT_EQ(meter->fillMeter->fillAmount, 0.f);
}

// ---- build effect ----

TEST(ProcessLineBuild, ABoughtLineDropsInBurstsSixTimesAndThenProduces) {
    LineWorld w;
    // With the factory away from the origin, local and world positions differ by 80 in z. An
    // effect placed with the line's local position would miss by that much and fail the checks
    // below.
    w.factoryNode->SetPosition({0.f, 0.f, 80.f});
    w.factory->currProductInterval = 0.2f;
    auto* conveyor = w.AddConveyor();
    ProcessLine* line = w.AddLine(conveyor, "candy", 7.f, /*build=*/false);
    const engine::Vec3 rest = line->node().localPosition();
    line->InitLine(true);
    EXPECT_FALSE(line->isUnlocked);
    EXPECT_TRUE(line->renderObj->activeSelf());
    EXPECT_FLOAT_EQ(line->node().localPosition().y, rest.y + 100.f);

    float previous = line->node().localPosition().y;
    for (int f = 0; f < 10; ++f) {
        w.Frames(1);
        EXPECT_LT(line->node().localPosition().y, previous);
        previous = line->node().localPosition().y;
    }
    w.Frames(25);  // about half a second in all
    // The comparison is exact: the drop must finish by setting the resting position, not by coming
    // close to it, or each build would leave the line slightly off.
    EXPECT_EQ(line->node().localPosition(), rest);
    EXPECT_FALSE(line->isUnlocked);

    // The dust puff where the line landed (in the world: the factory stands away from the origin),
    // then six bursts half a second apart around it; production starts about 3.5 s after the purchase.
    engine::ParticleSystem* dust = w.lineDust;
    engine::ParticleSystem* bursts = w.buildParticles;
    EXPECT_TRUE(dust->isPlaying());
    EXPECT_EQ(dust->node().position(), line->node().position());
    std::vector<engine::Vec3> spots;
    for (int f = 0; f < 168; ++f) {  // 2.8 s
        const engine::Vec3 spot = bursts->node().position();
        // The position is sampled every frame and kept only when it changes. Bursts are 30 frames
        // apart, so 168 frames reach into the sixth one, and the list holds one entry for each
        // burst.
        if (spots.empty() || spots.back() != spot) {
            spots.push_back(spot);
        }
        EXPECT_TRUE(bursts->isEmitting());
        w.Frames(1);
    }
    EXPECT_EQ(spots.size(), 6u);
    for (const engine::Vec3& spot : spots) {
        EXPECT_GE(spot.x - line->node().position().x, -10.f);
        EXPECT_LE(spot.x - line->node().position().x, 9.f);
        EXPECT_GE(spot.z - line->node().position().z, -10.f);
        EXPECT_LE(spot.z - line->node().position().z, 9.f);
        EXPECT_FLOAT_EQ(spot.y, 3.5f);
    }
    EXPECT_FALSE(line->isUnlocked);
    EXPECT_EQ(w.factory->counters.packagesMade, 0);
    // The purchase was 35 + 168 frames ago, about 3.4 s, and the line was still locked. These 18
    // frames bring it to about 3.7 s, so the unlocking at about 3.5 s falls between the two
    // checks.
    w.runner.RunFor(0.3);
    EXPECT_TRUE(line->isUnlocked);
    EXPECT_FALSE(bursts->isEmitting());
    w.runner.RunFor(0.5);
    EXPECT_GT(w.factory->counters.packagesMade, 0);
}

// ---- machine animations ----

// One moving part of a machine: it turns about a local axis by `rate` x s degrees per frame, or
// sets local coordinate `axis` to amplitude x cos(c + phase) + offset.
struct PartCase {
    const char* product;
    const char* part;
    bool turns;
    int axis;  // 0 x, 1 y, 2 z
    // Degrees per unit of phase for a turning part, or the reach of a sliding one. A negative
    // value reverses the motion: the cheese wheel at -10 turns against the candy wheel at 10.
    float rateOrAmplitude;
    float phase;
    float offset;
};

class MachineParts : public ::testing::TestWithParam<PartCase> {};

TEST_P(MachineParts, MoveWithThePhaseOfABuiltLine) {
    const PartCase c = GetParam();
    LineWorld w;
    w.factory->uiRenderSpeed = 0.1f;
    auto* conveyor = w.AddConveyor();
    ProcessLine* line = w.AddLine(conveyor, c.product, 7.f, /*build=*/false);
    // The part is looked up by name at any depth under the line's first child, so renaming a node
    // in a prefab makes the case fail here with the part's name.
    engine::Node* part = line->node().GetChild(0)->FindDeep(c.part);
    ASSERT_NE(part, nullptr) << c.part;
    const engine::Vec3 startPos = part->localPosition();
    const engine::Quat startRot = part->localRotation();

    w.Frames(5);  // unbuilt: still
    EXPECT_EQ(part->localPosition(), startPos);
    EXPECT_EQ(part->localRotation(), startRot);

    line->InitLine(false);
    constexpr int kFrames = 25;
    w.Frames(kFrames);
    // The phase is added up frame by frame, as a running sum, instead of computed as 25 x 0.1, so
    // that float rounding builds up in the same way.
    float phase = 0.f;
    for (int i = 0; i < kFrames; ++i) {
        phase += 0.1f;
    }
    if (c.turns) {
        engine::Vec3 axis(0.f);
        axis[c.axis] = 1.f;
        const engine::Quat expected =
            startRot * glm::angleAxis(glm::radians(c.rateOrAmplitude * 0.1f * kFrames), axis);
        // A quaternion and its negative describe the same rotation, hence the absolute value. The
        // tolerance allows about half a degree, while a part with rate 10 has turned 10 x 0.1 x 25
        // = 25 degrees.
        EXPECT_GT(std::fabs(glm::dot(expected, part->localRotation())), 1.f - 1e-5f);
        EXPECT_NE(part->localRotation(), startRot);
    } else {
        for (int k = 0; k < 3; ++k) {
            // Only the driven coordinate moves; the other two must keep their starting values. For
            // the candy piston the phase is 2.5, so z is 0.5 x cos(2.5) - 1.15, about -1.551.
            const float want =
                k == c.axis ? c.rateOrAmplitude * std::cos(phase + c.phase) + c.offset : startPos[k];
            EXPECT_NEAR(part->localPosition()[k], want, 1e-4f) << "coordinate " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllProducts, MachineParts,
    ::testing::Values(PartCase{"candy", "mixer", true, 1, 10.f, 0.f, 0.f},
                      PartCase{"candy", "wheel", true, 2, 10.f, 0.f, 0.f},
                      PartCase{"candy", "piston", false, 2, 0.5f, 0.f, -1.15f},
                      PartCase{"candy", "candy_box_maker_piston", false, 1, 0.5f, 0.f, 2.9f},
                      PartCase{"cheese", "box_maker_machine_wheel", true, 2, 10.f, 0.f, 0.f},
                      PartCase{"cheese", "mixer", true, 1, 10.f, 0.f, 0.f},
                      PartCase{"cheese", "wheel", true, 2, -10.f, 0.f, 0.f},
                      PartCase{"cheese", "moving_machine_part", false, 1, 0.85f, 0.f, 1.25f},
                      PartCase{"cola", "box_making_moving_part", false, 2, -1.f, 0.f, -1.f},
                      PartCase{"cola", "box_making_moving_part_1", false, 2, 1.f, 0.f, 1.f},
                      PartCase{"cola", "cola_machine_piston", false, 1, 0.75f, 0.f, 4.25f},
                      PartCase{"mobile", "box_making_moving_part_1", false, 1, 0.2f, 0.f, 2.9f},
                      PartCase{"mobile", "box_making_moving_part_2", false, 1, 0.2f, 0.5f, 2.9f},
                      PartCase{"mobile", "mobile_making_moving_part_1", false, 2, 1.5f, 0.f, 1.35f},
                      PartCase{"mobile", "mobile_making_moving_part_2", false, 1, 1.f, 0.f, 1.75f},
                      PartCase{"teddy", "box_maker_machine_moving_part", false, 2, 0.2f, 0.f, -2.2f},
                      PartCase{"teddy", "teddy_making_machine_moving_part", false, 1, 0.85f, 0.f, 1.15f},
                      PartCase{"teddy", "teddy_making_machine_piston", false, 1, 0.5f, 0.3f, 4.5f},
                      PartCase{"teddy", "teddy_making_machine_piston (1)", false, 1, 0.5f, 0.f, 4.5f},
                      PartCase{"teddy", "teddy_making_machine_piston (2)", false, 1, 0.5f, 0.6f, 4.5f},
                      PartCase{"watch", "watch_making_machine_moving_part", false, 1, 0.5f, 0.f, 3.14f},
                      PartCase{"watch", "watch_box_making_machine_moving_part", false, 1, 0.5f, 0.f, 0.5f}),
    [](const ::testing::TestParamInfo<PartCase>& param) {
        // "teddy_making_machine_piston (1)" of the teddy line: teddy_teddy_making_machine_piston_1
        std::string name = std::string(param.param.product) + "_";
        // The product in front keeps names apart when two machines share a part name, such as
        // mixer. A run of other characters becomes one underscore. The name already ends in one at
        // the start, so back() is valid and no double underscore follows the product.
        for (const char* c = param.param.part; *c != '\0'; ++c) {
            if (std::isalnum(static_cast<unsigned char>(*c))) {
                name += *c;
            } else if (name.back() != '_') {
                name += '_';
            }
        }
        // A part ending in a bracket leaves an underscore at the end, which is removed here. The
        // loop stops at the product's letters at the latest.
        while (name.back() == '_') {
            name.pop_back();
        }
        return name;
    });

TEST(MachinePhase, StartsAgainFromZeroPastOneHundredThousand) {
    LineWorld w;
    w.factory->uiRenderSpeed = 60000.f;
    auto* conveyor = w.AddConveyor();
    auto* line = w.AddLine<game::ProcessLineCandy>(conveyor);
    w.Frames(1);
    EXPECT_FLOAT_EQ(line->phase(), 60000.f);
    w.Frames(1);
    // The second step would give 120000, which is past the limit. The phase goes back to exactly 0
    // and does not keep the 20000 left over.
    EXPECT_FLOAT_EQ(line->phase(), 0.f);
    w.Frames(1);
    EXPECT_FLOAT_EQ(line->phase(), 60000.f);
}

TEST(ProcessLinePrefabs, EachLoadsOnItsOwnWithItsRouteMeterAndBelt) {
    for (const char* product : {"candy", "cheese", "cola", "mobile", "teddy", "watch"}) {
        SCOPED_TRACE(product);
        testsupport::LogCapture log;
        // The registry, the asset store and the world are made anew for each product, so no prefab
        // can lean on something that an earlier one loaded. The world is declared last and is
        // therefore destroyed first, while the store and registry it points to still exist.
        engine::ComponentRegistry registry;
        engine::RegisterEngineComponents(registry);
        game::RegisterGameComponents(registry);
        engine::AssetStore assets(BELTBAY_SOURCE_ASSETS);
        engine::World world;
        world.SetAssets(&assets);
        world.SetRegistry(&registry);
        engine::Node* n = world.Instantiate(std::string("scenes/prefabs/process_line_") + product + ".json");
        ASSERT_NE(n, nullptr) << log.text();
        auto* line = n->GetComponent<ProcessLine>();
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->packageRoute.size(), 3u);
        for (engine::Node* p : line->packageRoute) {
            EXPECT_NE(p, nullptr);
        }
        EXPECT_NE(line->conveyorRender, nullptr);
        EXPECT_NE(line->thisUI, nullptr);
        EXPECT_EQ(line->conveyorQueueLimit, 5);
        // The log is read last, so it covers the whole load of this product: a prefab that yields
        // a complete line but reports an error on the way still fails.
        EXPECT_FALSE(log.Contains("error")) << log.text();
    }
}

}  // namespace
