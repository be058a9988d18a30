#include "game/world/camera_move.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/material_library.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/tween/tweener.h"
#include "game/director/factory_scenario.h"
#include "game/director/game_components.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/main_director.h"
#include "game/director/r_config_manager.h"
#include "game/factory/factory_base.h"
#include "game/rules/player_data.h"
#include "game/support/main_scene_run.h"
#include "game/world/analytic_manager.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "game/world/touch_script.h"
#include "services/analytics/analytics_client.h"
#include "services/analytics/memory_event_sink.h"
#include "services/prefs/memory_preference_store.h"

namespace {

using game::CameraMove;
using game::GameplayManager;
using game::GlobalClass;
using game::TouchScript;

// The camera as the game sets it up: under an unrotated rig high above the ground, looking down at
// 60 degrees, yawed 30 degrees, with three factory shots along the rig's z. The dispatcher, the
// HUD's main buttons and a game manager with three bare open factories stand beside it. The screen
// is 1080x1920.
class CameraWorld : public ::testing::Test {
  protected:
    static constexpr int kShots = 3;
    static constexpr float kShotSpacing = 40.f;
    static constexpr engine::Vec2 kCentre{540.f, 960.f};

    CameraWorld() : world(5), runner(world) {
        world.MakeCurrent();
        rig = world.CreateNode("CameraRig");
        rig->SetPosition({-96.f, 346.4f, -60.f});
        engine::Node* camNode = world.CreateNode("MainCamera", rig);
        camNode->SetTag("MainCamera");
        camera = camNode->AddComponent<engine::Camera>();
        camera->orthographicSize = 70.f;
        camera->farClipPlane = 1000.f;
        for (int i = 0; i < kShots; ++i) {
            engine::Node* shot = world.CreateNode("CamPivot" + std::to_string(i), rig);
            shot->SetLocalPosition({0.f, 0.f, kShotSpacing * static_cast<float>(i)});
            shot->SetLocalEulerAngles({60.f, 30.f, 0.f});
            shots.push_back(shot);
        }
        move = camNode->AddComponent<CameraMove>();
        move->Xlimit = {-15.f, 15.f};
        move->Zlimit = {-10.f, 90.f};
        move->camZoomLimit = {40.f, 90.f};
        move->lerpFactor = 10.f;
        move->camPivot = shots;
        dispatcher = world.CreateNode("TouchScript")->AddComponent<TouchScript>();
        move->touchScript = dispatcher;
        mainButtons = world.CreateNode("MainButtons");
        move->mainButtonBase = mainButtons;

        manager = world.CreateNode("GameplayManager")->AddComponent<GameplayManager>();
        for (int i = 0; i < kShots; ++i) {
            auto* factory =
                world.CreateNode("Factory" + std::to_string(i))->AddComponent<game::FactoryBase>();
            manager->factories.push_back(factory);
            manager->openFactorys.push_back(factory);
            move->OnFactoryUnlock(i);
        }
        runner.RunFrame();  // every Start has run: the camera is on shot 0
        manager->SwitchFactory(0, false, false);
        move->isEnabled = true;
    }
    engine::Node& cam() const { return camera->node(); }
    void Press(int finger, const engine::Vec2& at) {
        world.input().ReportPointer(finger, true, at);
        runner.RunFrame();
    }
    void Release(int finger) {
        world.input().ReportPointer(finger, false, world.input().GetTouch(0).position);
        runner.RunFrame();
    }
    // World (x, y) under a screen point, as the camera sees it now.
    engine::Vec2 WorldXY(const engine::Vec2& screen) const {
        const engine::Vec3 p = camera->ScreenToWorldPoint({screen.x, screen.y, 0.f});
        return {p.x, p.y};
    }
    // A node standing for the object the finger began on.
    engine::Node* Touched() {
        if (touched == nullptr) {
            touched = world.CreateNode("Truck");
        }
        dispatcher->currObj = touched;
        return touched;
    }

    engine::World world;
    engine::HeadlessRunner runner;
    engine::Node* rig = nullptr;
    engine::Camera* camera = nullptr;
    std::vector<engine::Node*> shots;
    CameraMove* move = nullptr;
    TouchScript* dispatcher = nullptr;
    engine::Node* mainButtons = nullptr;
    engine::Node* touched = nullptr;
    GameplayManager* manager = nullptr;
};

TEST_F(CameraWorld, FirstEnableStartsOnTheFirstShotWithTheSceneLimitsKept) {
    EXPECT_EQ(CameraMove::instance(), move);
    EXPECT_EQ(move->thisCam, camera);
    EXPECT_EQ(move->thisTrans, &cam());
    EXPECT_LT(glm::distance(cam().position(), shots[0]->position()), 1e-3f);
    EXPECT_EQ(move->initXlimit(), move->Xlimit);
    EXPECT_EQ(move->initZlimit(), move->Zlimit);
    ASSERT_EQ(move->openFactoriesCamPos.size(), static_cast<std::size_t>(kShots));
    for (int i = 0; i < kShots; ++i) {
        EXPECT_EQ(move->openFactoriesCamPos[static_cast<std::size_t>(i)], shots[static_cast<std::size_t>(i)]);
    }
}

TEST_F(CameraWorld, APanFarFromItsTargetCancelsTheTapEvenWhenTheFingerLiftsOnTheSameObject) {
    // A truck under the middle of the screen, big enough to stay under it while the view shifts a
    // little.
    engine::PhysicsWorld physics(world);
    const engine::Ray ray = camera->ScreenPointToRay(kCentre);
    const engine::Vec3 ground = ray.GetPoint(-ray.origin.y / ray.direction.y);
    engine::Node* truck = world.CreateNode("Truck");
    truck->SetPosition(ground);
    truck->AddComponent<engine::BoxCollider>()->size = {12.f, 4.f, 12.f};
    runner.RunFrame();
    move->Xlimit = {-1000.f, 1000.f};
    move->Zlimit = {-1000.f, 1000.f};
    // One frame of pan covers a sixth of the way (10 per second at 60 frames per second), so a
    // target d units away is left 5/6 d away: the tap is cancelled from a jump of 3 units on.
    // A pixel is 140/1920 world units across at size 70.
    struct Case {
        float pixels;
        bool tap;
    } cases[] = {{5.f, true}, {38.f, true}, {44.f, false}, {120.f, false}};
    for (const Case& c : cases) {
        Press(0, kCentre);
        ASSERT_EQ(TouchScript::TouchingObject, truck) << c.pixels;
        const engine::Vec3 before = cam().localPosition();
        // Out and straight back: the finger lifts where it came down.
        world.input().ReportPointer(0, true, {kCentre.x + c.pixels, kCentre.y});
        runner.RunFrame();
        EXPECT_NE(cam().localPosition(), before) << c.pixels;
        EXPECT_EQ(dispatcher->currObj == truck, c.tap) << c.pixels << " px";
        world.input().ReportPointer(0, true, kCentre);
        runner.RunFrame();
        world.input().ReportPointer(0, false, kCentre);
        runner.RunFrame();
        EXPECT_EQ(TouchScript::TouchedObject, truck) << c.pixels << " px";
        EXPECT_EQ(TouchScript::ClickedObject == truck, c.tap) << c.pixels << " px";
        EXPECT_FALSE(move->isDragging());
        // Back where the case began, for the next one.
        cam().SetLocalPosition(before);
    }
}

TEST_F(CameraWorld, PanFollowsTheFingerWithinTheLimitsAndEasesTheHeightToZero) {
    cam().SetLocalPosition({0.f, 5.f, 0.f});
    Press(0, kCentre);
    // A long drag to the left moves the camera to the right, as far as the x limit.
    world.input().ReportPointer(0, true, {kCentre.x - 1000.f, kCentre.y});
    runner.RunFrames(120);
    EXPECT_NEAR(cam().localPosition().x, move->Xlimit.y, 1e-3f);
    EXPECT_NEAR(cam().localPosition().y, 0.f, 1e-3f);
    // Dragged the other way, it stops at the lower limit.
    world.input().ReportPointer(0, true, {kCentre.x + 1000.f, kCentre.y});
    runner.RunFrames(120);
    EXPECT_NEAR(cam().localPosition().x, move->Xlimit.x, 1e-3f);
    Release(0);
    // No input, no pan: the camera rests where it is.
    const engine::Vec3 rest = cam().localPosition();
    runner.RunFrames(10);
    EXPECT_EQ(cam().localPosition(), rest);
}

TEST_F(CameraWorld, PanningWaitsFromTheFirstPinchMovementUntilEveryFingerIsUp) {
    move->Xlimit = {-1000.f, 1000.f};
    move->Zlimit = {-1000.f, 1000.f};
    Press(0, kCentre);
    Press(1, {700.f, 1200.f});
    // Before finger 1 moves, finger 0 still pans.
    world.input().ReportPointer(0, true, {kCentre.x + 50.f, kCentre.y});
    runner.RunFrame();
    EXPECT_FALSE(move->isZooming());
    const engine::Vec3 panned = cam().localPosition();
    runner.RunFrame();
    EXPECT_NE(cam().localPosition(), panned);

    world.input().ReportPointer(1, true, {760.f, 1260.f});
    runner.RunFrame();
    EXPECT_TRUE(move->isZooming());
    const engine::Vec3 frozen = cam().localPosition();
    world.input().ReportPointer(0, true, {kCentre.x + 300.f, kCentre.y + 200.f});
    runner.RunFrames(5);
    EXPECT_EQ(cam().localPosition(), frozen);
    // Finger 1 lifts; finger 0 stays down and moves: still no pan.
    Release(1);
    world.input().ReportPointer(0, true, {kCentre.x - 300.f, kCentre.y});
    runner.RunFrames(5);
    EXPECT_TRUE(move->isZooming());
    EXPECT_EQ(cam().localPosition(), frozen);
    // Every finger up (the frame after the lift, which still counts the lifting finger): the next
    // drag pans again.
    Release(0);
    runner.RunFrame();
    EXPECT_FALSE(move->isZooming());
    Press(0, kCentre);
    world.input().ReportPointer(0, true, {kCentre.x + 100.f, kCentre.y});
    runner.RunFrames(3);
    EXPECT_NE(cam().localPosition(), frozen);
}

TEST_F(CameraWorld, APinchZoomsByTheDistanceFingerOneMovedWithinTheLimits) {
    // Finger 0 rests at the centre; finger 1 starts 300 px to its right and moves in one frame.
    struct Case {
        float startSize;
        engine::Vec2 to;  // finger 1's new screen point
        bool apart;
    } cases[] = {
        {70.f, {841.f, 960.f}, true},    // apart by a single pixel
        {70.f, {1000.f, 1100.f}, true},  // apart, on a slant
        {70.f, {700.f, 960.f}, false},   // closer
        {45.f, {1080.f, 960.f}, true},   // far apart: stops at the lowest size
        {88.f, {560.f, 960.f}, false},   // much closer: stops at the highest size
    };
    const engine::Vec2 from{840.f, 960.f};
    for (const Case& c : cases) {
        camera->orthographicSize = c.startSize;
        Press(0, kCentre);
        Press(1, from);
        const float moved = glm::distance(WorldXY(c.to), WorldXY(from));
        ASSERT_GT(moved, 0.f);
        world.input().ReportPointer(1, true, c.to);
        runner.RunFrame();
        const float expected =
            std::clamp(c.startSize + (c.apart ? -moved : moved), move->camZoomLimit.x, move->camZoomLimit.y);
        EXPECT_NEAR(camera->orthographicSize, expected, 1e-3f) << c.startSize << " to " << c.to.x;
        EXPECT_EQ(camera->orthographicSize < c.startSize, c.apart) << c.startSize << " to " << c.to.x;
        Release(1);
        Release(0);
    }
}

TEST_F(CameraWorld, ASecondPinchIsMeasuredFromItsOwnStartNotFromWhereTheFirstEnded) {
    // The first pinch ends with the fingers far apart.
    Press(0, kCentre);
    Press(1, {700.f, 960.f});
    world.input().ReportPointer(1, true, {1050.f, 960.f});
    runner.RunFrame();
    Release(1);
    Release(0);
    // The second begins with them close together and opens a little: that zooms in.
    camera->orthographicSize = 70.f;
    Press(0, kCentre);
    Press(1, {600.f, 960.f});
    world.input().ReportPointer(1, true, {620.f, 960.f});
    runner.RunFrame();
    EXPECT_LT(camera->orthographicSize, 70.f);
}

TEST_F(CameraWorld, TheWheelZoomsLikeAPinchWithinTheLimitsAndNotInTheMap) {
    struct Case {
        float startSize;
        float steps;
        float expected;
    } cases[] = {{70.f, 1.f, 65.f}, {70.f, -2.f, 80.f}, {42.f, 1.f, 40.f}, {88.f, -3.f, 90.f}};
    for (const Case& c : cases) {
        camera->orthographicSize = c.startSize;
        world.input().ReportWheel(c.steps);
        runner.RunFrame();
        EXPECT_FLOAT_EQ(camera->orthographicSize, c.expected) << c.startSize << " " << c.steps;
    }
    move->OnMapButtonPress();
    world.input().ReportWheel(2.f);
    runner.RunFrame();
    EXPECT_FLOAT_EQ(camera->orthographicSize, CameraMove::kMapSize);
}

TEST_F(CameraWorld, TheMapRoundTripEndsOnTheCurrentShotWithTheSceneLimits) {
    services::MemoryEventSink sink;
    services::AnalyticsClient analytics(sink);
    game::GameServices::Get().analytics = &analytics;
    world.CreateNode("AnalyticManager")->AddComponent<game::AnalyticManager>();
    manager->SwitchFactory(1, true, false);
    const engine::Vec2 sceneX = move->Xlimit;
    const engine::Vec2 sceneZ = move->Zlimit;
    const engine::Vec3 onShot = cam().localPosition();

    move->OnMapButtonPress();
    EXPECT_TRUE(GlobalClass::isZoomCam);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 150.f);
    EXPECT_NEAR(cam().localPosition().x, onShot.x + 100.f, 1e-3f);
    const engine::Vec3 look = cam().localRotation() * engine::Vec3(0.f, 0.f, 1.f);
    EXPECT_NEAR(look.y, -std::sin(glm::radians(75.f)), 1e-4f);
    EXPECT_NEAR(look.x, 0.f, 1e-4f);
    EXPECT_EQ(move->Xlimit, engine::Vec2(100.f, 400.f));
    EXPECT_EQ(move->Zlimit, engine::Vec2(0.f, 85.f));
    EXPECT_EQ(sink.Count(services::EventService::Analytics, "map_button_click"), 1);

    // Pan about the map: it stays within the map's limits and no factory is picked meanwhile.
    // A drag to the left and up moves the camera east and south: east within the map's x limits,
    // south as far as its lowest z.
    Press(0, kCentre);
    world.input().ReportPointer(0, true, {kCentre.x - 900.f, kCentre.y + 700.f});
    runner.RunFrames(120);
    Release(0);
    EXPECT_GT(cam().localPosition().x, onShot.x + 200.f);
    EXPECT_LE(cam().localPosition().x, 400.f);
    EXPECT_NEAR(cam().localPosition().z, 0.f, 1e-3f);

    move->OnMapButtonPress();
    EXPECT_FALSE(GlobalClass::isZoomCam);
    EXPECT_LT(glm::distance(cam().position(), shots[1]->position()), 1e-3f);
    const engine::Quat q = cam().rotation();
    const engine::Quat s = shots[1]->rotation();
    EXPECT_NEAR(std::abs(glm::dot(q, s)), 1.f, 1e-5f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 70.f);
    EXPECT_EQ(move->Xlimit, sceneX);
    EXPECT_EQ(move->Zlimit, sceneZ);
    EXPECT_EQ(sink.Count(services::EventService::Analytics, "map_button_click"), 1);
}

TEST_F(CameraWorld, SmoothZoomsStepOncePerFrameAndStopByThemselves) {
    // Started on another object, as the tutorial does.
    auto* other = world.CreateNode("Tutorial")->AddComponent<engine::Component>();
    struct Case {
        bool zoomIn;
        float startSize;
        float value;
        int frames;
        float endSize;
    } cases[] = {{true, 70.f, 40.f, 15, 40.f},
                 {true, 69.f, 40.f, 15, 39.f},
                 {true, 40.f, 40.f, 0, 40.f},
                 {false, 60.f, 0.f, 20, 70.f},
                 {false, 70.f, 0.f, 0, 70.f}};
    for (const Case& c : cases) {
        camera->orthographicSize = c.startSize;
        const engine::RoutineHandle h =
            other->StartRoutine(c.zoomIn ? move->SmoothZoomIn(c.value) : move->SmoothZoomOut());
        int frames = 0;
        while (h.IsRunning() && frames < 100) {
            runner.RunFrame();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.startSize << " to " << c.value;
        EXPECT_FLOAT_EQ(camera->orthographicSize, c.endSize) << c.startSize << " to " << c.value;
    }
}

TEST_F(CameraWorld, TheNearestOpenShotWithin65BecomesCurrentAndFartherHidesTheButtons) {
    // Positions on the rig; the shots are at z = 0, 40 and 80.
    struct Case {
        engine::Vec3 at;
        int current;  // -1: unchanged
        bool buttons;
    } cases[] = {
        {{0.f, 0.f, 44.f}, 1, true},      // nearest shot 1
        {{10.f, 0.f, 90.f}, 2, true},     // past the last shot, still close
        {{0.f, 0.f, 145.f}, -1, false},   // exactly 65 beyond the last shot: too far
        {{60.f, 0.f, -40.f}, -1, false},  // off to the side of the first: too far
        {{40.f, 0.f, -10.f}, 0, true},    // just inside reach of the first
        {{0.f, 0.f, 300.f}, -1, false},
    };
    for (const Case& c : cases) {
        // A scan starts on the next frame and decides after one frame per open factory.
        ASSERT_EQ(move->currFactoryCheckCount, 0);
        cam().SetLocalPosition(c.at);
        const int before = manager->currFactoryIndex;
        runner.RunFrames(kShots);
        EXPECT_EQ(manager->currFactoryIndex, c.current >= 0 ? c.current : before) << c.at.x << ", " << c.at.z;
        EXPECT_EQ(mainButtons->activeSelf(), c.buttons) << c.at.x << ", " << c.at.z;
    }
}

TEST_F(CameraWorld, TheScanLooksAtOneFactoryPerFrameBeforeItDecides) {
    mainButtons->SetActive(false);
    cam().SetLocalPosition({0.f, 0.f, 80.f});
    runner.RunFrames(kShots - 1);
    EXPECT_EQ(move->currFactoryCheckCount, kShots - 1);
    EXPECT_EQ(move->closestFactoryIndex, 1);
    EXPECT_EQ(manager->currFactoryIndex, 0);
    EXPECT_FALSE(mainButtons->activeSelf());
    runner.RunFrame();
    EXPECT_EQ(manager->currFactoryIndex, 2);
    EXPECT_TRUE(mainButtons->activeSelf());
    EXPECT_EQ(move->currFactoryCheckCount, 0);
    EXPECT_EQ(move->prevDist, std::numeric_limits<float>::max());
}

TEST_F(CameraWorld, NothingMovesWhileDisabledOrUnderAPopupAndTheMapSkipsTheScan) {
    const engine::Vec3 start = cam().localPosition();
    struct Case {
        bool enabled;
        bool popup;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        move->isEnabled = c.enabled;
        TouchScript::isPopupPresent = c.popup;
        Press(0, kCentre);
        world.input().ReportPointer(0, true, {kCentre.x + 400.f, kCentre.y});
        world.input().ReportWheel(1.f);
        runner.RunFrames(5);
        Release(0);
        EXPECT_EQ(cam().localPosition(), start);
        EXPECT_FLOAT_EQ(camera->orthographicSize, 70.f);
    }
    TouchScript::isPopupPresent = false;
    move->isEnabled = true;
    move->OnMapButtonPress();
    cam().SetLocalPosition({100.f, 0.f, 80.f});  // over shot 2 in the map
    runner.RunFrames(2 * kShots);
    EXPECT_EQ(manager->currFactoryIndex, 0);
}

TEST_F(CameraWorld, TheFlightRunsOnRealTimeWithTheGameFrozen) {
    world.time().SetTimeScale(0.f);
    const double gameTime = world.time().time();
    const engine::Vec3 target = cam().position() + engine::Vec3(100.f, 0.f, 0.f);
    move->MoveToPos(target);
    EXPECT_FALSE(move->isEnabled);
    // A sixth of the way per frame: within 0.5 of 100 units after 30 frames.
    runner.RunFrames(29);
    EXPECT_GT(glm::distance(cam().position(), target), 0.5f);
    runner.RunFrame();
    EXPECT_EQ(cam().position(), target);
    EXPECT_EQ(world.time().time(), gameTime);
    // Control is the caller's to give back.
    runner.RunFrames(5);
    EXPECT_FALSE(move->isEnabled);
}

TEST_F(CameraWorld, ASmoothSwitchFliesAndZoomsOutAJumpLandsAtOnce) {
    camera->orthographicSize = 50.f;
    move->ChangeFactoryCam(2, true);
    EXPECT_FALSE(move->isEnabled);
    EXPECT_NEAR(std::abs(glm::dot(cam().rotation(), shots[2]->rotation())), 1.f, 1e-5f);
    runner.RunFrames(60);
    EXPECT_EQ(cam().position(), shots[2]->position());
    EXPECT_FLOAT_EQ(camera->orthographicSize, 70.f);
    EXPECT_FALSE(move->isEnabled);

    // A jump during a flight stays where it landed.
    move->ChangeFactoryCam(0, true);
    runner.RunFrame();
    move->ChangeFactoryCam(1, false);
    EXPECT_EQ(cam().position(), shots[1]->position());
    EXPECT_FLOAT_EQ(camera->orthographicSize, 70.f);
    runner.RunFrames(60);
    EXPECT_EQ(cam().position(), shots[1]->position());
}

TEST_F(CameraWorld, TheGameManagerMovesTheCameraOnASwitchAndHandsItBackAfterABuild) {
    manager->SwitchFactory(2, true, false);
    EXPECT_EQ(cam().position(), shots[2]->position());
    // A switch without the camera leaves it be.
    manager->SwitchFactory(1, false, false);
    EXPECT_EQ(cam().position(), shots[2]->position());

    move->isEnabled = false;
    manager->OnUnlockEffectComplete(1);
    EXPECT_TRUE(move->isEnabled);
}

TEST_F(CameraWorld, AnOpenedFactoryTellsTheCamera) {
    move->openFactoriesCamPos.clear();
    auto* factory = world.CreateNode("Factory")->AddComponent<game::FactoryBase>();
    factory->InitFactory(2, game::PlayerData(), false);
    ASSERT_EQ(move->openFactoriesCamPos.size(), 1u);
    EXPECT_EQ(move->openFactoriesCamPos[0], shots[2]);
}

// ---- the main scene's camera ----

// The real main scene with all six factories open, headless, as the game program runs it.
class MainSceneCamera : public ::testing::Test {
  protected:
    // Opens the scene on a save with `open` factories and runs it through start-up.
    void StartWith(int open) {
        game::FactoryScenario stage;
        std::string error;
        ASSERT_TRUE(game::FactoryScenario::Parse(
            "{\"factoryUnlocked\": " + std::to_string(open) + ", \"tutorialState\": 100}", stage, error))
            << error;
        ASSERT_TRUE(stage.WriteTo(store));
        ASSERT_TRUE(world.LoadSceneNow(1));
        runner.RunFor(5.0);
        move = CameraMove::instance();
        ASSERT_NE(move, nullptr);
        camera = move->thisCam;
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(move->camPivot.size(), 6u);
    }
    // Whether a world point is on the screen, `margin` in from its edges (viewport units).
    bool OnScreen(const engine::Vec3& p, float margin) const {
        const engine::Vec3 v = camera->WorldToViewportPoint(p);
        return v.x >= margin && v.x <= 1.f - margin && v.y >= margin && v.y <= 1.f - margin && v.z > 0.f;
    }
    engine::Vec3 FactoryPoint(int factory, float x, float z) const {
        const GameplayManager* manager = GameplayManager::instance();
        return manager->factories[static_cast<std::size_t>(factory)]->node().position() +
               engine::Vec3(x, 0.f, z);
    }
    // The corners of every factory's yard, on the screen.
    bool AllYardsOnScreen() const {
        for (int f = 0; f < 6; ++f) {
            for (const engine::Vec2& corner : kYard) {
                if (!OnScreen(FactoryPoint(f, corner.x, corner.y), 0.f)) {
                    return false;
                }
            }
        }
        return true;
    }

    // A factory site around its own origin: the yard, the belts, the loading bay and the road from
    // where trucks come in to where they leave.
    static constexpr std::array<engine::Vec2, 4> kYard{
        {{-11.f, -3.f}, {23.f, -3.f}, {-11.f, 27.f}, {23.f, 27.f}}};
    static constexpr std::array<engine::Vec2, 6> kSite{
        {{0.f, 18.f}, {13.f, 18.f}, {-7.5f, -1.f}, {5.6f, 6.8f}, {-12.f, -20.f}, {-12.f, 6.f}}};

    gametest::MainSceneRun run;
    engine::World& world = run.world;
    engine::HeadlessRunner& runner = run.runner;
    services::MemoryPreferenceStore& store = run.store;
    CameraMove* move = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(MainSceneCamera, StartUpHandsTheCameraToThePlayerOnTheNewestFactory) {
    StartWith(3);
    EXPECT_TRUE(move->isEnabled);
    ASSERT_EQ(move->openFactoriesCamPos.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(move->openFactoriesCamPos[i], move->camPivot[i]);
    }
    EXPECT_LT(glm::distance(move->thisTrans->position(), move->camPivot[2]->position()), 1e-3f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 70.f);
    EXPECT_EQ(GameplayManager::instance()->currFactoryIndex, 2);
    EXPECT_EQ(engine::Camera::main(world), camera);
}

TEST_F(MainSceneCamera, EachShotFramesItsFactoryAndTheMapShowsAllSix) {
    StartWith(6);
    for (int f = 0; f < 6; ++f) {
        move->ChangeFactoryCam(f, false);
        for (const engine::Vec2& p : kYard) {
            EXPECT_TRUE(OnScreen(FactoryPoint(f, p.x, p.y), 0.05f))
                << "factory " << f << " yard " << p.x << ", " << p.y;
        }
        for (const engine::Vec2& p : kSite) {
            EXPECT_TRUE(OnScreen(FactoryPoint(f, p.x, p.y), 0.05f))
                << "factory " << f << " site " << p.x << ", " << p.y;
        }
        // The site sits in the middle of the view.
        const engine::Vec3 mid = camera->WorldToViewportPoint(FactoryPoint(f, 4.f, 4.f));
        EXPECT_NEAR(mid.x, 0.5f, 0.1f) << f;
        EXPECT_NEAR(mid.y, 0.5f, 0.1f) << f;
    }
    // From the last factory the map shows every yard at once; from the first, once a touch has
    // brought the camera within the map's limits.
    move->ChangeFactoryCam(5, false);
    move->OnMapButtonPress();
    EXPECT_TRUE(AllYardsOnScreen());
    move->OnMapButtonPress();
    move->ChangeFactoryCam(0, false);
    move->OnMapButtonPress();
    world.input().ReportPointer(0, true, {540.f, 960.f});
    runner.RunFrames(60);
    world.input().ReportPointer(0, false, {540.f, 960.f});
    runner.RunFrame();
    EXPECT_TRUE(AllYardsOnScreen());
    move->OnMapButtonPress();
}

TEST_F(MainSceneCamera, PanningWithinTheLimitsKeepsAFactoryInReachAndTheViewOnTheGround) {
    StartWith(6);
    const engine::Vec2 xs = move->Xlimit;
    const engine::Vec2 zs = move->Zlimit;
    engine::Node& cam = *move->thisTrans;
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 40; ++j) {
            const float x = xs.x + (xs.y - xs.x) * static_cast<float>(i) / 10.f;
            const float z = zs.x + (zs.y - zs.x) * static_cast<float>(j) / 40.f;
            cam.SetLocalPosition({x, 0.f, z});
            float nearest = std::numeric_limits<float>::max();
            for (const engine::Node* shot : move->camPivot) {
                nearest = std::min(nearest, glm::distance(cam.position(), shot->position()));
            }
            EXPECT_LT(nearest, CameraMove::kFactoryReach) << x << ", " << z;
            // The middle of the view looks at the ground (80 wide around x = 0, z from -60 to 180).
            const engine::Ray ray = camera->ScreenPointToRay({540.f, 960.f});
            const engine::Vec3 look = ray.GetPoint(-ray.origin.y / ray.direction.y);
            EXPECT_LE(std::abs(look.x), 40.f) << x << ", " << z;
            EXPECT_GE(look.z, -60.f) << x << ", " << z;
            EXPECT_LE(look.z, 180.f) << x << ", " << z;
        }
    }
}

}  // namespace
