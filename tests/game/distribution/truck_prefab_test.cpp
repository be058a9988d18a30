// The route, truck and truck-pool prefabs: each loads on its own with its references inside it,
// and its layout fits the game (cargo room for every capacity of a pool, a route whose chains end
// where they should, an entry sensor over the entry point).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "engine/particles/particle_system.h"
#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/support/log_capture.h"
#include "game/distribution/truck_render.h"
#include "game/support/road_world.h"

namespace {

using roadtest::RoadWorld;

struct Model {
    const char* file;
    int largestCapacity;  // the largest capacity its pool serves
    bool vip;
};

// Truck capacities in play stay far below 120; the last pool's models hold that many.
const Model kModels[] = {{"prefabs/truck_1.json", 12, false},  {"prefabs/truck_2.json", 30, false},
                         {"prefabs/truck_3.json", 54, false},  {"prefabs/truck_4.json", 96, false},
                         {"prefabs/truck_5.json", 120, false}, {"prefabs/vip_truck.json", 18, true}};

TEST(TruckPrefabs, EachModelLoadsOnItsOwnWithRoomForItsCapacities) {
    RoadWorld w;
    for (const Model& m : kModels) {
        engine::Node* root = w.world.Instantiate(m.file, nullptr);
        ASSERT_NE(root, nullptr) << m.file;
        auto* truck = root->GetComponent<game::Truck>();
        ASSERT_NE(truck, nullptr) << m.file;
        EXPECT_EQ(truck->isVipTruck, m.vip) << m.file;
        EXPECT_GE(truck->cargoSlots(), m.largestCapacity) << m.file;
        if (m.vip) {
            EXPECT_LE(truck->truckCapacity, truck->cargoSlots()) << m.file;
        }
        EXPECT_GT(truck->maxSpeed, truck->initSpeed) << m.file;
        EXPECT_GT(truck->initSpeed, 0.f) << m.file;

        // The truck itself is what taps hit and what other trucks' probes see.
        EXPECT_EQ(root->layer(), game::Truck::kObstacleLayer) << m.file;
        auto* body = root->GetComponent<engine::BoxCollider>();
        ASSERT_NE(body, nullptr) << m.file;
        EXPECT_FALSE(body->isTrigger);
        const engine::OrientedBox box = body->worldBox();

        // Every probe starts inside the truck and ends ahead of it, outside.
        for (engine::Node* ref : {truck->center, truck->right, truck->packageStartPos}) {
            ASSERT_NE(ref, nullptr) << m.file;
            EXPECT_TRUE(ref->IsChildOf(*root)) << m.file;
        }
        EXPECT_TRUE(box.Contains(truck->center->position())) << m.file;
        for (engine::Node* end : {truck->centerEnd, truck->leftEnd_A, truck->rightEnd_A}) {
            ASSERT_NE(end, nullptr) << m.file;
            EXPECT_TRUE(end->IsChildOf(*root)) << m.file;
            EXPECT_FALSE(box.Contains(end->position())) << m.file;
            EXPECT_GT(end->position().z, truck->center->position().z) << m.file;
        }
        EXPECT_LT(truck->leftEnd_A->position().x, truck->center->position().x) << m.file;
        EXPECT_GT(truck->rightEnd_A->position().x, truck->center->position().x) << m.file;

        // Every cargo slot lies on the truck, and no two share a place.
        std::set<std::tuple<float, float, float>> places;
        for (const game::StorageArea& slot : truck->truckStorageList) {
            const engine::Vec3 p = truck->packageStartPos->TransformPoint(slot.storePos);
            EXPECT_TRUE(box.Contains(p)) << m.file << " slot " << slot.index;
            EXPECT_TRUE(places.insert({p.x, p.y, p.z}).second) << m.file << " slot " << slot.index;
        }

        // A body renderer to paint, and the two effects.
        ASSERT_NE(truck->truckRenderer, nullptr) << m.file;
        EXPECT_EQ(truck->truckRenderer->thisBase, truck) << m.file;
        ASSERT_NE(truck->GetRenderer(), nullptr) << m.file;
        EXPECT_NE(truck->cashParticle, nullptr) << m.file;
        EXPECT_NE(truck->angerParticle, nullptr) << m.file;
        w.world.Destroy(root);
        w.runner.RunFrame();
    }
}

TEST(TruckPrefabs, TheCargoGridRunsAcrossThenBackThenUp) {
    RoadWorld w;
    engine::Node* root = w.world.Instantiate("prefabs/truck_1.json", nullptr);
    ASSERT_NE(root, nullptr);
    const auto* truck = root->GetComponent<game::Truck>();
    ASSERT_EQ(truck->cargoSlots(), truck->maxL * truck->maxD * truck->maxH);
    const auto& slots = truck->truckStorageList;
    const auto at = [&](int j) { return slots[static_cast<std::size_t>(j)].storePos; };
    EXPECT_EQ(at(0), engine::Vec3(0.f));
    EXPECT_EQ(at(1), engine::Vec3(1.25f, 0.f, 0.f));
    EXPECT_EQ(at(truck->maxL), engine::Vec3(0.f, 0.f, -1.25f));
    EXPECT_EQ(at(truck->maxL * truck->maxD), engine::Vec3(0.f, 1.15f, 0.f));
    for (int j = 0; j < truck->cargoSlots(); ++j) {
        EXPECT_EQ(slots[static_cast<std::size_t>(j)].index, j);
    }
}

TEST(TruckPrefabs, TheRouteLoadsOnItsOwn) {
    RoadWorld w;
    engine::Node* root = w.world.Instantiate("prefabs/truck_route.json", nullptr);
    ASSERT_NE(root, nullptr);
    const auto* route = root->GetComponent<game::TruckRoute>();
    ASSERT_NE(route, nullptr);
    for (const game::Waypoint* wp :
         {route->startWaypoint, route->stopWaypoint, route->vipTruckDeviateWP, route->vipTruckWaitWP}) {
        ASSERT_NE(wp, nullptr);
        EXPECT_TRUE(wp->node().IsChildOf(*root));
    }
    ASSERT_NE(route->rhsTrigger, nullptr);
    EXPECT_TRUE(route->rhsTrigger->node().IsChildOf(*root));
    EXPECT_EQ(route->maxTrucks, 0);
    EXPECT_TRUE(route->currTrucks.empty());

    // The main chain runs from the entry past the deviation point, the arrival marker and the
    // loading stop to an end, without loops.
    std::set<const game::Waypoint*> seen;
    bool deviateBeforeStop = false;
    bool arrivalBeforeStop = false;
    bool stopSeen = false;
    for (const game::Waypoint* wp = route->startWaypoint; wp != nullptr; wp = wp->nextWaypoint) {
        ASSERT_TRUE(seen.insert(wp).second) << "the main chain loops at " << wp->node().name();
        stopSeen = stopSeen || wp == route->stopWaypoint;
        deviateBeforeStop = deviateBeforeStop || (wp->isVIPDeviateWP && !stopSeen);
        arrivalBeforeStop = arrivalBeforeStop || (wp->isTruckArriveWP && !stopSeen);
    }
    EXPECT_TRUE(stopSeen);
    EXPECT_TRUE(deviateBeforeStop);
    EXPECT_TRUE(arrivalBeforeStop);
    EXPECT_NE(route->stopWaypoint->nextWaypoint, nullptr);

    // The VIP branch leads to the waiting point and joins the main chain before the loading stop.
    bool waitSeen = false;
    bool rejoined = false;
    std::set<const game::Waypoint*> branch;
    for (const game::Waypoint* wp = route->vipTruckDeviateWP; wp != nullptr; wp = wp->nextWaypoint) {
        ASSERT_TRUE(branch.insert(wp).second) << "the VIP branch loops at " << wp->node().name();
        waitSeen = waitSeen || wp == route->vipTruckWaitWP;
        if (wp == route->stopWaypoint) {
            rejoined = waitSeen;
            break;
        }
    }
    EXPECT_TRUE(rejoined);
    EXPECT_NE(route->vipTruckDeviateWP, route->vipTruckWaitWP);

    // The entry sensor is a trigger volume over the entry point, on a layer the probes ignore.
    engine::Node& sensor = route->rhsTrigger->node();
    const auto* volume = sensor.GetComponent<engine::BoxCollider>();
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->isTrigger);
    EXPECT_NE(sensor.layer(), game::Truck::kObstacleLayer);
    EXPECT_TRUE(volume->worldBox().Contains(route->startWaypoint->position() + engine::Vec3(0.f, 1.f, 0.f)));
    EXPECT_FALSE(volume->worldBox().Contains(route->stopWaypoint->position() + engine::Vec3(0.f, 1.f, 0.f)));
}

TEST(TruckPrefabs, ThePoolOwnerHandsOutEveryKind) {
    RoadWorld w;
    ASSERT_NE(w.truckPool, nullptr);
    w.runner.RunFrame();
    ASSERT_EQ(w.truckPool->childPools.size(), 6u);
    for (std::size_t i = 0; i < w.truckPool->childPools.size(); ++i) {
        const game::GameObjectPool* pool = w.truckPool->childPools[i];
        EXPECT_GT(pool->freeCount(), 0u) << "pool " << i;
        EXPECT_EQ(pool->freeCount(), pool->totalCount()) << "pool " << i;
    }
    for (const int capacity : {7, 20, 40, 80, 110}) {
        engine::Node* copy = w.truckPool->GetObject(capacity);
        ASSERT_NE(copy, nullptr);
        const auto* truck = copy->GetComponent<game::Truck>();
        EXPECT_FALSE(truck->isVipTruck);
        EXPECT_GE(truck->cargoSlots(), capacity);
        EXPECT_TRUE(copy->activeSelf());
        EXPECT_EQ(copy->position(), engine::Vec3(0.f));
        EXPECT_NE(truck->_pool, nullptr);
    }
    engine::Node* vip = w.truckPool->GetVipTruck();
    ASSERT_NE(vip, nullptr);
    EXPECT_TRUE(vip->GetComponent<game::Truck>()->isVipTruck);
}

TEST(TruckPrefabs, APoolOwnerWithoutItsPoolsSaysSoOnce) {
    RoadWorld w;
    testsupport::LogCapture logs;
    engine::Node* owner = w.world.CreateNode("EmptyTrucks");
    auto* pool = owner->AddComponent<game::TruckPool>();
    EXPECT_EQ(pool->GetObject(7), nullptr);
    EXPECT_EQ(pool->GetObject(7), nullptr);
    EXPECT_EQ(pool->GetVipTruck(), nullptr);
    EXPECT_EQ(logs.lines(), 3);  // no pools at all, pool 0 missing, pool 5 missing
}

}  // namespace
