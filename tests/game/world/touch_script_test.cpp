/*
 * Feeds pointer presses and releases to a touch dispatcher through whole frames and checks the
 * static fields it publishes. A press casts a ray from the camera and the object it hits is
 * published as touching; a release clears that and may report the object as touched and clicked.
 * Because the fields are static they are shared by all tests in the process, so a test that raises
 * the popup flag has to lower it again. The last test uses the same scene to check a particle
 * effect that follows the pointer.
 */
#include "game/world/touch_script.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/backend/headless/headless_runner.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/scene/world.h"
#include "game/world/touch_particle_effect.h"

namespace {

using game::TouchScript;

// A camera looking straight down on a truck-sized box at the origin, a sensor volume beside it and
// open ground elsewhere. The screen is 1080x1920; its centre is over the box.
class TouchWorld : public ::testing::Test {
  protected:
    // The exact centre of a 1080x1920 screen, half of each side.
    static constexpr engine::Vec2 kOnTruck{540.f, 960.f};
    static constexpr engine::Vec2 kOnRoad{100.f, 100.f};
    static constexpr engine::Vec2 kOnSensor{540.f, 1500.f};

    TouchWorld() : world(3), runner(world) {
        world.MakeCurrent();
        physics = std::make_unique<engine::PhysicsWorld>(world);

        engine::Node* camNode = world.CreateNode("MainCamera");
        camNode->SetPosition({0.f, 50.f, 0.f});
        camNode->SetEulerAngles({90.f, 0.f, 0.f});
        camera = camNode->AddComponent<engine::Camera>();
        camera->orthographicSize = 10.f;

        truck = world.CreateNode("Truck");
        truck->AddComponent<engine::BoxCollider>()->size = {4.f, 2.f, 4.f};
        engine::Node* sensor = world.CreateNode("Sensor");
        // The sensor lies under kOnSensor, placed through the camera so the test does not depend on
        // which world axis is up the screen.
        engine::Vec3 sensorPoint = camera->ScreenToWorldPoint({kOnSensor.x, kOnSensor.y, 50.f});
        // The point was taken 50 units in front of a camera at height 50, which is ground level.
        // Setting y to 0 removes rounding from the height.
        sensor->SetPosition({sensorPoint.x, 0.f, sensorPoint.z});
        auto* sensorBox = sensor->AddComponent<engine::BoxCollider>();
        sensorBox->size = {4.f, 2.f, 2.f};
        sensorBox->isTrigger = true;

        dispatcher = world.CreateNode("TouchScript")->AddComponent<TouchScript>();
        // One frame passes with no pointer down, so the tests begin with the scene already
        // running.
        runner.RunFrame();
    }
    // Reports the pointer and then runs one frame, so the published fields can be read as soon as
    // this returns. The pointer stays down until a release is reported.
    void Press(const engine::Vec2& at) {
        world.input().ReportPointer(0, true, at);
        runner.RunFrame();
    }
    void Release(const engine::Vec2& at) {
        world.input().ReportPointer(0, false, at);
        runner.RunFrame();
    }

    engine::World world;
    engine::HeadlessRunner runner;
    // Built on the world and declared after it, so it is destroyed before the world.
    std::unique_ptr<engine::PhysicsWorld> physics;
    engine::Camera* camera = nullptr;
    engine::Node* truck = nullptr;
    TouchScript* dispatcher = nullptr;
};

TEST_F(TouchWorld, ATapOnAnObjectIsPublishedWhileHeldAndAsAClickOnRelease) {
    Press(kOnTruck);
    EXPECT_EQ(TouchScript::TouchingObject, truck);
    EXPECT_EQ(TouchScript::ClickedObject, nullptr);
    runner.RunFrames(5);  // held still
    EXPECT_EQ(TouchScript::TouchingObject, truck);

    Release(kOnTruck);
    EXPECT_EQ(TouchScript::TouchingObject, nullptr);
    EXPECT_EQ(TouchScript::TouchedObject, truck);
    EXPECT_EQ(TouchScript::ClickedObject, truck);

    // The next touch clears the last results, wherever it lands.
    Press(kOnRoad);
    EXPECT_EQ(TouchScript::TouchedObject, nullptr);
    EXPECT_EQ(TouchScript::ClickedObject, nullptr);
    Release(kOnRoad);
    EXPECT_EQ(TouchScript::ClickedObject, nullptr);
}

TEST_F(TouchWorld, ATouchThatLeavesTheObjectOrIsTurnedIntoAPanIsNoClick) {
    Press(kOnTruck);
    // The pointer slides off the truck while still down, with no release in between.
    world.input().ReportPointer(0, true, kOnRoad);
    runner.RunFrame();
    EXPECT_EQ(TouchScript::TouchingObject, truck) << "the object the touch began on stays touched";
    Release(kOnRoad);
    EXPECT_EQ(TouchScript::ClickedObject, nullptr);
    // A touch that ends elsewhere counts as neither touched nor clicked.
    EXPECT_EQ(TouchScript::TouchedObject, nullptr);

    // Begins and ends on the truck, but the camera panned in between.
    Press(kOnTruck);
    // Cancels the click but not the touch: after the release the truck is still reported as
    // touched.
    dispatcher->ClearCurrTouchObject();
    Release(kOnTruck);
    EXPECT_EQ(TouchScript::TouchedObject, truck);
    EXPECT_EQ(TouchScript::ClickedObject, nullptr);
}

TEST_F(TouchWorld, APopupFreezesThePublishedFields) {
    Press(kOnTruck);
    // Raised in the middle of a touch, so the release that follows is not published and the truck
    // stays in TouchingObject.
    TouchScript::isPopupPresent = true;
    Release(kOnTruck);
    EXPECT_EQ(TouchScript::TouchingObject, truck) << "a touch begun before the popup keeps its object";
    EXPECT_EQ(TouchScript::ClickedObject, nullptr);
    // A complete tap under the popup leaves no click either.
    Press(kOnTruck);
    Release(kOnTruck);
    EXPECT_EQ(TouchScript::ClickedObject, nullptr);

    TouchScript::isPopupPresent = false;
    Press(kOnRoad);
    EXPECT_EQ(TouchScript::TouchingObject, truck) << "a ray that hits nothing changes nothing";
    Release(kOnRoad);
    // The release clears the object left over from before the popup, although this touch itself
    // hit nothing.
    EXPECT_EQ(TouchScript::TouchingObject, nullptr);
}

TEST_F(TouchWorld, SensorVolumesAndMaskedLayersTakeNoTap) {
    Press(kOnSensor);
    EXPECT_EQ(TouchScript::TouchingObject, nullptr);
    Release(kOnSensor);
    EXPECT_EQ(TouchScript::TouchedObject, nullptr);

    truck->SetLayer(10);
    // The mask now holds layer 0 alone while the truck is on layer 10, so the ray passes it by.
    dispatcher->touchLayer = engine::LayerBit(0);
    Press(kOnTruck);
    EXPECT_EQ(TouchScript::TouchingObject, nullptr);
    Release(kOnTruck);
    // Adding layer 10 makes the same press hit, which shows that the mask caused the miss and not
    // the position.
    dispatcher->touchLayer = engine::LayerBit(0) | engine::LayerBit(10);
    Press(kOnTruck);
    EXPECT_EQ(TouchScript::TouchingObject, truck);
}

TEST_F(TouchWorld, TheTouchEffectBurstsWhereThePointerGoesDown) {
    engine::Node* fx = world.CreateNode("TouchEffect");
    // Kept inactive while it is put together, so that playOnAwake and the camera are set before
    // the node is switched on.
    fx->SetActive(false);
    auto* particles = fx->AddComponent<engine::ParticleSystem>();
    particles->playOnAwake = false;
    fx->AddComponent<game::TouchParticleEffect>()->mainCam = camera;
    fx->SetActive(true);
    runner.RunFrame();
    EXPECT_FALSE(particles->isEmitting());

    Press(kOnRoad);
    const engine::Vec3 expected = camera->ScreenToWorldPoint({kOnRoad.x, kOnRoad.y, 40.f});
    EXPECT_NEAR(fx->position().x, expected.x, 1e-3f);
    EXPECT_NEAR(fx->position().y, 10.f, 1e-3f) << "40 units below a camera at height 50";
    EXPECT_NEAR(fx->position().z, expected.z, 1e-3f);
    EXPECT_TRUE(particles->isEmitting());
}

}  // namespace
