// Ambient traffic: lanes open as factories open, the pause between cars steps down from 2 s to
// 1 s to 0.75 s, cars take the vehicle colours in turn, drive their lane and go back to their pool
// at its end; and the traffic prefabs of the scene.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/scene/world_facilities.h"
#include "engine/support/log_capture.h"
#include "game/director/game_components.h"
#include "game/director/gameplay_manager.h"
#include "game/director/main_director.h"
#include "game/distribution/traffic_cars.h"
#include "game/distribution/traffic_lines.h"
#include "game/distribution/traffic_manager.h"
#include "game/distribution/traffic_pool.h"
#include "game/support/asset_world.h"
#include "game/world/game_object_pool.h"

namespace {

using engine::Node;
using engine::Vec3;
using game::TrafficCars;
using game::TrafficLines;
using game::TrafficManager;

// A traffic manager with lanes of the given factory counts (each `length` long along +z, side by
// side), the real traffic-car pools and a start-up director with three vehicle colours.
class Traffic : public ::testing::Test, public gametest::AssetWorld {
  protected:
    Traffic() : AssetWorld(3) {
        auto* director = world.CreateNode("MainDirector")->AddComponent<game::MainDirector>();
        director->vehicleMatArray = {"VehicleRed", "VehicleBlue", "VehicleYellow"};
        manager = world.CreateNode("GameplayManager")->AddComponent<game::GameplayManager>();
        Node* pools = world.Instantiate("prefabs/traffic_pool.json");
        EXPECT_NE(pools, nullptr) << log.text();
        manager->trafficPool = pools != nullptr ? pools->GetComponent<game::TrafficPool>() : nullptr;
        if (manager->trafficPool != nullptr) {
            manager->trafficPool->node().GetComponentsInChildren(carPools);
        }
    }
    // Lanes with these minFactory values, `endZ` from their start along their local z.
    void BuildLanes(const std::vector<int>& minFactories, float endZ = 1000.f) {
        Node* root = world.CreateNode("Traffic");
        root->SetActive(false);  // the lanes first: the manager finds them when it is created
        traffic = root->AddComponent<TrafficManager>();
        for (std::size_t i = 0; i < minFactories.size(); ++i) {
            Node* laneNode = world.CreateNode("Lane" + std::to_string(i), root);
            laneNode->SetPosition(Vec3(10.f * static_cast<float>(i), 0.f, 0.f));
            auto* lane = laneNode->AddComponent<TrafficLines>();
            lane->minFactory = minFactories[i];
            world.CreateNode("StartPos", laneNode);
            world.CreateNode("EndPos", laneNode)->SetLocalPosition(Vec3(0.f, 0.f, endZ));
        }
        root->SetActive(true);
    }

    // Cars driving on each lane now.
    std::vector<int> CarsPerLane() const {
        std::vector<int> counts;
        for (const TrafficLines* lane : traffic->trafficLinesArray) {
            int n = 0;
            for (std::size_t i = 0; i < lane->node().childCount(); ++i) {
                const TrafficCars* car = lane->node().GetChild(i)->GetComponent<TrafficCars>();
                n += car != nullptr && car->isDriving() ? 1 : 0;
            }
            counts.push_back(n);
        }
        return counts;
    }
    int CarsOut() const {
        int out = 0;
        for (const game::GameObjectPool* pool : carPools) {
            out += static_cast<int>(pool->totalCount() - pool->freeCount());
        }
        return out;
    }

    testsupport::LogCapture log;
    game::GameplayManager* manager = nullptr;
    TrafficManager* traffic = nullptr;
    std::vector<game::GameObjectPool*> carPools;
};

TEST_F(Traffic, ThePauseStepsDownFromTwoSecondsToOneToThreeQuarters) {
    struct Case {
        int open;
        float delay;
    };
    for (const Case c : {Case{0, 2.f}, Case{1, 2.f}, Case{2, 1.f}, Case{3, 1.f}, Case{4, 0.75f},
                         Case{5, 0.75f}, Case{6, 0.75f}}) {
        EXPECT_EQ(TrafficManager::SpawnDelayFor(c.open), c.delay) << c.open << " open";
    }
}

TEST_F(Traffic, LanesOpenInArrayOrderOnceTheirFactoryCountIsReached) {
    BuildLanes({1, 3, 2, 6, 1});
    ASSERT_EQ(traffic->trafficLinesArray.size(), 5u);
    const auto& lanes = traffic->trafficLinesArray;
    struct Case {
        int open;
        std::vector<int> lanes;
    };
    for (const Case& c : {Case{0, {}}, Case{1, {0, 4}}, Case{2, {0, 2, 4}}, Case{3, {0, 1, 2, 4}},
                          Case{5, {0, 1, 2, 4}}, Case{6, {0, 1, 2, 3, 4}}, Case{2, {0, 2, 4}}}) {
        traffic->OnFactoryUnlock(c.open);
        std::vector<TrafficLines*> expected;
        for (int i : c.lanes) {
            expected.push_back(lanes[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(traffic->activeLines, expected) << c.open << " open";
        EXPECT_EQ(traffic->spawnDelay, TrafficManager::SpawnDelayFor(c.open));
    }
}

// Cars come at the pace in force when each wait begins, only on open lanes.
TEST_F(Traffic, CarsComeAtThePaceOfTheOpenFactoriesOnOpenLanesOnly) {
    BuildLanes({1, 3, 2});
    traffic->OnFactoryUnlock(1);
    traffic->InitTrafficManager();
    traffic->InitTrafficManager();  // a second start leaves the running one alone
    runner.RunFor(10.05);
    EXPECT_EQ(CarsOut(), 5);  // at 2, 4, 6, 8 and 10 s
    EXPECT_EQ(CarsPerLane(), (std::vector<int>{5, 0, 0}));

    traffic->OnFactoryUnlock(2);  // the wait under way still lasts its 2 s: until 12 s
    runner.RunFor(1.9);
    EXPECT_EQ(CarsOut(), 5);
    runner.RunFor(2.1);  // 12 s, then 13 and 14 s
    EXPECT_EQ(CarsOut(), 8);
    std::vector<int> lanes = CarsPerLane();
    EXPECT_EQ(lanes[1], 0) << "the lane of three factories is closed";
    EXPECT_EQ(lanes[0] + lanes[2], 8);

    traffic->OnFactoryUnlock(4);
    runner.RunFor(1.0);  // the 1 s wait from 14 s ends at 15 s; then every 0.75 s
    const int before = CarsOut();
    runner.RunFor(7.5);
    EXPECT_EQ(CarsOut() - before, 10);
    lanes = CarsPerLane();
    EXPECT_GT(lanes[1], 0) << "three factories open the third lane";
}

TEST_F(Traffic, NoLaneOpenSendsNoCar) {
    BuildLanes({2});
    traffic->OnFactoryUnlock(1);
    traffic->InitTrafficManager();
    runner.RunFor(20.0);
    EXPECT_EQ(CarsOut(), 0);
    EXPECT_TRUE(traffic->isRunning());
}

TEST_F(Traffic, SuccessiveCarsTakeSuccessiveColoursOnWhicheverLane) {
    BuildLanes({1, 1});
    std::vector<std::string> colours;
    for (int i = 0; i < 7; ++i) {
        TrafficLines* lane = traffic->trafficLinesArray[static_cast<std::size_t>(i % 2)];
        lane->SpawnTraffic();
        const Node& newest = *lane->node().GetChild(lane->node().childCount() - 1);
        colours.push_back(newest.GetComponent<TrafficCars>()->bodyRenderer->materialName());
    }
    // The rotation advances before it hands out: from cursor 0 the first is the second colour.
    EXPECT_EQ(colours, (std::vector<std::string>{"VehicleBlue", "VehicleYellow", "VehicleRed", "VehicleBlue",
                                                 "VehicleYellow", "VehicleRed", "VehicleBlue"}));
}

TEST_F(Traffic, ACarDrivesHalfAUnitAStepAndGoesBackToItsPoolAtTheLaneEnd) {
    BuildLanes({1, 1}, 5.25f);
    TrafficLines* lane = traffic->trafficLinesArray[0];
    lane->node().SetEulerAngles(Vec3(0.f, 90.f, 0.f));  // any heading: the lane's own z counts
    lane->SpawnTraffic();
    ASSERT_EQ(CarsOut(), 1);
    Node* car = lane->node().GetChild(lane->node().childCount() - 1);
    auto* drive = car->GetComponent<TrafficCars>();
    EXPECT_EQ(drive->targetPos, 5.25f);
    EXPECT_LT(glm::length(car->position() - lane->startPos->position()), 1e-4f);
    game::GameObjectPool* home = drive->_pool;
    ASSERT_NE(home, nullptr);
    // One fixed step of the car, whatever the step's length.
    for (int step = 1; step <= 10; ++step) {
        drive->FixedUpdate();
        ASSERT_TRUE(drive->isDriving()) << "step " << step;
        EXPECT_NEAR(car->localPosition().z, 0.5f * static_cast<float>(step), 1e-4f);
    }
    drive->FixedUpdate();  // 5.5 is past the end at 5.25
    EXPECT_FALSE(drive->isDriving());
    EXPECT_EQ(CarsOut(), 0);
    EXPECT_EQ(car->parent(), &home->node());
    EXPECT_FALSE(car->activeSelf());

    // A lane pointing backwards releases its car on the first step.
    TrafficLines* backwards = traffic->trafficLinesArray[1];
    backwards->endPos->SetLocalPosition(Vec3(0.f, 0.f, -5.f));
    backwards->SpawnTraffic();
    ASSERT_EQ(CarsOut(), 1);
    Node* second = backwards->node().GetChild(backwards->node().childCount() - 1);
    second->GetComponent<TrafficCars>()->FixedUpdate();
    EXPECT_EQ(CarsOut(), 0);
}

TEST_F(Traffic, TheSceneTrafficHasLanesForEveryStageAndCarsOfSeveralModels) {
    Node* root = world.Instantiate("prefabs/traffic.json");
    ASSERT_NE(root, nullptr) << log.text();
    traffic = root->GetComponent<TrafficManager>();
    ASSERT_NE(traffic, nullptr);
    ASSERT_GE(traffic->trafficLinesArray.size(), 6u);
    std::size_t previous = 0;
    for (int open = 1; open <= 6; ++open) {
        traffic->OnFactoryUnlock(open);
        EXPECT_GT(traffic->activeLines.size(), previous) << "a new factory opens a new lane: " << open;
        previous = traffic->activeLines.size();
    }
    EXPECT_EQ(previous, traffic->trafficLinesArray.size());
    for (TrafficLines* lane : traffic->trafficLinesArray) {
        ASSERT_NE(lane->startPos, nullptr);
        ASSERT_NE(lane->endPos, nullptr);
        // A car's forward direction at the start takes it towards the end.
        const Vec3 toEnd = lane->endPos->position() - lane->startPos->position();
        EXPECT_GT(glm::dot(lane->startPos->forward(), toEnd), 0.f) << lane->node().PathName();
        EXPECT_GT(lane->endPos->localPosition().z, lane->startPos->localPosition().z);
    }
    EXPECT_GE(carPools.size(), 3u) << "several car models";
    for (const game::GameObjectPool* pool : carPools) {
        Node* model = pool->node().GetChild(0);
        ASSERT_NE(model, nullptr);
        const auto* car = model->GetComponent<TrafficCars>();
        ASSERT_NE(car, nullptr);
        ASSERT_NE(car->bodyRenderer, nullptr);
        EXPECT_TRUE(car->bodyRenderer->node().IsChildOf(*model));
    }
    EXPECT_EQ(log.text().find("no material named"), std::string::npos) << log.text();
}

}  // namespace
