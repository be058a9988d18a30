// User-interface controls: canvas scaling, rectangle layout, hit testing, buttons, sliders, text
// fields, text layout, fills and the draw list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/support/log_capture.h"

#include "allocation_counter.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/font_library.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_slider.h"
#include "engine/ui/ui_text.h"
#include "engine/ui/ui_text_input.h"
#include "engine/ui/ui_textures.h"

namespace {

using engine::Canvas;
using engine::FillMethod;
using engine::Node;
using engine::RectTransform;
using engine::TextAnchor;
using engine::TextLayout;
using engine::UiButton;
using engine::UiButtonEvent;
using engine::UiDrawCommand;
using engine::UiEventSystem;
using engine::UiImage;
using engine::UiRect;
using engine::UiSlider;
using engine::UiText;
using engine::UiTextInput;
using engine::Vec2;
using engine::Vec3;

constexpr double kFrame = 1.0 / 60.0;

// Compares in screen pixels with a small allowance for float rounding in the scaling. The text in
// `what` tells apart checks that share a loop.
void ExpectRect(const UiRect& r, float x0, float y0, float x1, float y1, const std::string& what = {}) {
    EXPECT_NEAR(r.xMin, x0, 1e-3f) << what;
    EXPECT_NEAR(r.yMin, y0, 1e-3f) << what;
    EXPECT_NEAR(r.xMax, x1, 1e-3f) << what;
    EXPECT_NEAR(r.yMax, y1, 1e-3f) << what;
}

// Records what a handler above the buttons hears.
class ButtonProbe : public engine::Component, public engine::UiButtonHandler {
  public:
    // Keeps each event as "name:event", such as "Back:Down", so a test can compare a whole
    // sequence, order included, in one check.
    bool OnUiButtonEvent(UiButton& button, UiButtonEvent event) override {
        heard.push_back(button.name() + ":" + Name(event));
        return consume;
    }
    // Stores a copy, because a string_view need not stay valid after the call.
    void OnMessage(std::string_view message) override { messages.emplace_back(message); }
    // The switch has no default, so a compiler can warn when a new event is not handled. The "?"
    // is reached only by a value outside the enumerators.
    static std::string Name(UiButtonEvent e) {
        switch (e) {
            case UiButtonEvent::Down:
                return "Down";
            case UiButtonEvent::Up:
                return "Up";
            case UiButtonEvent::Enter:
                return "Enter";
            case UiButtonEvent::Exit:
                return "Exit";
            case UiButtonEvent::Click:
                return "Click";
        }
        return "?";
    }
    std::vector<std::string> heard;
    std::vector<std::string> messages;
    bool consume = true;
};

// Fixture with a world and its event system. Tests build canvases and elements with the helpers,
// report pointer changes to the world's input, and step a frame so that the event system acts on
// them.
class Ui : public ::testing::Test {
  protected:
    // At this size the canvas scale factor is 1, so element positions and sizes can be read as
    // pixels unless a test changes the screen.
    void SetUp() override { world.input().SetScreenSize(1080, 1920); }

    // The canvas goes directly under the root. Creation order matters: of two canvases with equal
    // sort order, the one made later is on top.
    Canvas* MakeCanvas(const std::string& name, int sortOrder = 0) {
        Node* n = world.CreateNode(name);
        Canvas* c = n->AddComponent<Canvas>();
        c->sortOrder = sortOrder;
        return c;
    }
    // An element with a rectangle: anchors, pivot, position, size.
    Node* Element(const std::string& name, Node* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos,
                  Vec2 size) {
        // When both anchors are equal, size is the element's own size. When they differ, it is
        // added to the span between them: -40 across a 1080 wide parent gives a width of 1040.
        Node* n = world.CreateNode(name, parent);
        auto* rt = n->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->pivot = pivot;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return n;
    }
    // A centred box of `size` at reference point `center` of its parent's lower-left corner.
    Node* Box(const std::string& name, Node* parent, Vec2 center, Vec2 size) {
        // For example, center {540, 960} and size {400, 200} cover x 340 to 740 and y 860 to 1060
        // in a parent that starts at 0, 0.
        return Element(name, parent, Vec2(0.f), Vec2(0.f), Vec2(0.5f), center, size);
    }
    // The image is the graphic that a touch hits and whose colour shows the button's state.
    UiButton* Button(const std::string& name, Node* parent, Vec2 center, Vec2 size) {
        Node* n = Box(name, parent, center, size);
        n->AddComponent<UiImage>();
        return n->AddComponent<UiButton>();
    }
    void Frame() { world.Step(kFrame); }
    // The report alone only changes the input; the frame after it makes the event system react. To
    // drag, a test reports the same pointer as down at a new place and steps again.
    void Down(Vec2 p) {
        world.input().ReportPointer(0, true, p);
        Frame();
    }
    void Up(Vec2 p) {
        world.input().ReportPointer(0, false, p);
        Frame();
    }
    // Press and release fall in two separate frames, so the button sees the down state before the
    // lift.
    void Tap(Vec2 p) {
        Down(p);
        Up(p);
    }

    // Must come before the event system, which is built from it and has to be destroyed first.
    engine::World world{3};
    UiEventSystem events{world};
};

// ---- canvas scaling and layout ----

TEST_F(Ui, CanvasScalesFromThePortraitReferenceByWidthHeightOrABlend) {
    struct Case {
        float w, h, match, factor;
    };
    // The reference is 1080 x 1920. At 1080 x 2400 the width gives 1 and the height 2400 / 1920 =
    // 1.25. A match of 0.5 gives the geometric mean, sqrt(1.25) or about 1.118, and not the
    // average 1.125.
    const Case cases[] = {
        {1080, 1920, 0.f, 1.f},
        {540, 960, 0.f, 0.5f},
        {540, 960, 1.f, 0.5f},
        {1440, 2560, 0.f, 4.f / 3},
        {1080, 2400, 0.f, 1.f},
        {1080, 2400, 1.f, 1.25f},
        {1080, 2400, 0.5f, std::sqrt(1.25f)},
        {720, 1920, 0.f, 2.f / 3},
        {720, 1920, 1.f, 1.f},
    };
    Canvas* canvas = MakeCanvas("Canvas");
    for (const Case& c : cases) {
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->ScaleFactorFor(c.w, c.h), c.factor, 1e-5f)
            << c.w << "x" << c.h << " match " << c.match;
        // Checks the same factor again through the live screen size, with no frame stepped in
        // between.
        world.input().SetScreenSize(static_cast<int>(c.w), static_cast<int>(c.h));
        EXPECT_NEAR(canvas->scaleFactor(), c.factor, 1e-5f);
    }
    // A width of 0 would make the factor 0 or undefined; 1 is the expected fallback.
    EXPECT_FLOAT_EQ(canvas->ScaleFactorFor(0.f, 100.f), 1.f) << "a degenerate screen does not divide by zero";
}

TEST_F(Ui, AnchorsAndPivotsPlaceElementsOnEveryScreenSize) {
    Canvas* canvas = MakeCanvas("Canvas");
    // Pinned to the top-right corner, 20 in and 30 down.
    Node* corner = Element("Corner", &canvas->node(), {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100});
    // Stretched along the bottom edge with a 20 margin on each side, 150 high, 20 up.
    Node* bar = Element("Bar", &canvas->node(), {0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {-40, 150});
    // A child of the bar, centred in it.
    Node* label = Element("Label", bar, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 50});

    struct Case {
        int w, h;
        UiRect corner, bar, label;
    };
    // In the first case the corner's right edge is 1080 - 20 = 1060 and its top 1920 - 30 = 1890,
    // less 200 and 100 for the other edges. The bar is 1080 - 40 = 1040 wide. Its centre is (540,
    // 95), so the 300 x 50 label runs from 390 to 690 and from 70 to 120.
    const Case cases[] = {
        {1080, 1920, {860, 1790, 1060, 1890}, {20, 20, 1060, 170}, {390, 70, 690, 120}},
        // Half size: everything scales by one half.
        {540, 960, {430, 895, 530, 945}, {10, 10, 530, 85}, {195, 35, 345, 60}},
        // A taller phone matched by width: same widths, the corner follows the top.
        {1080, 2400, {860, 2270, 1060, 2370}, {20, 20, 1060, 170}, {390, 70, 690, 120}},
    };
    for (const Case& c : cases) {
        world.input().SetScreenSize(c.w, c.h);
        const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
        // No frame is stepped after the screen changes, so the rectangle has to be worked out from
        // the current size when asked for, parents included.
        const UiRect r1 = corner->GetComponent<RectTransform>()->GetScreenRect();
        ExpectRect(r1, c.corner.xMin, c.corner.yMin, c.corner.xMax, c.corner.yMax, "corner " + at);
        const UiRect r2 = bar->GetComponent<RectTransform>()->GetScreenRect();
        ExpectRect(r2, c.bar.xMin, c.bar.yMin, c.bar.xMax, c.bar.yMax, "bar " + at);
        const UiRect r3 = label->GetComponent<RectTransform>()->GetScreenRect();
        ExpectRect(r3, c.label.xMin, c.label.yMin, c.label.xMax, c.label.yMax, "label " + at);
    }
}

TEST_F(Ui, NodePositionMovesAndNodeScaleScalesAboutThePivot) {
    Canvas* canvas = MakeCanvas("Canvas");
    Node* panel = Box("Panel", &canvas->node(), {540, 960}, {400, 200});
    Node* child = Box("Child", panel, {0, 0}, {100, 100});  // centred on the panel's lower-left corner
    auto* rt = panel->GetComponent<RectTransform>();
    // The panel's lower-left corner is (340, 860). The child is centred there, so it reaches 50 to
    // each side and lies partly outside its parent.
    ExpectRect(rt->GetScreenRect(), 340, 860, 740, 1060);
    ExpectRect(child->GetComponent<RectTransform>()->GetScreenRect(), 290, 810, 390, 910);

    // A slide moves the node's local position: the element and its children follow.
    panel->SetLocalPosition({0, -1000, 0});
    // The anchored position is untouched; the node's local y of -1000 is added to it, so the
    // bottom goes from 860 to -140.
    ExpectRect(rt->GetScreenRect(), 340, -140, 740, 60);
    ExpectRect(child->GetComponent<RectTransform>()->GetScreenRect(), 290, -190, 390, -90);

    // Scale 1.1 about the centre, children included.
    panel->SetLocalPosition({0, 0, 0});
    panel->SetLocalScale({1.1f, 1.1f, 1.f});
    // About the centre (540, 960) the half size grows from 200 x 100 to 220 x 110. The child's
    // centre moves out with the corner to (320, 850) and its half size becomes 55.
    ExpectRect(rt->GetScreenRect(), 320, 850, 760, 1070);
    ExpectRect(child->GetComponent<RectTransform>()->GetScreenRect(), 265, 795, 375, 905);

    // A plain node without a RectTransform covers its parent.
    panel->SetLocalScale({1, 1, 1});
    Node* plain = world.CreateNode("Plain", panel);
    // Asks the layout directly, since this node has no RectTransform to query. Scale is back at 1,
    // so the panel's first rectangle is expected.
    ExpectRect(engine::UiLayout::ElementOf(*plain).screenRect, 340, 860, 740, 1060);
}

// ---- hit testing ----

TEST_F(Ui, HitTestingFindsTheTopmostTargetBySortOrderThenHierarchy) {
    Canvas* front = MakeCanvas("Front", 10);  // first in the hierarchy, but sorted on top
    Canvas* back = MakeCanvas("Back", 5);
    // Under covers x 300 to 700 and Over x 400 to 800, both y 300 to 700. At x 350 only Under can
    // be hit, and from 400 to 700 they overlap.
    Node* under = Box("Under", &back->node(), {500, 500}, {400, 400});
    under->AddComponent<UiImage>();
    Node* over = Box("Over", &back->node(), {600, 500}, {400, 400});  // a later sibling: on top
    over->AddComponent<UiImage>();
    // Its centre is at (450, 350) on the screen, where all three elements overlap, so that point
    // tests a child against both its parent and its parent's sibling.
    Node* overChild = Box("OverChild", over, {50, 50}, {60, 60});  // near over's lower-left corner
    overChild->AddComponent<UiImage>();

    // Raycast works from the current tree: no frame is stepped anywhere in this test, though sort
    // orders and active states change between calls.
    EXPECT_EQ(events.Raycast({350, 500}).target, under) << "only Under is there";
    EXPECT_EQ(events.Raycast({550, 500}).target, over) << "the later sibling is on top";
    EXPECT_EQ(events.Raycast({450, 350}).target, overChild) << "a child is above its parent";
    EXPECT_EQ(events.Raycast({50, 50}).target, nullptr);

    Node* cover = Box("Cover", &front->node(), {500, 500}, {200, 200});
    cover->AddComponent<UiImage>();
    EXPECT_EQ(events.Raycast({500, 500}).target, cover) << "the higher sort order wins";
    // Now below the 5 of the other canvas, so Over wins although Cover still lies across the same
    // point.
    front->sortOrder = 0;
    EXPECT_EQ(events.Raycast({500, 500}).target, over) << "a lower sort order is beneath";
    front->sortOrder = 5;
    // With equal orders the hierarchy decides, and Back was created after Front.
    EXPECT_EQ(events.Raycast({500, 500}).target, over) << "equal orders: the later canvas in the hierarchy";

    // Targets that do not catch touches let them through.
    front->sortOrder = 10;
    cover->GetComponent<UiImage>()->raycastTarget = false;
    EXPECT_EQ(events.Raycast({500, 500}).target, over);
    // The point tried next lies on OverChild, which is still active itself but must go with its
    // inactive parent.
    over->SetActive(false);
    EXPECT_EQ(events.Raycast({450, 350}).target, under) << "an inactive element and its children are not hit";
    // Cover catches touches again, so the miss that follows can only come from its canvas being
    // inactive.
    cover->GetComponent<UiImage>()->raycastTarget = true;
    front->node().SetActive(false);
    EXPECT_EQ(events.Raycast({500, 500}).target, under) << "an inactive canvas is not hit";
}

TEST_F(Ui, PointerOverUiFollowsTheFirstTouchOfTheFrame) {
    Canvas* canvas = MakeCanvas("Canvas");
    // Covers the full width from y 1500 to 1900.
    Box("Panel", &canvas->node(), {540, 1700}, {1080, 400})->AddComponent<UiImage>();
    EXPECT_FALSE(events.IsPointerOverUi()) << "no touch";
    Down({540, 1800});
    EXPECT_TRUE(events.IsPointerOverUi());
    // The overload that takes a point tests that point, whatever the touch is doing: both calls
    // are made while the finger rests at (540, 1800).
    EXPECT_TRUE(events.IsPointerOverUi({100, 1600}));
    EXPECT_FALSE(events.IsPointerOverUi({100, 200}));
    world.input().ReportPointer(0, true, {540, 300});
    Frame();
    EXPECT_FALSE(events.IsPointerOverUi()) << "the touch moved onto the world";
    Up({540, 300});
    // One more frame after the lift, with no touch left to be over anything.
    Frame();
    EXPECT_FALSE(events.IsPointerOverUi());
}

// ---- buttons ----

TEST_F(Ui, ATapClicksTheButtonAndListenersTellButtonsApartByIdentityAndName) {
    Canvas* canvas = MakeCanvas("Canvas");
    // Anchors from 0 to 1 with a size of 0 make it fill the canvas. As the parent of both buttons,
    // it lets the probe hear the events of each.
    Node* screen = Element("Screen", &canvas->node(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* probe = screen->AddComponent<ButtonProbe>();
    UiButton* back = Button("Back", screen, {200, 200}, {200, 100});
    UiButton* ok = Button("Ok", screen, {800, 200}, {200, 100});
    std::vector<UiButton*> byIdentity;
    std::vector<std::string> global;
    back->AddListener([&byIdentity](UiButton& b) { byIdentity.push_back(&b); });
    ok->AddListener([&byIdentity](UiButton& b) { byIdentity.push_back(&b); });
    // Registered on the event system instead of a button, so it hears the clicks of both and has
    // to tell them apart by name.
    events.AddClickListener([&global](UiButton& b) { global.push_back(b.name()); });

    // Off the centre on purpose: the button covers x 100 to 300 and y 150 to 250, so this is still
    // a hit.
    Tap({210, 190});
    Tap({800, 200});
    Tap({500, 500});  // nothing there
    ASSERT_EQ(byIdentity.size(), 2u);
    EXPECT_EQ(byIdentity[0], back);
    EXPECT_EQ(byIdentity[1], ok);
    EXPECT_EQ(global, (std::vector<std::string>{"Back", "Ok"}));
    // Click follows Up, and Exit comes last, because a lifted finger is no longer over anything.
    // The tap on the empty spot adds no entry.
    EXPECT_EQ(probe->heard,
              (std::vector<std::string>{"Back:Enter", "Back:Down", "Back:Up", "Back:Click", "Back:Exit",
                                        "Ok:Enter", "Ok:Down", "Ok:Up", "Ok:Click", "Ok:Exit"}));
}

TEST_F(Ui, APressThatLeavesTheButtonDoesNotClickUnlessItComesBack) {
    Canvas* canvas = MakeCanvas("Canvas");
    auto* probe = canvas->node().AddComponent<ButtonProbe>();
    UiButton* b = Button("B", &canvas->node(), {500, 500}, {200, 200});
    int clicks = 0;
    b->AddListener([&clicks](UiButton&) { ++clicks; });

    Down({500, 500});
    EXPECT_TRUE(b->isPressed());
    EXPECT_EQ(b->node().GetComponent<UiImage>()->drawColor(), b->pressedColor);
    // The button covers 400 to 600 both ways, so (900, 900) is well off it while the finger stays
    // down.
    world.input().ReportPointer(0, true, {900, 900});
    Frame();
    EXPECT_FALSE(b->isPressed()) << "shows released while the finger is off it";
    Up({900, 900});
    EXPECT_EQ(clicks, 0);
    // Up still reaches the button after Exit, since the press belongs to it until the lift. Only
    // Click is left out.
    EXPECT_EQ(probe->heard, (std::vector<std::string>{"B:Enter", "B:Down", "B:Exit", "B:Up"}));

    // Cleared so that the second press is compared as a sequence of its own.
    probe->heard.clear();
    Down({500, 500});
    world.input().ReportPointer(0, true, {900, 900});
    Frame();
    world.input().ReportPointer(0, true, {450, 450});
    Frame();
    Up({450, 450});
    EXPECT_EQ(clicks, 1) << "lifted over the button it went down on";
    EXPECT_EQ(probe->heard, (std::vector<std::string>{"B:Enter", "B:Down", "B:Exit", "B:Enter", "B:Up",
                                                      "B:Click", "B:Exit"}));

    // A touch that goes down elsewhere and slides onto the button does not click it.
    Down({900, 900});
    world.input().ReportPointer(0, true, {500, 500});
    Frame();
    Up({500, 500});
    // Still the 1 from the press before: where a touch goes down decides which button it can
    // click.
    EXPECT_EQ(clicks, 1);
}

TEST_F(Ui, ButtonsThatAreNotInteractableOrCoveredTakeNoClicks) {
    Canvas* canvas = MakeCanvas("Canvas");
    UiButton* b = Button("B", &canvas->node(), {500, 500}, {200, 200});
    int clicks = 0;
    b->AddListener([&clicks](UiButton&) { ++clicks; });
    b->interactable = false;
    // Tries both ways in: a real tap and a direct call to Click, which reports the refusal by
    // returning false.
    Tap({500, 500});
    EXPECT_FALSE(b->Click());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(b->node().GetComponent<UiImage>()->drawColor(), b->disabledColor) << "its graphic shows it";
    b->interactable = true;

    // A full-screen blocker above it catches the tap.
    Node* blocker = Element("Fade", &canvas->node(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    blocker->AddComponent<UiImage>()->color.a = 0.f;  // invisible, still a target
    Tap({500, 500});
    EXPECT_EQ(clicks, 0);
    // The point is far from the button, so only the transparent blocker can account for the
    // answer.
    EXPECT_TRUE(events.IsPointerOverUi({10, 10}));
    blocker->SetActive(false);
    Tap({500, 500});
    EXPECT_EQ(clicks, 1);
}

TEST_F(Ui, AButtonWithAMessageSendsItInsteadOfItsClickEvent) {
    Canvas* canvas = MakeCanvas("Canvas");
    Node* screen = Element("Screen", &canvas->node(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* probe = screen->AddComponent<ButtonProbe>();
    UiButton* select = Button("Factory2", screen, {500, 500}, {200, 200});
    // Setting this text replaces the Click event: the handler above still hears Enter, Down, Up
    // and Exit, and gets the whole string, argument included, as a message.
    select->onClick = "OnFactorySelect 2";
    Tap({500, 500});
    EXPECT_EQ(probe->messages, (std::vector<std::string>{"OnFactorySelect 2"}));
    EXPECT_EQ(probe->heard,
              (std::vector<std::string>{"Factory2:Enter", "Factory2:Down", "Factory2:Up", "Factory2:Exit"}));

    // With a target the message goes there only.
    Node* other = world.CreateNode("Other");
    auto* otherProbe = other->AddComponent<ButtonProbe>();
    select->onClickTarget = other;
    Tap({500, 500});
    // Still the one message from the first tap, so the screen above the button did not get the
    // second.
    EXPECT_EQ(probe->messages.size(), 1u);
    EXPECT_EQ(otherProbe->messages, (std::vector<std::string>{"OnFactorySelect 2"}));
}

TEST_F(Ui, ButtonsArePressedByNameTheTopmostActiveOneAndFromScripts) {
    Canvas* low = MakeCanvas("Low", 0);
    Canvas* high = MakeCanvas("High", 1);
    // Both buttons share a name and a place. They differ only in their canvas's sort order, so the
    // count that rises shows which was chosen.
    UiButton* a = Button("Back", &low->node(), {200, 200}, {100, 100});
    UiButton* b = Button("Back", &high->node(), {200, 200}, {100, 100});
    int aClicks = 0;
    int bClicks = 0;
    a->AddListener([&aClicks](UiButton&) { ++aClicks; });
    b->AddListener([&bClicks](UiButton&) { ++bClicks; });

    // Clicks within the call, with no pointer report and no frame.
    EXPECT_TRUE(events.PressButton("Back"));
    EXPECT_EQ(bClicks, 1) << "the one on top";
    b->node().SetActive(false);
    EXPECT_TRUE(events.PressButton("Back"));
    EXPECT_EQ(aClicks, 1) << "inactive buttons are skipped";
    EXPECT_FALSE(events.PressButton("Missing"));

    // The script's press step goes through the resolver.
    engine::InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(R"([{"t": 0.0, "press": "Back"}, {"t": 0.0, "press": "Nope"}])", error))
        << error;
    // The resolver is what lets a script step name a button; the script itself is handed only the
    // input when it is fed.
    script.SetResolvers(UiEventSystem::WithPressResolver());
    testsupport::LogCapture log;
    // WithPressResolver takes no world, so the fixture's world is made the current one before any
    // step is fed.
    world.MakeCurrent();
    script.Feed(0.0, world.input());
    // The button on the higher canvas is still inactive, so the lower one takes the press, its
    // second. The unknown name is logged and does not stop the script.
    EXPECT_EQ(aClicks, 2);
    EXPECT_TRUE(log.Contains("no button named 'Nope'"));
}

TEST_F(Ui, AScriptPressWithUntilWaitsForTheButtonAndPressesItOnce) {
    Canvas* canvas = MakeCanvas("Screen", 0);
    UiButton* buy = Button("Buy", &canvas->node(), {200, 200}, {100, 100});
    int clicks = 0;
    buy->AddListener([&clicks](UiButton&) { ++clicks; });
    // Starts disabled, so when its step falls due at 1.0 s the script finds the button but cannot
    // press it yet.
    buy->interactable = false;

    engine::InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(R"([{"t": 1.0, "press": "Buy", "until": 3.0},
                                 {"t": 1.0, "press": "Gone", "until": 2.0}])",
                             error))
        << error;
    script.SetResolvers(UiEventSystem::WithPressResolver());
    testsupport::LogCapture log;
    world.MakeCurrent();
    // Too early for either step. From 1.0 s both are due and are tried again at each feed until
    // they succeed or their time runs out.
    script.Feed(0.5, world.input());
    script.Feed(1.0, world.input());
    script.Feed(1.5, world.input());
    EXPECT_EQ(clicks, 0) << "a disabled button is not pressed";
    buy->interactable = true;
    // The first feed after the button is enabled presses it; the feed at 1.7 s must not press it
    // again.
    script.Feed(1.6, world.input());
    script.Feed(1.7, world.input());
    EXPECT_EQ(clicks, 1) << "pressed the first frame it could be";
    EXPECT_FALSE(log.Contains("'Gone' could be pressed")) << "still waiting for it";
    // Past Gone's limit of 2 s, so its failure is logged now. It is still before Buy's limit of 3
    // s, so a step that had not been marked done would click a second time.
    script.Feed(2.5, world.input());
    EXPECT_EQ(clicks, 1) << "and only once";
    EXPECT_TRUE(log.Contains("no button named 'Gone' could be pressed by 2 s"));

    // A limit earlier than the step's own time and one that is not a number are both refused while
    // parsing, and the error names the field.
    for (const char* bad : {R"([{"t": 2.0, "press": "Buy", "until": 1.0}])",
                            R"([{"t": 2.0, "press": "Buy", "until": "later"}])"}) {
        EXPECT_FALSE(script.Parse(bad, error)) << bad;
        EXPECT_NE(error.find("until"), std::string::npos) << error;
    }
}

TEST_F(Ui, APressedButtonThatGoesAwayIsLetGo) {
    Canvas* canvas = MakeCanvas("Canvas");
    UiButton* b = Button("B", &canvas->node(), {500, 500}, {200, 200});
    int clicks = 0;
    b->AddListener([&clicks](UiButton&) { ++clicks; });
    Down({500, 500});
    b->node().SetActive(false);
    // Lets the event system notice that the pressed button is gone. It is active again before the
    // lift, so only a press already dropped explains the missing click.
    Frame();
    b->node().SetActive(true);
    Up({500, 500});
    EXPECT_EQ(clicks, 0) << "deactivated mid-press: no click";
    Down({500, 500});
    // The step that follows carries out the destruction, so the button pointer must not be used
    // after it.
    world.Destroy(&b->node());
    Frame();
    Up({500, 500});  // nothing left to touch; must not crash
    EXPECT_EQ(clicks, 0);
}

// ---- sliders ----

TEST_F(Ui, SlidersFollowTheDragAlongTheirRectangle) {
    Canvas* canvas = MakeCanvas("Canvas");
    Node* n = Box("Music", &canvas->node(), {540, 1000}, {800, 80});  // x 140 .. 940
    n->AddComponent<UiImage>();
    Node* fill = Element("Fill", n, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* slider = n->AddComponent<UiSlider>();
    // The slider drives this element: its right anchor follows the value, so the fill spans that
    // share of the slider's width.
    slider->fillRect = fill;
    std::vector<float> seen;
    slider->AddListener([&seen](UiSlider& s) { seen.push_back(s.value()); });

    Down({340, 1000});
    // (340 - 140) / 800 = 0.25. The press alone sets the value, without a drag.
    EXPECT_NEAR(slider->value(), 0.25f, 1e-5f);
    // x gives (740 - 140) / 800 = 0.75. The height is ignored, since the slider holds the pointer
    // once it was pressed on it.
    world.input().ReportPointer(0, true, {740, 1200});  // off the slider vertically: still dragging
    Frame();
    EXPECT_NEAR(slider->value(), 0.75f, 1e-5f);
    EXPECT_NEAR(fill->GetComponent<RectTransform>()->anchorMax.x, 0.75f, 1e-5f);
    world.input().ReportPointer(0, true, {2000, 1000});
    Frame();
    EXPECT_FLOAT_EQ(slider->value(), 1.f) << "clamped at the right end";
    Up({2000, 1000});
    Tap({140, 1000});  // a new press at its left edge
    EXPECT_FLOAT_EQ(slider->value(), 0.f);
    // One call for each change: 0.25, 0.75, 1 and 0. Lifting the finger adds none.
    EXPECT_EQ(seen.size(), 4u);

    // Whole numbers: the settings switches are sliders from 0 to 1.
    slider->wholeNumbers = true;
    // 0.4 rounds to 0, which is the value already held.
    slider->SetValue(0.4f);
    EXPECT_FLOAT_EQ(slider->value(), 0.f);
    Tap({640, 1000});  // 62.5 %
    // (640 - 140) / 800 = 0.625, which rounds up to 1.
    EXPECT_FLOAT_EQ(slider->value(), 1.f);
    const std::size_t before = seen.size();
    slider->SetValue(1.f);
    EXPECT_EQ(seen.size(), before) << "no change, no notification";
    // Changes the value but leaves the listeners out, unlike the SetValue call before it, which
    // was silent only because nothing changed.
    slider->SetValueWithoutNotify(0.f);
    EXPECT_EQ(seen.size(), before);
    EXPECT_FLOAT_EQ(slider->value(), 0.f);
}

// ---- text fields ----

TEST_F(Ui, TextFieldsTakeTypedTextWhileFocused) {
    Canvas* canvas = MakeCanvas("Canvas");
    Node* n = Box("CreditInput", &canvas->node(), {540, 1000}, {600, 100});
    n->AddComponent<UiImage>();
    auto* shown = world.CreateNode("Text", n)->AddComponent<UiText>();
    auto* field = n->AddComponent<UiTextInput>();
    field->textComponent = shown;
    field->contentType = engine::TextContentType::IntegerNumber;
    field->onEndEdit = "SetCredit";
    // Sits on the canvas, above the field, to catch the message sent when an edit ends.
    auto* probe = canvas->node().AddComponent<ButtonProbe>();

    // Text that arrives without focus is lost, not kept for later: after the tap the field holds
    // only what is typed from then on.
    world.input().ReportText("12");
    Frame();
    EXPECT_EQ(field->text(), "") << "not focused yet";
    Tap({540, 1000});
    EXPECT_TRUE(field->isFocused());
    // The leading minus is kept, while the letter and the decimal point are dropped, which leaves
    // "-1234".
    world.input().ReportText("-12a3.4");
    Frame();
    EXPECT_EQ(field->text(), "-1234") << "an integer field drops what is not a digit";
    EXPECT_EQ(shown->text, "-1234");
    // Two backspaces take "-1234" back to "-12", and the 9 makes it "-129". The caret stands after
    // the last of the four characters.
    world.input().ReportText("\b\b9");
    Frame();
    EXPECT_EQ(field->text(), "-129");
    EXPECT_EQ(field->caretPosition(), 4u);
    world.input().ReportBackKey();
    Frame();
    EXPECT_FALSE(field->isFocused()) << "the back key ends the edit";
    EXPECT_EQ(probe->messages, (std::vector<std::string>{"SetCredit"}));

    Tap({540, 1000});
    EXPECT_TRUE(field->isFocused());
    // The field covers x 240 to 840 and y 950 to 1050, so this touch is outside it.
    Tap({100, 100});
    EXPECT_FALSE(field->isFocused()) << "a touch elsewhere ends the edit";
    field->characterLimit = 5;
    // The limit also holds for text set from code: the first five characters stay and the rest is
    // cut.
    field->SetText("123456789");
    EXPECT_EQ(field->text(), "12345");
}

// ---- text ----

class Text : public ::testing::Test {
  protected:
    // Returns a reference so that tests can compare atlases by address. With no atlas there is
    // nothing to refer to, so a missing font is reported as a failure and the run is aborted.
    const engine::FontAtlas& Atlas(int px, const char* font = "DejaVuSans") {
        const engine::FontAtlas* a = engine::FontLibrary::Get().Atlas(font, px);
        if (a == nullptr) {
            ADD_FAILURE() << "the game's fonts ship in assets/fonts";
            std::abort();
        }
        return *a;
    }
};

TEST_F(Text, AtlasesAreBuiltOncePerFontAndSizeAndHandedToTheBackEnd) {
    const engine::FontAtlas& a = Atlas(32);
    // Compares addresses: asking again for the same font and size must give the same object, while
    // another weight or size gives a different one.
    EXPECT_EQ(&Atlas(32), &a);
    EXPECT_NE(&Atlas(32, "DejaVuSans-Bold"), &a);
    EXPECT_NE(&Atlas(33), &a);
    // One byte of coverage per pixel.
    EXPECT_EQ(a.pixels().size(), static_cast<std::size_t>(a.width()) * static_cast<std::size_t>(a.height()));
    // Goes the way a renderer would, from a texture id in the draw list back to the atlas that
    // holds its pixels.
    const engine::UiTextures::Entry* entry = engine::UiTextures::Find(a.textureId());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, engine::UiTextures::Kind::FontAtlas);
    EXPECT_EQ(entry->atlas, &a);
    long inked = 0;
    for (std::uint8_t p : a.pixels()) {
        inked += p > 0 ? 1 : 0;
    }
    EXPECT_GT(inked, 1000) << "glyphs are rendered into the atlas";
    EXPECT_EQ(Atlas(1000).pixelSize(), engine::FontAtlas::kMaxPixelSize)
        << "huge sizes share the largest atlas";
    // Starts only after the atlases above were obtained, so the two lines counted below belong to
    // the two refused names.
    testsupport::LogCapture log;
    EXPECT_EQ(engine::FontLibrary::Get().Atlas("../etc/passwd", 20), nullptr)
        << "font names are file names only";
    EXPECT_EQ(engine::FontLibrary::Get().Atlas("NoSuchFont", 20), nullptr);
    EXPECT_EQ(log.lines(), 2);
}

TEST_F(Text, MeasurementIsDeterministicAndAdds) {
    const engine::FontAtlas& a = Atlas(40);
    const Vec2 one = TextLayout::Measure(a, "1,234.56K");
    EXPECT_EQ(TextLayout::Measure(a, "1,234.56K"), one);
    EXPECT_GT(one.x, 0.f);
    // The descent is negative, so subtracting it adds the part below the baseline.
    EXPECT_NEAR(one.y, a.ascent() - a.descent(), 1e-4f);
    const float w1 = TextLayout::Measure(a, "1").x;
    EXPECT_FLOAT_EQ(TextLayout::Measure(a, "111").x, 3 * w1) << "digits have no kerning between them";
    EXPECT_GT(TextLayout::Measure(a, "WWW").x, TextLayout::Measure(a, "iii").x);
    const Vec2 two = TextLayout::Measure(a, "12\n123456");
    EXPECT_FLOAT_EQ(two.x, TextLayout::Measure(a, "123456").x) << "the widest line";
    // A second line adds one line height; the first still counts as ascent less descent.
    EXPECT_NEAR(two.y, a.lineHeight() + a.ascent() - a.descent(), 1e-4f);
    // Empty text has no height either, not even that of one line.
    EXPECT_EQ(TextLayout::Measure(a, ""), Vec2(0.f));
    EXPECT_FLOAT_EQ(TextLayout::Measure(a, "ab  ").x, TextLayout::Measure(a, "ab").x) << "trailing spaces";
    // An unknown character takes the place of a '?', and cut-off UTF-8 does not run past the end.
    EXPECT_FLOAT_EQ(TextLayout::Measure(a, "\xE4\xB8\x80").x, TextLayout::Measure(a, "?").x);
    EXPECT_FLOAT_EQ(TextLayout::Measure(a, "\xE4\xB8").x, TextLayout::Measure(a, "?").x);
}

TEST_F(Text, LayoutAlignsWrapsAndGivesOneQuadPerVisibleGlyph) {
    const engine::FontAtlas& a = Atlas(40);
    std::vector<engine::GlyphQuad> quads;
    // y grows upwards, so the top of the box is at 200.
    const UiRect box{0, 0, 400, 200};
    TextLayout::Options o;
    o.anchor = TextAnchor::UpperLeft;
    // Returns the number of lines; the glyphs go into `quads`.
    EXPECT_EQ(TextLayout::Layout(a, "Go Go", box, o, quads), 1);
    ASSERT_EQ(quads.size(), 4u) << "the space has no quad";
    // A glyph's drawn edge need not sit exactly on the pen position, hence the slack of 2 pixels.
    EXPECT_GE(quads[0].rect.xMin, -2.f);
    EXPECT_LE(quads[0].rect.yMax, 200.f);
    // The baseline of the first line is one ascent below the top of the box, and the top of the
    // "G" has to be above it.
    EXPECT_GT(quads[0].rect.yMax, 200.f - a.ascent());

    // Right and bottom alignment put the end of the line at the lower-right corner.
    o.anchor = TextAnchor::LowerRight;
    // The vector is passed again without being cleared: each layout replaces what it held, as the
    // count of 2 for "HH" shows further down.
    TextLayout::Layout(a, "Go", box, o, quads);
    EXPECT_NEAR(quads.back().rect.xMax, 400.f, a.pixelSize() * 0.2f);
    EXPECT_GE(quads.back().rect.yMin, -1.f);
    // Neither letter of "Go" goes below the baseline, which here lies one descent above the bottom
    // of the box.
    EXPECT_LT(quads.back().rect.yMin, -a.descent() + 2.f);

    // Centred text sits symmetric in the box.
    o.anchor = TextAnchor::MiddleCenter;
    // The same letter at both ends, so the gaps to the box should match up to rounding and side
    // spacing.
    TextLayout::Layout(a, "HH", box, o, quads);
    ASSERT_EQ(quads.size(), 2u);
    const float left = quads.front().rect.xMin - box.xMin;
    const float right = box.xMax - quads.back().rect.xMax;
    EXPECT_NEAR(left, right, 3.f);

    // Wrapping breaks before the word that would pass the edge.
    o.anchor = TextAnchor::UpperLeft;
    o.wrap = true;
    const float oneWord = TextLayout::Measure(a, "three").x;
    // Just wide enough for the longest word, so no two of the words fit on one line.
    const UiRect narrow{0, 0, oneWord + 2.f, 400};
    EXPECT_EQ(TextLayout::Layout(a, "one two three", narrow, o, quads), 3);
    // 3 + 3 + 5 letters. The spaces give no quads, so index 3 is the "t" of "two", the first glyph
    // of the second line.
    EXPECT_EQ(quads.size(), 11u);
    EXPECT_GT(quads[0].rect.yMin, quads[3].rect.yMin) << "the second line is lower";
    EXPECT_NEAR(quads[3].rect.xMin, quads[0].rect.xMin, 3.f) << "and starts at the left edge again";
    // Wrapping at the words must take the same height as writing the line breaks out.
    EXPECT_EQ(TextLayout::MeasureWrapped(a, "one two three", narrow.width()).y,
              TextLayout::Measure(a, "one\ntwo\nthree").y);

    // Same input, same quads.
    std::vector<engine::GlyphQuad> again;
    TextLayout::Layout(a, "one two three", narrow, o, again);
    ASSERT_EQ(again.size(), quads.size());
    for (std::size_t i = 0; i < quads.size(); ++i) {
        EXPECT_EQ(again[i].rect, quads[i].rect);
        EXPECT_EQ(again[i].uv, quads[i].uv);
    }
}

// ---- fills ----

float FanArea(const std::vector<engine::UiFanPoint>& p) {
    // The fan's triangles (centre, p[i], p[i+1]).
    float area = 0.f;
    // The list must not be empty. The first point is the centre shared by all triangles; with
    // fewer than three points the loop adds nothing.
    const Vec2 c = p[0].position;
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
        const Vec2 a = p[i].position - c;
        const Vec2 b = p[i + 1].position - c;
        // Half the cross product is a triangle's area. Taking the absolute value of each makes the
        // result the same for clockwise and counter-clockwise fans.
        area += std::abs(a.x * b.y - a.y * b.x) * 0.5f;
    }
    return area;
}

TEST(Fills, HorizontalAndVerticalFillsRevealAShareFromTheirOrigin) {
    const UiRect rect{100, 200, 500, 400};
    // v runs from 1 at the bottom edge to 0 at the top, against the direction of y.
    const UiRect uv{0, 1, 1, 0};
    UiRect r;
    UiRect u;
    // A quarter of the width of 400 leaves x 100 to 200, and u is cut by the same share, so the
    // picture is cropped and not squeezed.
    ASSERT_TRUE(engine::UiDrawList::FillRect(rect, uv, true, 0, 0.25f, r, u));
    ExpectRect(r, 100, 200, 200, 400);
    ExpectRect(u, 0, 1, 0.25f, 0);
    // Origin 1 keeps the right end instead: x 400 to 500 with u 0.75 to 1.
    ASSERT_TRUE(engine::UiDrawList::FillRect(rect, uv, true, 1, 0.25f, r, u));
    ExpectRect(r, 400, 200, 500, 400, "from the right");
    ExpectRect(u, 0.75f, 1, 1, 0);
    // Half of the height of 200 reaches y 300, and v goes half way from 1 to 0.
    ASSERT_TRUE(engine::UiDrawList::FillRect(rect, uv, false, 0, 0.5f, r, u));
    ExpectRect(r, 100, 200, 500, 300, "from the bottom");
    ExpectRect(u, 0, 1, 1, 0.5f);
    // False tells the caller that there is nothing to draw.
    EXPECT_FALSE(engine::UiDrawList::FillRect(rect, uv, true, 0, 0.f, r, u));
    ASSERT_TRUE(engine::UiDrawList::FillRect(rect, uv, true, 0, 7.f, r, u));
    EXPECT_EQ(r, rect) << "clamped to full";
}

TEST(Fills, RadialFillSweepsTheShareOfTheRectangle) {
    const UiRect rect{0, 0, 200, 100};
    const UiRect uv{0, 1, 1, 0};
    const float total = 200.f * 100.f;
    // All are multiples of one eighth, where the sweep ends on a corner or the middle of an edge.
    // One eighth is the triangle of centre, edge middle and corner: 100 * 50 / 2 = 2500, which is
    // 20000 / 8. Other amounts need not match by area if the sweep goes by angle.
    for (float amount : {0.125f, 0.25f, 0.5f, 0.75f, 0.875f, 1.f}) {
        for (int origin = 0; origin < 4; ++origin) {
            for (bool clockwise : {true, false}) {
                std::vector<engine::UiFanPoint> points;
                engine::UiDrawList::RadialFill(rect, uv, amount, origin, clockwise, points);
                // An assertion that stops the test, because the area function reads the first
                // point without checking.
                ASSERT_GE(points.size(), 3u);
                EXPECT_NEAR(FanArea(points), total * amount, 0.5f)
                    << amount << " origin " << origin << (clockwise ? " cw" : " ccw");
            }
        }
    }
    // Clockwise from the bottom, a quarter covers the lower-left quarter of the box.
    std::vector<engine::UiFanPoint> q;
    engine::UiDrawList::RadialFill(rect, uv, 0.25f, 0, true, q);
    for (const auto& p : q) {
        // The centre of the box is (100, 50), so no point may pass it to the right or upwards.
        EXPECT_LE(p.position.x, 100.f + 1e-3f);
        EXPECT_LE(p.position.y, 50.f + 1e-3f);
    }
    std::vector<engine::UiFanPoint> none;
    engine::UiDrawList::RadialFill(rect, uv, 0.f, 0, true, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(Ui, ImageFillAmountsAreClampedAndDrawnAsTheirShare) {
    Canvas* canvas = MakeCanvas("Canvas");
    auto* meter = Box("Meter", &canvas->node(), {540, 960}, {400, 100})->AddComponent<UiImage>();
    meter->fillMethod = FillMethod::Horizontal;
    // The setter clamps the stored value. The plain field does not, so the drawing has to cope
    // with values out of range, as the -2 below tests.
    meter->SetFillAmount(1.5f);
    EXPECT_FLOAT_EQ(meter->fillAmount, 1.f);
    meter->fillAmount = 0.3f;
    Frame();
    ASSERT_EQ(events.drawList().commands().size(), 1u);
    // The meter starts at x 340 and is 400 wide; 0.3 of that is 120, so it ends at 460.
    ExpectRect(events.drawList().commands()[0].rect, 340, 910, 460, 1010);
    meter->fillAmount = -2.f;
    Frame();
    EXPECT_TRUE(events.drawList().empty()) << "an empty meter draws nothing";
}

// ---- the draw list ----

TEST_F(Ui, TheDrawListKeepsDrawOrderAndASteadyFrameAllocatesNothing) {
    // Created first but with the higher sort order, so only sorting can put its panel at the end
    // of the list.
    Canvas* popup = MakeCanvas("Popup", 1);
    Canvas* hud = MakeCanvas("Hud", 0);
    Node* bg = Element("Bg", &hud->node(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    bg->AddComponent<UiImage>()->color = {0.1f, 0.2f, 0.3f, 1.f};
    Node* ring = Box("Ring", &hud->node(), {900, 1700}, {100, 100});
    auto* ringImage = ring->AddComponent<UiImage>();
    ringImage->fillMethod = FillMethod::Radial360;
    ringImage->fillAmount = 0.6f;
    Node* label = Box("Credit", &hud->node(), {540, 1800}, {600, 100});
    auto* text = label->AddComponent<UiText>();
    text->text = "12.5K";
    text->alignment = TextAnchor::MiddleCenter;
    Node* panel = Box("Panel", &popup->node(), {540, 960}, {800, 600});
    panel->AddComponent<UiImage>()->sprite = "ui/panel";

    Frame();
    const auto& cmds = events.drawList().commands();
    ASSERT_EQ(cmds.size(), 8u);  // bg, ring, 5 glyphs of "12.5K", panel
    EXPECT_EQ(cmds[0].source, bg);
    EXPECT_EQ(cmds[0].texture, engine::UiTextures::kWhite);
    EXPECT_EQ(cmds[1].source, ring);
    EXPECT_EQ(cmds[1].kind, UiDrawCommand::Kind::Fan);
    EXPECT_EQ(cmds.back().source, panel) << "the popup canvas draws last";
    EXPECT_EQ(engine::UiTextures::Find(cmds.back().texture)->sprite, "ui/panel");
    // The five glyphs come between the ring and the panel. Each has its centre inside the label's
    // box and samples a font atlas.
    for (std::size_t i = 2; i < 7; ++i) {
        EXPECT_EQ(cmds[i].source, label);
        EXPECT_EQ(engine::UiTextures::Find(cmds[i].texture)->kind, engine::UiTextures::Kind::FontAtlas);
        EXPECT_TRUE(UiRect({240, 1750, 840, 1850}).Contains(cmds[i].rect.center()));
    }
    EXPECT_EQ(text->layoutCount(), 1);

    // Warm up, then count: steady frames with a changing fill, hit tests and a rebuilt list.
    for (int i = 0; i < 3; ++i) {
        Frame();
        events.drawList();
    }
    // Made after the warm-up frames, so that lists which grow on first use have already reached
    // their size.
    const devsupport::AllocationCounter allocations;
    for (int i = 0; i < 60; ++i) {
        // Runs from 0.2 to 0.79, past the 0.6 used while warming up, so the fan changes shape and
        // may gain a corner without needing new memory.
        ringImage->fillAmount = 0.2f + 0.01f * static_cast<float>(i);
        Frame();
        events.drawList();
        events.IsPointerOverUi({500, 500});
    }
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_EQ(text->layoutCount(), 1) << "the text was laid out once";
    // The same number of characters as before, so the new layout must come from the changed
    // content and not from a changed length.
    text->SetText("13.0K");
    Frame();
    events.drawList();
    EXPECT_EQ(text->layoutCount(), 2) << "a new text is laid out again";
}

TEST_F(Ui, TextIsDrawnFromTheAtlasOfItsScaledSize) {
    // Half the reference size, so the scale factor is 0.5 and the font size of 60 becomes 30
    // pixels.
    world.input().SetScreenSize(540, 960);
    Canvas* canvas = MakeCanvas("Canvas");
    auto* text = Box("T", &canvas->node(), {540, 960}, {600, 100})->AddComponent<UiText>();
    text->text = "A";
    text->fontSize = 60;
    Frame();
    const auto& cmds = events.drawList().commands();
    ASSERT_EQ(cmds.size(), 1u);
    const auto* entry = engine::UiTextures::Find(cmds[0].texture);
    ASSERT_NE(entry->atlas, nullptr);
    EXPECT_EQ(entry->atlas->pixelSize(), 30) << "half-size screen: the 30 px atlas";
    // The quad's size in pixels matches the atlas cell it samples: one texel per pixel.
    EXPECT_NEAR(cmds[0].rect.width(), (cmds[0].uv.xMax - cmds[0].uv.xMin) * entry->atlas->width(), 0.01f);
}

}  // namespace
