// The screen framework: opening, arming, click dispatch, the back key, the delayed close and the
// popup switch, the sliding elements, button feedback, the fade and the interface camera holder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/log_capture.h"

#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "engine/tween/tweener.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_image.h"
#include "game/screens/gui_button.h"
#include "game/screens/gui_controller.h"
#include "game/screens/gui_move.h"
#include "game/screens/screen_base.h"
#include "game/screens/screen_fade.h"

namespace {

using engine::Node;
using engine::UiButton;
using engine::Vec2;
using engine::Vec3;
using game::ScreenBase;

// Steps a world by hand, one sixtieth of a second at a time, to check how a screen opens, arms,
// reacts to clicks and closes, and how slides, button feedback and fades run alongside it. The
// fixtures build a popup with three buttons under a canvas. Tap sends a press through the pointer
// input and the event system, while Click calls the button directly and needs no frame. Arming
// takes a tenth of a real second, six frames, so tests that need an armed popup open it and run
// seven. The popup switch is reached through static functions, so it is cleared before and after
// each test.
constexpr double kFrame = 1.0 / 60.0;

// A popup built on the framework the way the game's popups are: a guarded click handler that
// knows one button by identity and "Back" by name, the back key in its input check, and the
// delayed close with an after-close step.
class TestPopup : public ScreenBase {
  public:
    // While true, ButtonClick drops clicks that come before the screen is armed. Cleared in one
    // test to let an early click through to the base class.
    bool guarded = true;
    bool handlesBack = true;
    // Picks the path in ExitScreen: true closes at the end of the frame, false calls the base
    // close directly.
    bool delayedClose = true;
    UiButton* okButton = nullptr;
    int okActs = 0;
    int otherActs = 0;
    int afterClose = 0;
    // Starts true, so reading false later proves both that the after-close step ran and that it
    // saw the switch cleared.
    bool flagWhenAfterClose = true;
    // Counted before the back key is looked at, so zero means that UpdateInput was not called at
    // all.
    int inputChecks = 0;

    using ScreenBase::InitScreen;
    // The opening entry: the popup switch, then the opening and arming.
    void Open() {
        // Set here and not in the InitScreen override, so tests that call InitScreen directly do
        // not pass through this line.
        SetPopupPresent(true);
        InitScreen();
    }
    // Overrides just the form without arguments. The using-declaration above keeps the base
    // overloads visible, which this override would otherwise hide from calls such as
    // InitScreen(true).
    void InitScreen() override {
        ScreenBase::InitScreen();
        // Begins the arming wait and returns. isUpdateInput turns true about 0.1 real seconds
        // later, so it is still false when Open returns.
        OnScreenLoadComplete();
    }
    void UpdateInput() override {
        ++inputChecks;
        if (handlesBack && BackKeyReleased()) {
            ExitScreen();
        }
    }
    void ExitScreen() override {
        if (delayedClose) {
            // Marks the exit as pending and leaves content, switch and arming as they are until
            // the end of the frame. Further calls before then still give one close, and opening
            // again cancels it.
            StartDelayedExit();
        } else {
            ScreenBase::ExitScreen();
        }
    }
    void ButtonClick(UiButton* button) override {
        // Tested before the base handler is called, because that handler logs a click on an
        // unarmed screen. A dropped click therefore leaves no log line.
        if (guarded && !isUpdateInput) {
            return;
        }
        ScreenBase::ButtonClick(button);
        if (button == okButton) {
            ++okActs;
        } else if (IsButton(button, "Back")) {
            // Takes the same route as the back key, so both closes share the delay and the
            // after-close step.
            ExitScreen();
        } else {
            ++otherActs;
        }
    }

  protected:
    void OnAfterDelayedExit() override {
        // Reads the switch inside the hook itself, which is how a test can tell that it was
        // cleared before this step and not after it.
        ++afterClose;
        flagWhenAfterClose = IsPopupPresent();
    }
};

// Notes the popup switch as every frame's updates see it.
class SwitchProbe : public engine::Component {
  public:
    // Adds one entry per frame during the updates, which come before the end-of-frame close. The
    // closing frame therefore still records true.
    void Update() override { seen.push_back(ScreenBase::IsPopupPresent()); }
    std::vector<bool> seen;
};

class ScreenFramework : public ::testing::Test {
  protected:
    void SetUp() override {
        ScreenBase::SetPopupPresent(false);
        world.MakeCurrent();
        // Tap positions are given in this space. A rect of 1080 by 1920 centred at (540, 960)
        // covers the whole screen.
        world.input().SetScreenSize(1080, 1920);
        canvas = world.CreateNode("Canvas");
        canvas->AddComponent<engine::Canvas>();
    }
    void TearDown() override { ScreenBase::SetPopupPresent(false); }

    Node* Rect(const std::string& name, Node* parent, Vec2 center, Vec2 size) {
        Node* n = world.CreateNode(name, parent);
        auto* rt = n->AddComponent<engine::RectTransform>();
        // With both anchors at zero, the position counts from the parent's corner and sizeDelta is
        // the full size. As the content covers the screen, a button placed at (300, 300) in it is
        // also tapped at (300, 300).
        rt->anchorMin = rt->anchorMax = Vec2(0.f);
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        return n;
    }
    UiButton* Button(const std::string& name, Node* parent, Vec2 center) {
        Node* n = Rect(name, parent, center, {200, 100});
        n->AddComponent<engine::UiImage>();
        return n->AddComponent<UiButton>();
    }
    // A popup screen: the screen object, its content root (first child) and three buttons.
    TestPopup* MakePopup() {
        Node* screen = world.CreateNode("Popup", canvas);
        content = Rect("Content", screen, {540, 960}, {1080, 1920});
        TestPopup* popup = screen->AddComponent<TestPopup>();
        ok = Button("Ok", content, {300, 300});
        back = Button("Back", content, {800, 300});
        other = Button("Help", content, {540, 600});
        popup->okButton = ok;
        return popup;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step(kFrame);
        }
    }
    void Tap(Vec2 p) {
        // Press and release get a frame each, so one Tap advances the clock by two frames. The
        // click arrives in the second, and a delayed close it starts is finished when Tap returns.
        world.input().ReportPointer(0, true, p);
        Frames(1);
        world.input().ReportPointer(0, false, p);
        Frames(1);
    }

    // Declared before the tweener and the event system, which are constructed from it. Members are
    // destroyed in reverse order, so both are gone before the world is.
    engine::World world{11};
    engine::Tweener tweener{world};
    engine::UiEventSystem events{world};
    Node* canvas = nullptr;
    Node* content = nullptr;
    UiButton* ok = nullptr;
    UiButton* back = nullptr;
    UiButton* other = nullptr;
};

TEST_F(ScreenFramework, AScreenStartsClosedAndOpensWithItsContent) {
    TestPopup* popup = MakePopup();
    Frames(1);
    EXPECT_FALSE(popup->isContentShowing()) << "hidden when first enabled";
    EXPECT_FALSE(popup->isUpdateInput);
    popup->Open();
    EXPECT_TRUE(popup->isContentShowing());
    EXPECT_TRUE(ScreenBase::IsPopupPresent());
    EXPECT_FALSE(popup->isUpdateInput) << "not armed yet";

    // A screen opened before its first frame is not hidden by its first-enable hook.
    Node* early = world.CreateNode("Early", canvas);
    Rect("Content", early, {540, 960}, {100, 100});
    auto* earlyScreen = early->AddComponent<TestPopup>();
    earlyScreen->InitScreen();
    Frames(1);
    EXPECT_TRUE(earlyScreen->isContentShowing());
}

TEST_F(ScreenFramework, InputIsIgnoredUntilArmedATenthOfARealSecondLater) {
    TestPopup* popup = MakePopup();
    Frames(1);
    world.time().SetTimeScale(0.f);  // arming runs on real time
    popup->Open();
    testsupport::LogCapture log;
    Frames(5);  // 0.083 s
    EXPECT_FALSE(popup->isUpdateInput);
    EXPECT_EQ(popup->inputChecks, 0);
    // The button itself accepts the click. It is the guard in the popup's ButtonClick that drops
    // it.
    ASSERT_TRUE(ok->Click());
    EXPECT_EQ(popup->okActs, 0) << "a guarded screen drops early clicks";
    EXPECT_FALSE(log.Contains("is not in active screen")) << "and does not log them";
    Frames(1);  // 0.1 s
    EXPECT_TRUE(popup->isUpdateInput);
    // One more frame before the count is read, so the test does not depend on whether arming comes
    // before or after the input check within a frame.
    Frames(1);
    EXPECT_GT(popup->inputChecks, 0);
    ok->Click();
    EXPECT_EQ(popup->okActs, 1);

    // A screen without a guard logs the early click as not active and still acts on it.
    popup->ExitScreen();
    // Lets the pending close finish. Without this frame, Open would call the close off and leave
    // the popup armed, and the next click would not be an early one.
    Frames(1);
    popup->guarded = false;
    popup->Open();
    log.Clear();
    ok->Click();
    EXPECT_TRUE(log.Contains("Ok is not in active screen"));
    EXPECT_EQ(popup->okActs, 2);
}

TEST_F(ScreenFramework, ClicksAreDispatchedByIdentityThenByName) {
    TestPopup* popup = MakePopup();
    popup->isLogEnabled = true;
    Frames(1);
    popup->Open();
    Frames(7);
    ASSERT_TRUE(popup->isUpdateInput);
    testsupport::LogCapture log;
    Tap({300, 300});  // Ok, told apart by identity
    EXPECT_EQ(popup->okActs, 1);
    EXPECT_TRUE(log.Contains("On Button Click: Ok"));
    Tap({540, 600});  // a name the screen does not know
    EXPECT_EQ(popup->otherActs, 1);
    EXPECT_EQ(popup->afterClose, 0);
    Tap({800, 300});  // "Back" closes
    EXPECT_EQ(popup->afterClose, 1);
    EXPECT_FALSE(popup->isContentShowing());
    EXPECT_FALSE(popup->isUpdateInput);
    EXPECT_FALSE(ScreenBase::IsPopupPresent());
    // Closed: its buttons are hidden and can no longer be tapped.
    Tap({300, 300});
    EXPECT_EQ(popup->okActs, 1);
}

TEST_F(ScreenFramework, TheBackKeyAndTheBackButtonRunTheSameClose) {
    TestPopup* popup = MakePopup();
    Frames(1);
    popup->Open();
    world.input().ReportBackKey();
    Frames(1);
    EXPECT_TRUE(popup->isContentShowing()) << "the back key waits for arming like any input";
    Frames(7);
    world.input().ReportBackKey();
    Frames(1);
    EXPECT_FALSE(popup->isContentShowing());
    EXPECT_FALSE(ScreenBase::IsPopupPresent());
    EXPECT_EQ(popup->afterClose, 1);
    EXPECT_FALSE(popup->flagWhenAfterClose) << "the switch is clear before the after-close step";

    popup->Open();
    Frames(7);
    back->Click();
    Frames(1);
    EXPECT_FALSE(popup->isContentShowing());
    EXPECT_FALSE(ScreenBase::IsPopupPresent());
    EXPECT_EQ(popup->afterClose, 2);

    // A screen that does not handle the back key stays open.
    popup->handlesBack = false;
    popup->Open();
    Frames(7);
    world.input().ReportBackKey();
    Frames(1);
    EXPECT_TRUE(popup->isContentShowing());
}

TEST_F(ScreenFramework, TheDelayedCloseHappensAtTheEndOfTheFrameAndTheWorldHearsTapsFromTheNext) {
    TestPopup* popup = MakePopup();
    auto* probe = world.CreateNode("Probe")->AddComponent<SwitchProbe>();
    Frames(1);
    popup->Open();
    Frames(7);
    // Drops the entries from the opening, so the list holds just the closing frame and the one
    // after it.
    probe->seen.clear();

    back->Click();  // outside a frame, as a scripted press is
    EXPECT_TRUE(popup->isExitPending());
    EXPECT_TRUE(popup->isContentShowing()) << "nothing closes before the end of the frame";
    EXPECT_TRUE(ScreenBase::IsPopupPresent());
    EXPECT_TRUE(popup->isUpdateInput);
    Frames(1);
    EXPECT_EQ(probe->seen, (std::vector<bool>{true})) << "that frame's updates still saw the popup";
    EXPECT_FALSE(popup->isContentShowing());
    EXPECT_FALSE(ScreenBase::IsPopupPresent());
    Frames(1);
    EXPECT_EQ(probe->seen, (std::vector<bool>{true, false})) << "clear from the start of the next frame";
}

TEST_F(ScreenFramework, TwoClosingClicksCloseOnceAndReopeningCallsTheCloseOff) {
    TestPopup* popup = MakePopup();
    Frames(1);
    popup->Open();
    Frames(7);
    back->Click();
    back->Click();
    // A third request to close: the popup is still armed during this frame, so its input check
    // sees the key while the exit is already pending.
    world.input().ReportBackKey();
    Frames(1);
    EXPECT_EQ(popup->afterClose, 1) << "one close, one after-close step";

    // Closing and reopening within one frame leaves the popup open, switch set.
    popup->Open();
    Frames(7);
    back->Click();
    popup->Open();
    Frames(1);
    EXPECT_TRUE(popup->isContentShowing());
    EXPECT_TRUE(ScreenBase::IsPopupPresent());
    EXPECT_EQ(popup->afterClose, 1);
    Frames(7);
    EXPECT_TRUE(popup->isUpdateInput) << "still armed: it was never closed";
}

TEST_F(ScreenFramework, AScreenClosedBeforeItArmsStaysUnarmed) {
    TestPopup* popup = MakePopup();
    popup->delayedClose = false;
    Frames(1);
    popup->InitScreen();
    Frames(2);
    popup->ExitScreen();
    // Twelve frames are 0.2 s, twice the arming time, so a wait that had survived the close would
    // have armed the screen by now.
    Frames(12);
    EXPECT_FALSE(popup->isUpdateInput);
    EXPECT_EQ(popup->inputChecks, 0);

    // Opening twice arms from the first opening, as two arming routines run.
    popup->InitScreen();
    Frames(3);
    popup->InitScreen();
    // Six frames have passed since the first opening, 0.1 s, but only three since the second, 0.05
    // s. Being armed here shows that the second opening did not restart the wait.
    Frames(3);
    EXPECT_TRUE(popup->isUpdateInput);
}

TEST_F(ScreenFramework, ASourceTextOpensWithoutMovingAnything) {
    TestPopup* popup = MakePopup();
    Node* panel = Rect("Panel", content, {540, 960}, {400, 400});
    auto* move = panel->AddComponent<game::GuiMove>();
    move->targetPos = {0, 500, 0};
    popup->screenObjects = {move};
    Frames(1);
    // C++ prefers the built-in conversion from a character pointer to bool over the one that
    // constructs a std::string, so a literal needs an overload of its own to avoid the bool form.
    popup->InitScreen("HUD");  // a text literal is a source, not a bool
    EXPECT_EQ(popup->callSource, "HUD");
    EXPECT_TRUE(popup->isContentShowing());
    Frames(40);
    // Forty frames are 0.67 s, longer than the slides in these tests take, so a slide started by
    // mistake would have left the panel at (0, 500, 0).
    EXPECT_EQ(panel->localPosition(), Vec3(0.f));
}

// ---- sliding elements ----

class Slides : public ScreenFramework {
  protected:
    void SetUp() override {
        ScreenFramework::SetUp();
        popup = MakePopup();
        popup->delayedClose = false;
        // Must be set before the first frame at the end of this method, since that is when a
        // screen hides its content.
        popup->disableScreenOnAwake = false;  // the content stays up, so slides out can be seen
        inPanel = Rect("In", content, {540, 960}, {400, 400});
        // Has to come before the GuiMove is added, because the component takes its initial
        // position from where the node stands at that moment.
        inPanel->SetLocalPosition({0, -2000, 0});
        outPanel = Rect("Out", content, {540, 960}, {400, 400});
        idle = Rect("Idle", content, {540, 960}, {400, 400});
        idle->SetLocalPosition({7, 7, 0});
        slideIn = inPanel->AddComponent<game::GuiMove>();  // created at (0, -2000): that is initPos
        slideIn->targetPos = {0, 0, 0};
        slideOut = outPanel->AddComponent<game::GuiMove>();
        slideOut->targetPos = {0, 100, 0};
        slideOut->exitPos = {1500, 100, 0};
        auto* idleMove = idle->AddComponent<game::GuiMove>();
        idleMove->targetPos = {0, 900, 0};
        // Its target differs from where it stands, so if the screen moved it by mistake, the
        // position would no longer be (7, 7, 0).
        idle->SetActive(false);
        popup->screenObjects = {slideIn, slideOut, idleMove};
        Frames(1);
    }
    TestPopup* popup = nullptr;
    Node* inPanel = nullptr;
    Node* outPanel = nullptr;
    Node* idle = nullptr;
    game::GuiMove* slideIn = nullptr;
    game::GuiMove* slideOut = nullptr;
};

TEST_F(Slides, OpeningAtOncePlacesEveryElementAtItsTarget) {
    popup->InitScreen(true);
    EXPECT_EQ(inPanel->localPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(outPanel->localPosition(), Vec3(0, 100, 0));
    EXPECT_EQ(idle->localPosition(), Vec3(7, 7, 0)) << "an element whose own flag is off is skipped";
    Frames(40);
    EXPECT_EQ(inPanel->localPosition(), Vec3(0, 0, 0));
}

TEST_F(Slides, ElementsSlideInOnRealTimeAndOutToTheirExitOrStart) {
    world.time().SetTimeScale(0.f);  // a paused game still slides its screens
    popup->InitScreen();
    EXPECT_EQ(inPanel->localPosition(), Vec3(0, -2000, 0)) << "starts from its initial position";
    Frames(6);
    // Only bounded on both sides, so the check holds whatever easing curve the slide follows.
    const float y = inPanel->localPosition().y;
    EXPECT_GT(y, -2000.f);
    EXPECT_LT(y, 0.f);
    Frames(30);  // 0.5 s
    EXPECT_EQ(inPanel->localPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(outPanel->localPosition(), Vec3(0, 100, 0));

    popup->ExitScreen();
    Frames(31);
    EXPECT_EQ(inPanel->localPosition(), Vec3(0, -2000, 0)) << "a zero exit position: back to the start";
    EXPECT_EQ(outPanel->localPosition(), Vec3(1500, 100, 0)) << "any other exit position as it stands";
    EXPECT_EQ(idle->localPosition(), Vec3(7, 7, 0));

    // Opening again restarts the slides from the initial positions, even mid-slide.
    popup->InitScreen();
    Frames(3);
    popup->InitScreen();
    // Before the second opening this panel had been at its exit, (1500, 100), and then three
    // frames into a new slide. Zero is where it stood when its GuiMove was added.
    EXPECT_EQ(outPanel->localPosition(), Vec3(0, 0, 0));
}

TEST_F(Slides, ASlideOnGameTimeWaitsWhileTheGameIsPaused) {
    slideIn->ignoreTimeScale = false;
    world.time().SetTimeScale(0.f);
    popup->InitScreen();
    Frames(40);
    EXPECT_EQ(inPanel->localPosition(), Vec3(0, -2000, 0));
    world.time().SetTimeScale(1.f);
    Frames(40);
    EXPECT_EQ(inPanel->localPosition(), Vec3(0, 0, 0));
}

// ---- button feedback ----

TEST_F(ScreenFramework, ButtonFeedbackShrinksOnPressAndGrowsOnRollOver) {
    TestPopup* popup = MakePopup();
    // Set before the feedback component is added, so that the scale it remembers is (2, 2, 1).
    // Using a scale other than 1 shows that feedback multiplies this scale and does not replace
    // it.
    ok->node().SetLocalScale({2, 2, 1});
    auto* feedback = ok->node().AddComponent<game::GUIButton>();
    Frames(1);
    popup->Open();
    Frames(7);
    EXPECT_EQ(feedback->initButtonScale, Vec3(2, 2, 1));
    feedback->OnRollOver();
    // Rolling over multiplies each axis by 1.1: 2 becomes 2.2 and 1 becomes 1.1. A press uses
    // 0.95, giving 1.9 and 0.95.
    EXPECT_EQ(ok->node().localScale(), Vec3(2.2f, 2.2f, 1.1f));
    feedback->OnRollOff();
    EXPECT_EQ(ok->node().localScale(), Vec3(2, 2, 1));

    // A real press: down shrinks, up restores, and the screen still gets the click.
    world.input().ReportPointer(0, true, {300, 300});
    Frames(1);
    EXPECT_EQ(ok->node().localScale(), Vec3(1.9f, 1.9f, 0.95f));
    world.input().ReportPointer(0, false, {300, 300});
    Frames(1);
    EXPECT_EQ(ok->node().localScale(), Vec3(2, 2, 1));
    EXPECT_EQ(popup->okActs, 1);

    // Turns off the roll-over growth alone; the press below still shrinks the button.
    feedback->isRollOverButton = false;
    feedback->OnRollOver();
    EXPECT_EQ(ok->node().localScale(), Vec3(2, 2, 1)) << "not a roll-over button";
    feedback->OnTouchDown();
    EXPECT_EQ(ok->node().localScale(), Vec3(1.9f, 1.9f, 0.95f));
    feedback->OnTouchRelease();
    EXPECT_EQ(ok->node().localScale(), Vec3(2, 2, 1));
}

// ---- fade and camera holder ----

TEST_F(ScreenFramework, AFadeInThenOutEndsTransparentWithItsColliderOff) {
    Node* fade = world.CreateNode("Fade");
    fade->AddComponent<engine::MeshRenderer>();
    auto* collider = fade->AddComponent<engine::BoxCollider>();
    collider->SetEnabled(false);
    auto* screenFade = fade->AddComponent<game::ScreenFade>();
    screenFade->fadeRate = 0.1f;
    Frames(1);
    ASSERT_NE(screenFade->thisMaterial, nullptr);
    EXPECT_EQ(game::ScreenFade::screenFade, screenFade);
    screenFade->thisMaterial->color.a = 0.f;

    screenFade->ShowFadeInEffect();
    EXPECT_TRUE(collider->enabled()) << "it catches touches at once";
    Frames(5);
    // From 0 at a rate of 0.1, the value 0.6 is six steps after five frames: one step comes on top
    // of those the frames make.
    EXPECT_NEAR(screenFade->alpha(), 0.6f, 1e-4f) << "one step per frame";
    Frames(10);
    EXPECT_FLOAT_EQ(screenFade->alpha(), 1.f);
    screenFade->ShowFadeOutEffect();
    Frames(4);
    EXPECT_TRUE(collider->enabled());
    Frames(10);
    EXPECT_FLOAT_EQ(screenFade->alpha(), 0.f);
    EXPECT_FALSE(collider->enabled());

    // Changing direction mid-fade stops the other fade.
    screenFade->ShowFadeInEffect();
    Frames(3);
    screenFade->ShowFadeOutEffect();
    // If the fade-in were still running, it would keep raising alpha against the fade-out, and the
    // value would not settle at 0 with the collider off.
    Frames(20);
    EXPECT_FLOAT_EQ(screenFade->alpha(), 0.f);
    EXPECT_FALSE(collider->enabled());
}

TEST_F(ScreenFramework, AFadeOnTheCanvasBlocksTouchesWhileItIsUp) {
    TestPopup* popup = MakePopup();
    // Created after the popup under the same canvas, so it lies above the popup and meets touches
    // first.
    Node* fade = Rect("Fade", canvas, {540, 960}, {1080, 1920});
    auto* image = fade->AddComponent<engine::UiImage>();
    image->color = {0, 0, 0, 0};
    // Starts off, so the fade-in has to turn touch blocking on for the first tap below to be
    // stopped.
    image->raycastTarget = false;
    auto* screenFade = fade->AddComponent<game::ScreenFade>();
    screenFade->fadeRate = 0.25f;
    Frames(1);
    popup->Open();
    Frames(7);
    screenFade->ShowFadeInEffect();
    Frames(5);
    EXPECT_FLOAT_EQ(image->color.a, 1.f);
    Tap({300, 300});
    EXPECT_EQ(popup->okActs, 0) << "the fade is on top";
    screenFade->ShowFadeOutEffect();
    Frames(5);
    Tap({300, 300});
    EXPECT_EQ(popup->okActs, 1);
}

TEST_F(ScreenFramework, TheControllerHoldsTheInterfaceCamera) {
    Node* n = world.CreateNode("GuiCamera");
    auto* camera = n->AddComponent<engine::Camera>();
    auto* controller = n->AddComponent<game::GuiController>();
    // Checked without running a frame: the controller is available as soon as the component is
    // added.
    EXPECT_EQ(game::GuiController::instance(), controller);
    EXPECT_EQ(game::GuiController::GetGuiCam(), camera);
    world.Destroy(n);
    Frames(1);
    EXPECT_EQ(game::GuiController::GetGuiCam(), nullptr);
}

}  // namespace
