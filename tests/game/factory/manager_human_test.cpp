// The manager's figure on the virtual clock: it walks the patrol points in order at its speed,
// pauses two seconds at each, faces the point it walks to from the first frame of the walk, stops
// when hidden and starts again when shown.
#include "game/factory/manager_human.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/world.h"
#include "engine/support/log_capture.h"

namespace game {
namespace {

using engine::Vec3;

constexpr float kFrame = 1.f / 60.f;

class ManagerHumanTest : public ::testing::Test {
  protected:
    ManagerHumanTest() {
        world.MakeCurrent();
        const Vec3 where[] = {{4, 0, 0}, {4, 0, 6}, {0, 0, 6}};
        const float facing[] = {90.f, 0.f, 270.f};
        for (int i = 0; i < 3; ++i) {
            engine::Node* point = world.CreateNode("Point" + std::to_string(i));
            point->SetPosition(where[i]);
            point->SetEulerAngles({0, facing[i], 0});
            points.push_back(point);
        }
        figure = world.CreateNode("Manager");
        figure->SetActive(false);
        manager = figure->AddComponent<ManagerHuman>();
        manager->managerTrans = points;
    }

    // Steps until the figure stands at a point (not walking), at most `limit` seconds.
    float WalkToNextStop(float limit = 30.f) {
        float elapsed = 0.f;
        while (elapsed < limit) {
            world.Step(kFrame);
            elapsed += kFrame;
            if (!manager->isMoving) {
                return elapsed;
            }
        }
        return elapsed;
    }
    // Steps until it walks again; how long it stood.
    float Pause(float limit = 30.f) {
        float elapsed = 0.f;
        while (elapsed < limit && !manager->isMoving) {
            world.Step(kFrame);
            elapsed += kFrame;
        }
        return elapsed;
    }

    engine::World world{5};
    std::vector<engine::Node*> points;
    engine::Node* figure = nullptr;
    ManagerHuman* manager = nullptr;
};

TEST_F(ManagerHumanTest, VisitsThePointsInOrderPausingTwoSecondsAtEach) {
    figure->SetActive(true);
    const int expected[] = {0, 1, 2, 0, 1};
    for (int stop : expected) {
        ASSERT_TRUE(manager->isMoving);
        EXPECT_EQ(manager->currMoveIndex, stop);
        WalkToNextStop();
        EXPECT_LT(glm::length(figure->position() - points[static_cast<std::size_t>(stop)]->position()),
                  ManagerHuman::kArriveDistance);
        EXPECT_NEAR(Pause(), ManagerHuman::kPauseSeconds, 2 * kFrame);
    }
}

TEST_F(ManagerHumanTest, WalksAtThreeUnitsASecondFacingThePointFromTheFirstFrame) {
    figure->SetActive(true);
    world.Step(kFrame);
    // From (0,0,0) to point 0 at (4,0,0): one frame's walk, already turned the point's way.
    EXPECT_NEAR(figure->position().x, ManagerHuman::kSpeed * kFrame, 1e-4f);
    EXPECT_NEAR(figure->eulerAngles().y, 90.f, 0.01f);
    // Arrives within 0.2 of the point: (4 - 0.2) / 3 seconds.
    const float walked = kFrame + WalkToNextStop();
    EXPECT_NEAR(walked, (4.f - ManagerHuman::kArriveDistance) / ManagerHuman::kSpeed, 2 * kFrame);
}

TEST_F(ManagerHumanTest, HidingStopsTheWalkAndShowingGoesOnToTheNextPoint) {
    figure->SetActive(true);
    WalkToNextStop();
    figure->SetActive(false);
    EXPECT_FALSE(manager->isMoving);
    for (int i = 0; i < 300; ++i) {
        world.Step(kFrame);  // the pause's call does not come while hidden
    }
    EXPECT_FALSE(manager->isMoving);
    figure->SetActive(true);
    EXPECT_TRUE(manager->isMoving);
    EXPECT_EQ(manager->currMoveIndex, 1);
}

TEST_F(ManagerHumanTest, ALongFrameNeverCarriesItPastItsPoint) {
    figure->SetActive(true);
    world.Step(kFrame);
    // Frames of 0.3 s: steps of 0.9 would land at 3.65, then 4.55, and swing round the point at
    // (4, 0, 0) without ever coming within 0.2 of it.
    for (int i = 0; i < 20 && manager->isMoving; ++i) {
        world.Step(0.3f);
    }
    EXPECT_FALSE(manager->isMoving);
    EXPECT_LT(glm::length(figure->position() - points[0]->position()), ManagerHuman::kArriveDistance);
}

TEST(ManagerHumanNoPoints, StandsStillWithOneLine) {
    testsupport::LogCapture log;
    engine::World world{5};
    world.MakeCurrent();
    engine::Node* figure = world.CreateNode("Manager");
    figure->AddComponent<ManagerHuman>();
    for (int i = 0; i < 10; ++i) {
        world.Step(kFrame);
    }
    EXPECT_EQ(figure->position(), Vec3(0, 0, 0));
    EXPECT_TRUE(log.Contains("no patrol points"));
}

}  // namespace
}  // namespace game
