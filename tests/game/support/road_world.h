#pragma once

// A small headless world for the truck tests: the real route and truck prefabs, the truck pools, a
// package pool, a game manager, and a factory with its loading bay. Tests set the factory's values
// themselves, as its initialisation would, and drive the world on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/physics/box_collider.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/scene/world_facilities.h"
#include "game/director/game_components.h"
#include "game/director/gameplay_manager.h"
#include "game/director/main_director.h"
#include "game/distribution/truck.h"
#include "game/distribution/truck_check_trigger.h"
#include "game/distribution/truck_pool.h"
#include "game/distribution/truck_route.h"
#include "game/distribution/waypoint.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_area.h"
#include "game/factory/package.h"
#include "game/support/asset_world.h"
#include "game/world/game_object_pool.h"
#include "game/world/global_class.h"
#include "game/world/touch_script.h"

namespace roadtest {

// A factory whose income estimate is not computed: the tests set packageOutput themselves.
class FixedValueFactory : public game::FactoryBase {
  public:
    void UpdateOutput() override {}
};

class RoadWorld : public gametest::AssetWorld {
  public:
    static constexpr float kFixedStep = 0.02f;

    RoadWorld() : AssetWorld(7) {
        manager = world.CreateNode("GameplayManager")->AddComponent<game::GameplayManager>();
        game::GameplayManager::VIPTruckLoadingSpeed =
            kFixedStep * (1.f / manager->gameData.VIPTruck_Loading_Time);
        game::GameplayManager::VIPTruckWaitingSpeed =
            kFixedStep * (1.f / manager->gameData.VIPTruck_Waiting_Time);

        packagePool = MakePool("Package", "prefabs/package.json", 60);

        truckPoolNode = world.Instantiate("prefabs/truck_pool.json", nullptr);
        EXPECT_NE(truckPoolNode, nullptr);
        truckPool = truckPoolNode != nullptr ? truckPoolNode->GetComponent<game::TruckPool>() : nullptr;

        // The factory's lot lies east of the road; the route runs along the road at x = -12.
        factoryNode = world.CreateNode("Factory");
        factory = factoryNode->AddComponent<FixedValueFactory>();
        factory->factoryindex = 0;
        factory->currTruckCapacityUpgrade = 7;
        factory->currTruckLoadUpgradeIndex = 1;
        factory->packageOutput = game::BigInteger(7);

        engine::Node* bayNode = world.CreateNode("Bay", factoryNode);
        bayNode->SetActive(false);
        bay = bayNode->AddComponent<game::LoadingArea>();
        engine::Node* slots = world.CreateNode("Slots", bayNode);
        slots->SetPosition({-6.f, 0.5f, -3.f});
        bay->packageStartPos = slots;
        bay->packageParent = slots;
        bayNode->SetActive(true);
        factory->thisLoadingArea = bay;

        routeNode = world.Instantiate("prefabs/truck_route.json", factoryNode);
        EXPECT_NE(routeNode, nullptr);
        routeNode->SetPosition({-12.f, 0.f, 0.f});
        route = routeNode != nullptr ? routeNode->GetComponent<game::TruckRoute>() : nullptr;
        factory->thisRoute = route;
    }

    // The factory is the one on screen.
    void ShowFactory() { manager->currFactory = factory; }

    // Puts `count` packages into the bay.
    void FillBay(int count) {
        for (int i = 0; i < count; ++i) {
            engine::Node* copy = packagePool->GetInstance(engine::Vec3(0.f));
            ASSERT_NE(copy, nullptr);
            bay->PlacePackageOnLoadingArea(copy->GetComponent<game::Package>());
        }
    }

    // A solid box on `layer` at `position` (world), `size` across.
    engine::Node* AddObstacle(const engine::Vec3& position, int layer = game::Truck::kObstacleLayer,
                              const engine::Vec3& size = engine::Vec3(3.f, 3.f, 1.f)) {
        engine::Node* n = world.CreateNode("Obstacle");
        n->SetLayer(layer);
        n->SetPosition(position);
        auto* box = n->AddComponent<engine::BoxCollider>();
        box->center = {0.f, size.y * 0.5f, 0.f};
        box->size = size;
        return n;
    }

    // The first truck on the route, or null.
    game::Truck* FirstTruck() const {
        return route->currTrucks.empty() ? nullptr : route->currTrucks.front();
    }

    // World position of a waypoint of the route prefab ("Road/Bay", "VipBranch/Parking").
    engine::Vec3 PointOf(const std::string& path) const { return routeNode->Find(path)->position(); }

    game::GameplayManager* manager = nullptr;
    game::GameObjectPool* packagePool = nullptr;
    engine::Node* truckPoolNode = nullptr;
    game::TruckPool* truckPool = nullptr;
    engine::Node* factoryNode = nullptr;
    FixedValueFactory* factory = nullptr;
    game::LoadingArea* bay = nullptr;
    engine::Node* routeNode = nullptr;
    game::TruckRoute* route = nullptr;
};

}  // namespace roadtest
