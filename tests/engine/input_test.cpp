// Touch phases from raw pointer reports, the mouse as touch 0, and scripted input.
#include <gtest/gtest.h>

#include "engine/backend/headless/headless_runner.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"

namespace {

using engine::Input;
using engine::TouchPhase;
using engine::Vec2;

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

    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_FALSE(in.GetMouseButtonDown(0));

    in.ReportPointer(0, true, {15, 20});
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in.GetTouch(0).deltaPosition, Vec2(5, 0));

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
    EXPECT_FALSE(s.Parse("{}", error));
    EXPECT_FALSE(s.Parse(R"([{"t": 1, "tap": [1]}])", error));
    EXPECT_NE(error.find("step 0"), std::string::npos);
    EXPECT_FALSE(s.Parse(R"([{"t": 1, "tap": [1, 2]}, {"t": 2, "dance": true}])", error));
    EXPECT_NE(error.find("step 1"), std::string::npos);
    EXPECT_FALSE(s.Parse(R"([{"tap": [1, 2]}])", error));
    EXPECT_TRUE(s.Parse(R"([{"t": 2, "back": true}, {"t": 1, "tap": [1, 2]}])", error));
    EXPECT_EQ(s.steps().front().t, 1.0);  // sorted by time
}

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
    runner.SetScript(&script);
    EXPECT_EQ(runner.RunFor(3.0), 180u);
    EXPECT_EQ(runner.recorder().framesRendered(), 180u);
    EXPECT_NEAR(world.time().time(), 3.0, 1e-9);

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
    EXPECT_GE(moved, 5);
    EXPECT_EQ(log->seen.back().first, TouchPhase::Ended);
    EXPECT_EQ(log->seen.back().second, Vec2(60, 0));
    EXPECT_EQ(log->backs, 1);
    EXPECT_FLOAT_EQ(log->wheel, -3.f);
}

}  // namespace
