#pragma once

// A small headless world for the process line, conveyor and package tests: the real prefabs of a
// line, a belt and a package, a package pool, a game manager and a factory that only counts its
// output recomputations. Tests set the factory's values themselves, as initialisation would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/tween/tweener.h"
#include "game/director/game_components.h"
#include "game/director/gameplay_manager.h"
#include "game/director/main_director.h"
#include "game/factory/factory_base.h"
#include "game/factory/factory_conveyor.h"
#include "game/factory/package.h"
#include "game/factory/process_line.h"
#include "game/world/game_object_pool.h"
#include "game/world/global_class.h"
#include "game/world/touch_script.h"

namespace linetest {

// A factory whose income estimate is not computed, only counted.
class CountingFactory : public game::FactoryBase {
  public:
    int updateOutputCalls = 0;
    void UpdateOutput() override { ++updateOutputCalls; }
};

class LineWorld {
  public:
    explicit LineWorld(int poolSize = 16) : assets(BELTBAY_SOURCE_ASSETS), world(11), runner(world) {
        engine::RegisterEngineComponents(registry);
        game::RegisterGameComponents(registry);
        world.SetAssets(&assets);
        world.SetRegistry(&registry);
        world.MakeCurrent();
        tweener = std::make_unique<engine::Tweener>(world);
        game::GlobalClass::SetUpArrayIndex();

        // The box look comes from the start-up director; it stays switched off, only read.
        engine::Node* directorNode = world.CreateNode("Director");
        directorNode->SetActive(false);
        director = directorNode->AddComponent<game::MainDirector>();
        director->packageMesh = "box";
        director->packageMat = "package_box";

        engine::Node* poolNode = world.CreateNode("PackagePool");
        poolNode->SetActive(false);
        pool = poolNode->AddComponent<game::GameObjectPool>();
        pool->_poolName = "Package";
        pool->_prefab = "scenes/prefabs/package.json";
        pool->_initialCount = poolSize;
        poolNode->SetActive(true);

        manager = world.CreateNode("GameplayManager")->AddComponent<game::GameplayManager>();
        manager->expProductionProductInterval = 0.25f;
        manager->expProductionPackageSpeed = 9.f;
        buildParticles = world.CreateNode("BuildParticles")->AddComponent<engine::ParticleSystem>();
        lineDust = world.CreateNode("LineDust")->AddComponent<engine::ParticleSystem>();
        manager->packagePool = pool;
        manager->buildParticles = buildParticles;
        manager->processLineParticle = lineDust;

        factoryNode = world.CreateNode("Factory");
        factory = factoryNode->AddComponent<CountingFactory>();
        factory->productMesh = {"sphere", "cylinder"};
        factory->productMat = "candy";
        factory->currProductInterval = 1.f;
        factory->currPackageSpeed = 4.f;
        factory->uiRenderSpeed = 0.1f;
    }

    // A belt of the factory, in use, at `position`.
    game::FactoryConveyor* AddConveyor(const engine::Vec3& position = engine::Vec3(0.f)) {
        engine::Node* n = world.Instantiate("scenes/prefabs/conveyor.json", factoryNode);
        EXPECT_NE(n, nullptr);
        n->SetLocalPosition(position);
        auto* conveyor = n->GetComponent<game::FactoryConveyor>();
        conveyor->Initialise(factory);
        return conveyor;
    }

    // A line of `product` beside `conveyor`, `along` units down the belt from its head, feeding it.
    // Built at once unless `build` is false.
    template <typename Line = game::ProcessLine>
    Line* AddLine(game::FactoryConveyor* conveyor, const std::string& product = "candy", float along = 7.f,
                  bool build = true) {
        engine::Node* n = world.Instantiate("scenes/prefabs/process_line_" + product + ".json", factoryNode);
        EXPECT_NE(n, nullptr);
        if (conveyor != nullptr) {
            // The route's last point lies 4 units to -x of the line, over the belt.
            n->SetPosition(conveyor->node().position() + engine::Vec3(4.f, 0.f, along));
        }
        auto* line = dynamic_cast<Line*>(n->GetComponent<game::ProcessLine>());
        EXPECT_NE(line, nullptr);
        line->thisConveyor = conveyor;
        if (build) {
            line->InitLine(false);
        }
        return line;
    }

    // A package from the pool on `route` towards `conveyor`, as a line would start it.
    game::Package* Spawn(const std::vector<engine::Node*>& route, game::FactoryConveyor* conveyor) {
        engine::Node* copy = pool->GetInstance(engine::Vec3(0.f));
        auto* package = copy->GetComponent<game::Package>();
        EXPECT_TRUE(package->InitializePackage(route, conveyor, factory));
        factory->activePackages.push_back(package);
        conveyor->allPackageList.push_back(package);
        return package;
    }

    // Route points at world positions, children of the factory.
    std::vector<engine::Node*> Route(std::initializer_list<engine::Vec3> points) {
        std::vector<engine::Node*> route;
        for (const engine::Vec3& p : points) {
            engine::Node* n = world.CreateNode("RoutePoint" + std::to_string(m_routePoints++), factoryNode);
            n->SetPosition(p);
            route.push_back(n);
        }
        return route;
    }

    void Frames(std::uint64_t n) { runner.RunFrames(n); }

    engine::ComponentRegistry registry;
    engine::AssetStore assets;
    engine::World world;
    std::unique_ptr<engine::Tweener> tweener;
    engine::HeadlessRunner runner;
    game::MainDirector* director = nullptr;
    game::GameObjectPool* pool = nullptr;
    game::GameplayManager* manager = nullptr;
    engine::ParticleSystem* buildParticles = nullptr;
    engine::ParticleSystem* lineDust = nullptr;
    engine::Node* factoryNode = nullptr;
    CountingFactory* factory = nullptr;

  private:
    int m_routePoints = 0;
};

}  // namespace linetest
