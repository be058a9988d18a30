// The tutorial overlay: one step at a time, a repeated request ignored, a step's delay and freeze
// in game time, its button completing the step, "Back" closing without advancing, the HUD's
// buttons given back on closing, and the removal of every tutorial object.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/world.h"
#include "engine/tween/tweener.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_image.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/screen_base.h"
#include "game/tutorial/tutorial_screen.h"
#include "game/tutorial/tutorial_state.h"
#include "game/world/tutorial_events.h"

namespace {

using engine::Node;
using game::TutorialScreen;
using game::TutorialState;

constexpr double kFrame = 1.0 / 60.0;
// Valid step numbers run from 0 to 16, so kSteps itself is the first number without a step. One
// test asks for it to check that such a request changes nothing.
constexpr int kSteps = 17;

// Stands in for the tutorial's flow: counts completed steps.
class FlowProbe : public engine::Component, public game::TutorialEvents {
  public:
    int nextTuts = 0;
    // OnDestroy undoes this registration, so no pointer to the probe stays registered once its
    // world has destroyed it.
    void Awake() override { RegisterEvents(this); }
    void OnDestroy() override { UnregisterEvents(this); }
    void SetNextTut() override { ++nextTuts; }
    void CheckForTruckArrival() override {}
    void CheckForTruckLoading() override {}
    void CheckForVipTruckArival() override {}
    void CheckForTruckExit() override {}
    void CheckForTapWorker() override {}
    void CheckToStartThief() override {}
    void SetTutorials(int) override {}
    void OnVipTutorialComplete() override {}
    void OnHideOnboarding() override {}
    void ShowOverlay(int) override {}
    void CloseOverlay() override {}
    bool IsOverlayTakingInput() const override { return false; }
};

// Builds a small copy of the tutorial's scene by hand: the screen and the overlap root side by
// side under one canvas, and the world groups under a root of their own. A step therefore has
// parts in three separate trees, and showing, hiding or destroying it has to reach all of them.
class TutorialOverlay : public ::testing::Test {
  protected:
    void SetUp() override {
        // The popup flag is static and outlives the world, so it is cleared before and after each
        // test; otherwise a step that blocks touches could change the start state of the next
        // test.
        game::ScreenBase::SetPopupPresent(false);
        world.MakeCurrent();
        world.input().SetScreenSize(1080, 1920);
        flow = world.CreateNode("Flow")->AddComponent<FlowProbe>();
        Node* canvas = world.CreateNode("Canvas");
        canvas->AddComponent<engine::Canvas>();

        // The steps' world groups share one root, as in the game's scene.
        worldRoot = world.CreateNode("TutorialWorld");
        overlapBase = world.CreateNode("OverlapBase", canvas);
        screenNode = world.CreateNode("TutorialScreen", canvas);
        Node* content = world.CreateNode("Content", screenNode);
        content->AddComponent<engine::RectTransform>();
        charBase = world.CreateNode("Character", content);
        // Nothing here assigns tutIndex, so the order in which the steps are created under Content
        // is what numbers them. Inserting another step in the middle shifts the numbers of all
        // that follow.
        for (int k = 0; k < kSteps; ++k) {
            Node* stepNode = world.CreateNode("Step" + std::to_string(k), content);
            auto* step = stepNode->AddComponent<TutorialState>();
            // The test never sets buttonObj or pointerGo. Both must be filled from the children
            // built here, which the first test checks.
            Node* buttonBox = world.CreateNode("Button", stepNode);
            buttonBox->AddComponent<engine::RectTransform>();
            buttonBox->AddComponent<engine::UiImage>();
            buttonBox->AddComponent<engine::UiButton>();
            step->m_3DParent = world.CreateNode("Step" + std::to_string(k) + "World", worldRoot);
            world.CreateNode("Pointer", step->m_3DParent);
            step->overLappingTutorial = world.CreateNode("Overlap" + std::to_string(k), overlapBase);
        }
        // The screen is added last, when the whole step tree exists, and its two references are
        // set before the first frame runs, so the work done in that frame finds everything in
        // place.
        screen = screenNode->AddComponent<TutorialScreen>();
        screen->charBase = charBase;
        screen->overLapTutBase = overlapBase;
        Frames(1);
    }
    void TearDown() override { game::ScreenBase::SetPopupPresent(false); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step(kFrame);
        }
    }
    // Relies on the screen having filled its list of states during SetUp. The index is not
    // checked, so k must be below kSteps.
    TutorialState& Step(int k) { return *screen->states[static_cast<std::size_t>(k)]; }
    // Looks at the whole hierarchy, so a step that is active itself under a hidden parent counts
    // as not shown. The world group and the overlap hang elsewhere and need their own checks.
    bool Shown(int k) { return Step(k).node().activeInHierarchy(); }

    // The world is declared before the tweener and the event system because both are built on it;
    // being destroyed in reverse order, they also go before it.
    engine::World world{5};
    engine::Tweener tweener{world};
    engine::UiEventSystem events{world};
    // These pointers refer to nodes and components that live in the world. Once a destroyed node
    // has been freed at the end of a frame, its pointer must not be used again.
    FlowProbe* flow = nullptr;
    Node* worldRoot = nullptr;
    Node* overlapBase = nullptr;
    Node* screenNode = nullptr;
    Node* charBase = nullptr;
    TutorialScreen* screen = nullptr;
};

TEST_F(TutorialOverlay, StepsAreNumberedInOrderAndStartHidden) {
    ASSERT_EQ(screen->states.size(), static_cast<std::size_t>(kSteps));
    for (int k = 0; k < kSteps; ++k) {
        EXPECT_EQ(Step(k).tutIndex, k);
        EXPECT_FALSE(Shown(k)) << k;
        EXPECT_FALSE(Step(k).m_3DParent->activeSelf()) << k;
        EXPECT_NE(Step(k).pointerGo, nullptr) << k;
        EXPECT_EQ(Step(k).camPos, nullptr) << "no shot given: " << k;
        ASSERT_NE(Step(k).buttonObj, nullptr) << k;
    }
    EXPECT_FALSE(screen->isContentShowing());
}

TEST_F(TutorialOverlay, OneStepAtATimeAndARepeatedRequestIsIgnoredEvenWhileHidden) {
    screen->SetTutorialState(2);
    EXPECT_TRUE(screen->isContentShowing());
    EXPECT_TRUE(Shown(2));
    EXPECT_TRUE(Step(2).m_3DParent->activeSelf());
    EXPECT_TRUE(Step(2).overLappingTutorial->activeSelf());
    EXPECT_TRUE(charBase->activeSelf()) << "the portrait shows by default";

    screen->SetTutorialState(3);
    EXPECT_FALSE(Shown(2));
    EXPECT_FALSE(Step(2).overLappingTutorial->activeSelf());
    EXPECT_TRUE(Shown(3));

    // Hiding leaves currState at step 3, which is why the next request for 3 counts as a repeat.
    // Going through step 4 changes the current step, and then 3 can be shown again.
    screen->HideCurrTutorial();
    EXPECT_FALSE(Shown(3));
    screen->SetTutorialState(3);
    EXPECT_FALSE(Shown(3)) << "the step already current is not shown again";
    screen->SetTutorialState(4);
    screen->SetTutorialState(3);
    EXPECT_TRUE(Shown(3));

    screen->SetTutorialState(kSteps);  // no such step: nothing changes
    EXPECT_EQ(screen->currState, &Step(3));
}

TEST_F(TutorialOverlay, ADelayedStepShowsAfterItsGameSecondsAndAFrozenOneWaitsForItsButton) {
    Step(5).showDelay = 2.f;
    // A freeze of 0 may take effect only when the step appears. The delay counts game time, so a
    // world frozen from the start would never reach the end of it.
    Step(5).tutorialFreeze = 0.f;
    Step(5).showChar = false;
    world.time().SetTimeScale(0.5f);  // a slowed game stretches the delay
    screen->SetTutorialState(5);
    EXPECT_FALSE(Shown(5));
    Frames(60 * 4 - 6);  // 3.9 real s: 1.95 game s
    EXPECT_FALSE(Shown(5));
    // Makes 246 frames in all, or 4.1 real seconds and 2.05 game seconds at half speed, just past
    // the delay of 2. The check before it stood at 1.95.
    Frames(12);
    ASSERT_TRUE(Shown(5));
    EXPECT_FALSE(charBase->activeSelf());
    EXPECT_EQ(world.time().timeScale(), 0.f) << "the step freezes the world";

    Frames(7);  // armed on real time although the game stands still
    // Checked before clicking, so that a button that was not armed yet is not mistaken for one
    // that does not work. Seven frames are about 0.12 real seconds.
    ASSERT_TRUE(screen->isUpdateInput);
    Step(4).buttonObj->Click();  // another step's button does nothing
    EXPECT_EQ(flow->nextTuts, 0);
    Step(5).buttonObj->Click();
    EXPECT_EQ(flow->nextTuts, 1);
    // Completing the step sets the time scale to 1; the 0.5 that was in force before the step
    // appeared is not restored.
    EXPECT_EQ(world.time().timeScale(), 1.f);
    EXPECT_FALSE(Shown(5));
    EXPECT_FALSE(charBase->activeSelf());
}

TEST_F(TutorialOverlay, BackClosesWithoutAdvancingAndTheHudGetsItsButtonsBack) {
    Node* hudNode = world.CreateNode("Hud");
    Node* hudContent = world.CreateNode("Content", hudNode);
    Node* mainButtons = world.CreateNode("MainButtons", hudContent);
    auto* hud = hudNode->AddComponent<game::GamePlayScreen>();
    hud->mainButtonBase = mainButtons;
    // Back sits inside the step's own button box, so its click must not be taken for a click on
    // the box around it.
    Node* back = world.CreateNode("Back", Step(0).node().Find("Button"));
    back->AddComponent<engine::RectTransform>();
    back->AddComponent<engine::UiImage>();
    auto* backButton = back->AddComponent<engine::UiButton>();
    Frames(1);

    // Both flags are set before the step is shown. Their effects, hidden HUD buttons and a raised
    // popup flag, are expected as soon as SetTutorialState returns, with no frame in between.
    Step(0).hideUIBtn = true;
    Step(0).blockTouchScript = true;
    screen->SetTutorialState(0);
    EXPECT_FALSE(mainButtons->activeSelf());
    EXPECT_TRUE(game::ScreenBase::IsPopupPresent());
    Frames(7);
    backButton->Click();
    EXPECT_EQ(flow->nextTuts, 0) << "Back is not the step's button";
    // Closing is finished at the end of the frame, so the content, the popup flag and the HUD's
    // buttons are looked at only after one more step.
    Frames(1);
    EXPECT_FALSE(screen->isContentShowing());
    EXPECT_FALSE(game::ScreenBase::IsPopupPresent());
    EXPECT_TRUE(mainButtons->activeSelf()) << "a closed overlay must not keep the HUD's buttons hidden";
    // Since step 0 stays current, asking for it again would be ignored as a repeat; another step
    // has to be requested first.
    EXPECT_EQ(screen->currState, &Step(0)) << "closing does not change the step";
}

// The next step may come in the very frame the last one closed (its button pressed as the truck
// it waits for arrives): the close waiting for the end of the frame must not hide it.
TEST_F(TutorialOverlay, AStepShownInTheFrameTheLastClosedStaysUp) {
    screen->SetTutorialState(0);
    Frames(7);
    ASSERT_TRUE(screen->isUpdateInput);
    screen->ExitScreen();
    // Makes sure the close really is still waiting when step 1 is requested; without that the test
    // would not reach the case it is about.
    ASSERT_TRUE(screen->isExitPending());
    screen->SetTutorialState(1);
    Frames(1);
    EXPECT_TRUE(screen->isContentShowing());
    EXPECT_TRUE(Shown(1));
    // The new step has to be armed afresh, so it gets the same seven frames as the first one.
    Frames(7);
    EXPECT_TRUE(screen->isUpdateInput) << "the step's button must answer";
    Step(1).buttonObj->Click();
    EXPECT_EQ(flow->nextTuts, 1);
}

TEST_F(TutorialOverlay, DestroyTutorialsRemovesTheWorldGroupsTheOverlapsAndTheScreen) {
    screen->SetTutorialState(1);
    // The screen was given no pointer to worldRoot, only the groups of the steps below it, yet the
    // shared root has to go too. Anything else placed under that root would be removed with it.
    screen->DestroyTutorials();
    EXPECT_TRUE(worldRoot->isDestroyed());
    EXPECT_TRUE(overlapBase->isDestroyed());
    EXPECT_TRUE(screenNode->isDestroyed());
    // The nodes are freed at the frame's safe point: after it nothing of the tutorial is left.
    Frames(1);
    // The nodes are looked up by path here because the saved pointers are no longer valid after
    // the frame. The canvas is the parent of two removed trees and must survive.
    EXPECT_EQ(world.Find("TutorialWorld"), nullptr);
    EXPECT_EQ(world.Find("Canvas/OverlapBase"), nullptr);
    EXPECT_EQ(world.Find("Canvas/TutorialScreen"), nullptr);
    EXPECT_NE(world.Find("Canvas"), nullptr);
    EXPECT_EQ(TutorialScreen::instance(), nullptr);
}

}  // namespace
