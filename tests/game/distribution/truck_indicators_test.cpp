// The indicators over trucks: the loading meter follows a standing truck on screen and hides when
// the truck is out of view or driving; the paid-amount labels rise from the truck and go back to
// their pool after rising to 12 or when the truck leaves the view, and a payment with every label
// out shows none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/distribution/truck.h"
#include "game/distribution/truck_exit_ui.h"
#include "game/distribution/truck_exit_ui_pool.h"
#include "game/distribution/truck_fill_ui.h"
#include "game/distribution/truck_render.h"

namespace game {
namespace {

using engine::Vec3;

constexpr double kFrame = 1.0 / 60.0;

class TruckIndicators : public ::testing::Test {
  protected:
    TruckIndicators() {
        world.MakeCurrent();
        world.input().SetScreenSize(1080, 1920);
        // Straight down from 10 up on a view 11.25 wide and 20 high: (x, z) = (0, 0) is the
        // screen centre and +z is up the screen.
        engine::Node* cam = world.CreateNode("Main Camera");
        cam->SetPosition({0, 10, 0});
        cam->SetLocalEulerAngles({90, 0, 0});
        camera = cam->AddComponent<engine::Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 10.f;
    }

    // A truck with a body and a meter on its own canvas.
    Truck* MakeTruck() {
        engine::Node* truckNode = world.CreateNode("Truck");
        engine::Node* body = world.CreateNode("Body", truckNode);
        auto* render = body->AddComponent<TruckRender>();
        render->thisRenderer = body->AddComponent<engine::MeshRenderer>();
        engine::Node* canvas = world.CreateNode("MeterCanvas", truckNode);
        canvas->AddComponent<engine::Canvas>();
        engine::Node* meter = world.CreateNode("LoadingMeter", canvas);
        meter->AddComponent<engine::RectTransform>();
        engine::Node* image = world.CreateNode("Fill", meter);
        image->AddComponent<engine::RectTransform>();
        image->AddComponent<engine::UiImage>();
        fill = meter->AddComponent<TruckFillUI>();  // follows 0.5 above the truck once created
        Truck* truck = truckNode->AddComponent<Truck>();
        world.Step(kFrame);
        return truck;
    }

    TruckExitUIPool* MakeLabelPool(int labels) {
        engine::Node* canvas = world.CreateNode("Labels");
        canvas->AddComponent<engine::Canvas>();
        engine::Node* poolNode = world.CreateNode("NormalLabels", canvas);
        auto* pool = poolNode->AddComponent<TruckExitUIPool>();
        for (int i = 0; i < labels; ++i) {
            engine::Node* label = world.CreateNode("Label" + std::to_string(i), poolNode);
            label->AddComponent<engine::RectTransform>();
            world.CreateNode("Coin", label)->AddComponent<engine::UiImage>();
            world.CreateNode("Amount", label)->AddComponent<engine::UiText>();
            label->AddComponent<TruckExitUI>();
        }
        world.Step(kFrame);
        return pool;
    }

    engine::World world{5};
    engine::Camera* camera = nullptr;
    TruckFillUI* fill = nullptr;
};

TEST_F(TruckIndicators, TheMeterFollowsAStandingTruckInViewOnly) {
    Truck* truck = MakeTruck();
    fill->Init(truck);
    EXPECT_FLOAT_EQ(fill->fill(), 0.f);
    EXPECT_FALSE(fill->isVisible) << "hidden once created";

    truck->isMoving = true;
    world.Step(kFrame);
    EXPECT_FALSE(fill->isVisible) << "a driving truck shows no meter";

    truck->isMoving = false;
    truck->node().SetPosition({2.8125f, 0, 5});  // a quarter of the view right and up
    world.Step(kFrame);
    EXPECT_TRUE(fill->isVisible);
    EXPECT_TRUE(fill->fillMeter->enabled());
    // Viewport (0.75, 0.75) on a 1080 x 1920 canvas: a quarter across and up from the centre;
    // the point is 0.5 above the truck, which looks straight down on it.
    EXPECT_NEAR(fill->node().localPosition().x, 270.f, 0.5f);
    EXPECT_NEAR(fill->node().localPosition().y, 480.f, 0.5f);

    truck->node().SetPosition({40, 0, 0});  // out of view
    world.Step(kFrame);
    EXPECT_FALSE(fill->isVisible);
    EXPECT_FALSE(fill->fillMeter->enabled());

    truck->node().SetPosition({0, 0, 0});  // back in view
    world.Step(kFrame);
    EXPECT_TRUE(fill->isVisible);
}

TEST_F(TruckIndicators, TheMeterShowsTheTrucksProgressClamped) {
    MakeTruck();
    fill->SetFill(0.4f);
    EXPECT_FLOAT_EQ(fill->fill(), 0.4f);
    fill->SetFill(1.7f);
    EXPECT_FLOAT_EQ(fill->fill(), 1.f);
    fill->SetFill(-1.f);
    EXPECT_FLOAT_EQ(fill->fill(), 0.f);
}

TEST_F(TruckIndicators, ALabelRisesToTwelveThenGoesBackToItsPool) {
    Truck* truck = MakeTruck();
    TruckExitUIPool* pool = MakeLabelPool(2);
    ASSERT_EQ(pool->totalCount(), 2u);
    EXPECT_EQ(pool->freeCount(), 2u);

    TruckExitUI* label = pool->GetInstance(Vec3(0));
    ASSERT_NE(label, nullptr);
    label->Init(truck->GetRenderer(), "1.5K", truck->node().position());
    EXPECT_EQ(label->creditText->text, "1.5K");
    EXPECT_EQ(pool->freeCount(), 1u);

    // From 2 to past 12 at 0.2 a frame: 51 frames in view, back on the 52nd.
    int frames = 0;
    while (label->isVisible && frames < 200) {
        world.Step(kFrame);
        ++frames;
    }
    EXPECT_EQ(frames, 52);
    EXPECT_EQ(pool->freeCount(), 2u);
    EXPECT_FALSE(label->node().activeSelf());
}

TEST_F(TruckIndicators, ALabelGoesBackAsSoonAsItsTruckLeavesTheView) {
    Truck* truck = MakeTruck();
    TruckExitUIPool* pool = MakeLabelPool(1);
    TruckExitUI* label = pool->GetInstance(Vec3(0));
    ASSERT_NE(label, nullptr);
    label->Init(truck->GetRenderer(), "25", truck->node().position());
    world.Step(kFrame);
    EXPECT_TRUE(label->isVisible);
    truck->node().SetPosition({40, 0, 0});
    world.Step(kFrame);
    EXPECT_FALSE(label->isVisible);
    EXPECT_EQ(pool->freeCount(), 1u);
}

TEST_F(TruckIndicators, WithEveryLabelOutAPaymentShowsNone) {
    TruckExitUIPool* pool = MakeLabelPool(2);
    EXPECT_NE(pool->GetInstance(Vec3(0)), nullptr);
    EXPECT_NE(pool->GetInstance(Vec3(0)), nullptr);
    EXPECT_EQ(pool->GetInstance(Vec3(0)), nullptr);
    pool->ReleaseAllInstances();
    EXPECT_EQ(pool->freeCount(), 2u);
    // Releasing a label that is already back changes nothing.
    pool->ReleaseAllInstances();
    EXPECT_EQ(pool->freeCount(), 2u);
}

}  // namespace
}  // namespace game
