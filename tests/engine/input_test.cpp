// Touch phases from raw pointer reports, the mouse as touch 0, and scripted input.
#include <gtest/gtest.h>

#include "allocation_counter.h"

#include "engine/backend/headless/headless_runner.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/input/object_screen_resolver.h"
#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/scene/world.h"

namespace {

using engine::Input;
using engine::TouchPhase;
using engine::Vec2;

// These tests check input from both ends: raw reports given straight to Input, and JSON scripts
// that a headless runner plays into a world. Reports gather between frames and BeginFrame turns
// them into the touches, buttons, back key and wheel that readers see for one frame. InputScript
// parses timed steps and refuses bad ones with an error text. While a script plays, TouchLog reads
// the world's input in Update and keeps what a game component would have seen. Steps that name an
// object need resolvers to turn the name into a screen point.
TEST(Input, PhasesFollowThePointerFrameByFrame) {
    Input in;
    in.BeginFrame();
    EXPECT_EQ(in.touchCount(), 0);

    in.ReportPointer(0, true, {10, 20});
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButton(0));

    // With no new report the pointer counts as still down: the phase becomes Stationary, and the
    // button's down flag, true for one frame only, drops.
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_FALSE(in.GetMouseButtonDown(0));

    in.ReportPointer(0, true, {15, 20});
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in.GetTouch(0).deltaPosition, Vec2(5, 0));

    // The lifted pointer stays in the list for one frame as Ended so that readers can notice it.
    // The BeginFrame after that removes it.
    in.ReportPointer(0, false, {15, 20});
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    in.BeginFrame();
    EXPECT_EQ(in.touchCount(), 0);

    // A press and release between two frames is still seen: began, then ended.
    in.ReportPointer(0, true, {1, 1});
    in.ReportPointer(0, false, {1, 1});
    in.BeginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);

    // Two fingers, the back key and the wheel last one frame each.
    in.ReportPointer(0, true, {0, 0});
    // Pointer 0 is pressed again while its previous touch is still listed as Ended. The count of
    // two shows that the new press replaces that entry.
    in.ReportPointer(1, true, {100, 100});
    in.ReportBackKey();
    in.ReportWheel(2.f);
    in.BeginFrame();
    EXPECT_EQ(in.touchCount(), 2);
    EXPECT_TRUE(in.backKeyDown());
    EXPECT_FLOAT_EQ(in.wheelDelta(), 2.f);
    in.BeginFrame();
    EXPECT_FALSE(in.backKeyDown());
    EXPECT_FLOAT_EQ(in.wheelDelta(), 0.f);
}

TEST(InputScript, RejectsMalformedScriptsNamingTheStep) {
    engine::InputScript s;
    std::string error;
    // Valid JSON, but the top level has to be an array of steps.
    EXPECT_FALSE(s.Parse("{}", error));
    EXPECT_FALSE(s.Parse(R"([{"t": 1, "tap": [1]}])", error));
    EXPECT_NE(error.find("step 0"), std::string::npos);
    // The first step is correct, so the error has to point at the second one; steps are numbered
    // from 0 in the order of the text.
    EXPECT_FALSE(s.Parse(R"([{"t": 1, "tap": [1, 2]}, {"t": 2, "dance": true}])", error));
    EXPECT_NE(error.find("step 1"), std::string::npos);
    // A step without a time is refused, as is the negative hold after it.
    EXPECT_FALSE(s.Parse(R"([{"tap": [1, 2]}])", error));
    EXPECT_FALSE(s.Parse(R"([{"t": 1, "tap": [1, 2], "hold": -1}])", error));
    EXPECT_FALSE(s.Parse(R"([{"t": 1, "tap_object": "Truck", "hold": "long"}])", error));
    EXPECT_TRUE(s.Parse(R"([{"t": 2, "back": true}, {"t": 1, "tap": [1, 2]}])", error));
    EXPECT_EQ(s.steps().front().t, 1.0);  // sorted by time
}

// A field of the wrong type is an error naming the step and the field, never a thrown JSON error.
TEST(InputScript, FieldsOfTheWrongTypeAreErrorsNamingTheField) {
    // Pairs a script holding one bad field with the text the error must contain. The time field is
    // looked for with its quotation marks, because a bare t would already match the word "step".
    struct Case {
        const char* script;
        const char* field;
    };
    // Besides wrong types, the list holds nulls, which are not treated as a missing field, numbers
    // of the right type but far too large, and an "until" that lies before the step's own time.
    const Case cases[] = {
        {R"([{"t": 1, "drag": {"from": [0, 0], "to": [1, 1], "duration": "slow"}}])", "duration"},
        {R"([{"t": 1, "drag": {"from": [0, 0], "to": [1, 1], "duration": null}}])", "duration"},
        {R"([{"t": 1, "drag": {"from": [0, "a"], "to": [1, 1]}}])", "from"},
        {R"([{"t": 1, "drag": [0, 0]}])", "drag"},
        {R"([{"t": "1", "back": true}])", "\"t\""},
        {R"([{"t": 1, "hold": null, "tap": [1, 2]}])", "hold"},
        {R"([{"t": 1, "tap_object": 7}])", "tap_object"},
        {R"([{"t": 1, "press": ["Map"]}])", "press"},
        {R"([{"t": 1, "pinch": "in"}])", "pinch"},
        {R"([{"t": 1, "pinch": 1e300}])", "pinch"},
        {R"([{"t": 1, "tap": [1e300, 2]}])", "tap"},
        {R"([{"t": 1e300, "back": true}])", "\"t\""},
        {R"([{"t": 2, "press": "Map", "until": 1}])", "until"},
        {R"([{"t": 1, "press": "Map", "until": "later"}])", "until"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        engine::InputScript s;
        std::string error;
        // Starts as true so that a Parse that throws, and so never assigns it, fails the check
        // below as well.
        bool parsed = true;
        EXPECT_NO_THROW(parsed = s.Parse(c.script, error));
        EXPECT_FALSE(parsed);
        // Each script has a single step, so the index is 0 throughout.
        EXPECT_NE(error.find("step 0"), std::string::npos) << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
    }
}

TEST(InputScript, RefusesATextLongerThanTheLimit) {
    engine::InputScript s;
    std::string error;
    // Spaces between brackets are a well-formed empty array, so only the length, two bytes over
    // the limit, can be the reason for refusal.
    std::string text = "[" + std::string(engine::InputScript::kMaxScriptBytes, ' ') + "]";
    EXPECT_FALSE(s.Parse(text, error));
    EXPECT_NE(error.find("longer than"), std::string::npos) << error;
}

// Adds one entry per touch per frame, so a finger held for several frames leaves several entries.
// Backs and wheel are summed, which would expose a report that lasted longer than one frame.
class TouchLog : public engine::Component {
  public:
    std::vector<std::pair<TouchPhase, Vec2>> seen;
    int backs = 0;
    float wheel = 0.f;
    void Update() override {
        const Input& in = world().input();
        for (int i = 0; i < in.touchCount(); ++i) {
            seen.emplace_back(in.GetTouch(i).phase, in.GetTouch(i).position);
        }
        backs += in.backKeyDown() ? 1 : 0;
        wheel += in.wheelDelta();
    }
};

TEST(InputScript, DrivesAHeadlessRunOnGameTime) {
    engine::World world;
    auto* log = world.CreateNode("log")->AddComponent<TouchLog>();
    engine::InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(R"([
        {"t": 0.5, "tap": [100, 200]},
        {"t": 1.0, "drag": {"from": [0, 0], "to": [60, 0], "duration": 0.1}},
        {"t": 2.0, "back": true},
        {"t": 2.0, "pinch": -3}
    ])",
                             error))
        << error;
    engine::HeadlessRunner runner(world);
    // The runner is given a pointer; the script is declared before it and so outlives it.
    runner.SetScript(&script);
    // The runner steps at 60 frames a second, so 3 s make 180 frames, each rendered once.
    EXPECT_EQ(runner.RunFor(3.0), 180u);
    EXPECT_EQ(runner.recorder().framesRendered(), 180u);
    EXPECT_NEAR(world.time().time(), 3.0, 1e-9);

    // Guards the fixed indexes below. A plain tap fills two entries, began and ended, so the drag
    // starts at index 2.
    ASSERT_GE(log->seen.size(), 4u);
    EXPECT_EQ(log->seen[0].first, TouchPhase::Began);
    EXPECT_EQ(log->seen[0].second, Vec2(100, 200));
    EXPECT_EQ(log->seen[1].first, TouchPhase::Ended);
    // The drag: began at its start, moved, and ended at its end point.
    EXPECT_EQ(log->seen[2].first, TouchPhase::Began);
    EXPECT_EQ(log->seen[2].second, Vec2(0, 0));
    int moved = 0;
    for (const auto& [phase, pos] : log->seen) {
        moved += phase == TouchPhase::Moved ? 1 : 0;
    }
    // 0.1 s is about six frames at 60 a second; five leaves room for the frames that begin and end
    // the drag.
    EXPECT_GE(moved, 5);
    // The back key and the pinch come later but create no touches, so the last entry still belongs
    // to the drag.
    EXPECT_EQ(log->seen.back().first, TouchPhase::Ended);
    EXPECT_EQ(log->seen.back().second, Vec2(60, 0));
    EXPECT_EQ(log->backs, 1);
    // The pinch reaches the game as wheel movement of the same amount.
    EXPECT_FLOAT_EQ(log->wheel, -3.f);
}

// An automatic player adds its taps as the game plays: with room made at the start, adding and
// feeding them allocates nothing however many come, the steps fed already making room.
TEST(InputScript, StepsAddedInPlayUseTheRoomMadeAhead) {
    engine::World world;
    auto* log = world.CreateNode("log")->AddComponent<TouchLog>();
    constexpr int kTaps = 100;
    // Two entries per tap are reserved, since growth of the log itself would otherwise be counted
    // as allocations.
    log->seen.reserve(2 * kTaps);
    engine::InputScript script;
    // Room for 4 steps against 100 taps: the count stays at zero only if the places of steps
    // already fed are used again.
    script.Reserve(4);
    engine::HeadlessRunner runner(world);
    runner.SetScript(&script);
    // One frame runs before counting starts, so that first-frame allocations stay out of the
    // result.
    runner.RunFrame();
    const devsupport::AllocationCounter allocations;
    for (int i = 0; i < kTaps; ++i) {
        engine::InputScript::Step tap;
        // Due at the current game time, so the next frame feeds it.
        tap.t = world.time().time();
        // The x position carries the tap's number, which lets the loop at the end check that none
        // is lost or out of order.
        tap.from = Vec2(static_cast<float>(i), 10.f);
        script.Add(std::move(tap));
        // A tap takes two frames, so three let it end before the next is added and keep the log in
        // pairs.
        runner.RunFrames(3);
    }
    EXPECT_EQ(allocations.count(), 0);
    ASSERT_EQ(log->seen.size(), static_cast<std::size_t>(2 * kTaps));
    for (int i = 0; i < kTaps; ++i) {
        EXPECT_EQ(log->seen[static_cast<std::size_t>(2 * i)].first, TouchPhase::Began);
        EXPECT_EQ(log->seen[static_cast<std::size_t>(2 * i)].second, Vec2(static_cast<float>(i), 10.f));
        EXPECT_EQ(log->seen[static_cast<std::size_t>(2 * i + 1)].first, TouchPhase::Ended);
    }
}

// Objects are tapped where the main camera sees them: a path or the first object on screen with
// that name (pooled objects share names), at its collider's centre; held taps keep the finger down.
TEST(InputScript, TapsObjectsWhereTheCameraSeesThem) {
    engine::World world;
    world.MakeCurrent();
    engine::Node* cam = world.CreateNode("MainCamera");
    // Placed above the scene and turned 90 degrees about x, the camera looks straight down on the
    // objects at y 0.
    cam->SetPosition({0.f, 50.f, 0.f});
    cam->SetEulerAngles({90.f, 0.f, 0.f});
    cam->AddComponent<engine::Camera>()->orthographicSize = 10.f;
    // Two trucks of one name: the first is far off screen, the second sits left of the centre
    // with its collider's centre 2 units further left.
    engine::Node* farTruck = world.CreateNode("Truck");
    // Created first, so a lookup by name alone would pick this one; it must be passed over for
    // being off screen.
    farTruck->SetPosition({500.f, 0.f, 0.f});
    engine::Node* truck = world.CreateNode("Truck");
    truck->SetPosition({-3.f, 0.f, 0.f});
    truck->AddComponent<engine::BoxCollider>()->center = {-2.f, 0.f, 0.f};
    engine::Node* hidden = world.CreateNode("Hidden");
    hidden->SetActive(false);
    auto* log = world.CreateNode("log")->AddComponent<TouchLog>();

    engine::HeadlessRunner runner(world);
    runner.RunFrame();
    engine::Vec2 expected;
    ASSERT_TRUE(engine::ObjectScreenResolver::ScreenPointOf(world, "Truck", expected));
    // The truck's x of -3 plus its collider's offset of -2 gives -5.
    const engine::Vec3 centre = engine::Camera::main(world)->WorldToScreenPoint({-5.f, 0.f, 0.f});
    EXPECT_NEAR(expected.x, centre.x, 1e-3f);
    EXPECT_NEAR(expected.y, centre.y, 1e-3f);
    engine::Vec2 unused;
    EXPECT_FALSE(engine::ObjectScreenResolver::ScreenPointOf(world, "Hidden", unused));
    EXPECT_FALSE(engine::ObjectScreenResolver::ScreenPointOf(world, "Nobody", unused));

    engine::InputScript script;
    std::string error;
    // The second step names an object that does not exist. The run must carry on without a touch
    // for it, which is why the last entry below is still the truck's.
    ASSERT_TRUE(script.Parse(R"([{"t": 0.5, "tap_object": "Truck", "hold": 0.25},
                                 {"t": 1.5, "tap_object": "Nobody"}])",
                             error))
        << error;
    // Parsing keeps only the object's name; the screen point is looked up through these resolvers
    // during the run.
    script.SetResolvers(engine::ObjectScreenResolver::For(world));
    runner.SetScript(&script);
    runner.RunFor(2.0);

    ASSERT_FALSE(log->seen.empty());
    EXPECT_EQ(log->seen.front().first, TouchPhase::Began);
    // Compared exactly, because the expected point came from the same resolver and neither the
    // truck nor the camera has moved.
    EXPECT_EQ(log->seen.front().second, expected);
    EXPECT_EQ(log->seen.back().first, TouchPhase::Ended);
    EXPECT_EQ(log->seen.back().second, expected);
    // Down for the hold: about 15 frames at 60 per second, not the two of a plain tap.
    EXPECT_GE(log->seen.size(), 15u);
    EXPECT_LE(log->seen.size(), 18u);
}

}  // namespace
