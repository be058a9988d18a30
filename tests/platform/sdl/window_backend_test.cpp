// The window back end's arithmetic that needs no window: the letterbox and its pointer mapping,
// the frame-time and draw-call figures, and the screenshot schedule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/frame_stats.h"
#include "platform/sdl/letterbox.h"
#include "platform/sdl/screenshot_schedule.h"

namespace {

using engine::FrameStats;
using engine::Letterbox;
using engine::ScreenshotSchedule;
using engine::Vec2;

// ---- letterbox ----

TEST(Letterbox, FitsTheLargestNineBySixteenPictureCentredWithBars) {
    struct Case {
        int dw, dh;
        int x, y, w, h;
    };
    const Case cases[] = {
        {540, 960, 0, 0, 540, 960},      // the default window: no bars
        {1080, 1920, 0, 0, 1080, 1920},  // a high-DPI drawable of the same window
        {900, 700, 253, 0, 393, 700},    // wide: bars left and right
        {540, 1200, 0, 120, 540, 960},   // tall: bars above and below
        {541, 960, 0, 0, 540, 960},      // one pixel too wide: the odd pixel on the right
        {0, 0, 0, 0, 1, 1},              // a minimised window still gives a picture
    };
    for (const Case& c : cases) {
        const Letterbox b = Letterbox::Fit(c.dw, c.dh);
        EXPECT_EQ(b.x, c.x) << c.dw << "x" << c.dh;
        EXPECT_EQ(b.y, c.y) << c.dw << "x" << c.dh;
        EXPECT_EQ(b.width, c.w) << c.dw << "x" << c.dh;
        EXPECT_EQ(b.height, c.h) << c.dw << "x" << c.dh;
    }
}

TEST(Letterbox, MapsWindowPointsToGamePixelsFromTheBottomLeftOfThePicture) {
    // A 900 x 700 drawable: the picture is 393 x 700 starting 253 pixels from the left.
    const Letterbox b = Letterbox::Fit(900, 700);
    EXPECT_EQ(b.DrawableToGame({253, 700}), Vec2(0, 0));          // bottom-left corner of the picture
    EXPECT_EQ(b.DrawableToGame({253 + 393, 0}), Vec2(393, 700));  // top right
    EXPECT_EQ(b.DrawableToGame({300, 650}), Vec2(47, 50));
    EXPECT_TRUE(b.ContainsGame(b.DrawableToGame({300, 650})));
    // A click on the left bar is outside the picture; a drag there is held at its edge.
    const Vec2 onBar = b.DrawableToGame({100, 350});
    EXPECT_FALSE(b.ContainsGame(onBar));
    EXPECT_EQ(b.ClampGame(onBar), Vec2(0, 350));
    // The OpenGL viewport's y counts from the bottom of the drawable.
    const Letterbox tall = Letterbox::Fit(540, 1200);
    EXPECT_EQ(tall.glY(1200), 120);
}

TEST(Letterbox, HighDpiWindowPointsScaleToDrawablePixels) {
    // A 540 x 960 point window drawn at 2x: a point maps to two pixels.
    const Vec2 d = engine::WindowToDrawable({100, 200}, 540, 960, 1080, 1920);
    EXPECT_EQ(d, Vec2(200, 400));
    const Letterbox b = Letterbox::Fit(1080, 1920);
    EXPECT_EQ(b.DrawableToGame(d), Vec2(200, 1520));
}

// ---- frame stats ----

TEST(FrameStats, PercentilesAreNearestRankOfTheRecordedFrames) {
    FrameStats s;
    EXPECT_EQ(s.FramePercentileMs(0.5), 0.0);
    EXPECT_EQ(s.medianDrawCalls(), 0u);
    // 100 frames of 1..100 ms, work half of each; draw calls 10 for 60 frames, 40 for 40.
    for (int i = 1; i <= 100; ++i) {
        s.Record(static_cast<double>(i) - 0.01, (static_cast<double>(i) - 0.01) / 2.0, i <= 60 ? 10 : 40);
    }
    EXPECT_EQ(s.frames(), 100u);
    EXPECT_NEAR(s.FramePercentileMs(0.50), 50.0, 0.051);
    EXPECT_NEAR(s.FramePercentileMs(0.95), 95.0, 0.051);
    EXPECT_NEAR(s.FramePercentileMs(0.99), 99.0, 0.051);
    EXPECT_NEAR(s.WorkPercentileMs(0.50), 25.0, 0.051);
    EXPECT_EQ(s.medianDrawCalls(), 10u);
    EXPECT_EQ(s.maxDrawCalls(), 40u);
}

TEST(FrameStats, OutlyingFramesAndDrawCountsStayCounted) {
    FrameStats s;
    s.Record(16.6, 5.0, 20000);   // beyond the draw-call bins: still the maximum
    s.Record(5000.0, 4000.0, 3);  // a frame of five seconds counts in the last bin
    s.Record(-1.0, 0.0, 3);       // a clock step backwards counts as zero
    EXPECT_EQ(s.maxDrawCalls(), 20000u);
    EXPECT_EQ(s.medianDrawCalls(), 3u);
    EXPECT_NEAR(s.FramePercentileMs(1.0), 1000.0, 0.051);
    EXPECT_NEAR(s.FramePercentileMs(0.0), 0.05, 1e-9);  // rank 1: the smallest frame
    EXPECT_EQ(s.maxFrameMs(), 5000.0);
}

// ---- screenshot schedule ----

TEST(ScreenshotSchedule, ParsesTimeColonPngAndRefusesOtherForms) {
    struct Case {
        const char* request;
        bool ok;
    };
    const Case cases[] = {
        {"3:shot.png", true},    {"0:/tmp/a b/first.PNG", true},
        {"2.5:out/c.png", true}, {"shot.png", false},  // no time
        {":shot.png", false},                          // empty time
        {"x:shot.png", false},                         // not a number
        {"-1:shot.png", false},  {"3s:shot.png", false},
        {"inf:shot.png", false}, {"3:shot.jpg", false},
        {"3:", false},
    };
    for (const Case& c : cases) {
        ScreenshotSchedule s;
        std::string error;
        EXPECT_EQ(s.Add(c.request, error), c.ok) << c.request;
        EXPECT_EQ(error.empty(), c.ok) << c.request << ": " << error;
    }
}

TEST(ScreenshotSchedule, HandsOutEachShotOnceWhenItsGameTimeIsReachedInTimeOrder) {
    ScreenshotSchedule s;
    std::string error;
    ASSERT_TRUE(s.Add("2:b.png", error));
    ASSERT_TRUE(s.Add("1:a.png", error));
    ASSERT_TRUE(s.Add("2:c.png", error));  // same time as b: after it
    ASSERT_TRUE(s.Add("5:d.png", error));
    EXPECT_EQ(s.NextDue(0.99), nullptr);
    const auto* a = s.NextDue(1.0 - 1e-9);  // within a microsecond counts as on time
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->file, "a.png");
    EXPECT_EQ(s.NextDue(1.5), nullptr);
    std::vector<std::string> due;
    while (const auto* shot = s.NextDue(2.3)) {
        due.push_back(shot->file);
    }
    EXPECT_EQ(due, (std::vector<std::string>{"b.png", "c.png"}));
    EXPECT_FALSE(s.done());
    ASSERT_NE(s.NextDue(100.0), nullptr);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(s.NextDue(200.0), nullptr);
}

}  // namespace
