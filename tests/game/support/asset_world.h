#pragma once

// A headless world for tests of the game's pieces: the engine's and the game's components, the
// packaged assets (prefabs by "prefabs/x.json"), the world's facilities, and a runner on the
// virtual clock.
#include <optional>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/scene/world_facilities.h"
#include "game/director/game_components.h"
#include "game/world/game_object_pool.h"

namespace gametest {

class AssetWorld {
  public:
    explicit AssetWorld(std::uint64_t seed) : assets(BELTBAY_SOURCE_ASSETS), world(seed), runner(world) {
        engine::RegisterEngineComponents(registry);
        game::RegisterGameComponents(registry);
        world.SetAssets(&assets);
        world.SetRegistry(&registry);
        world.MakeCurrent();
        facilities.emplace(world);  // once the world has its assets: the palette comes from them
    }
    AssetWorld(const AssetWorld&) = delete;
    AssetWorld& operator=(const AssetWorld&) = delete;

    // A pool named `name` of `count` copies of `prefab`, filled as the scene would fill it.
    game::GameObjectPool* MakePool(const std::string& name, const std::string& prefab, int count) {
        engine::Node* n = world.CreateNode(name);
        n->SetActive(false);  // fields first, then it wakes and fills
        auto* pool = n->AddComponent<game::GameObjectPool>();
        pool->_poolName = name;
        pool->_prefab = prefab;
        pool->_initialCount = count;
        n->SetActive(true);
        return pool;
    }

    // Runs frames until `done` holds or `seconds` of game time have passed; true when it held.
    template <typename Done>
    bool RunUntil(Done done, double seconds) {
        const double end = world.time().time() + seconds;
        while (world.time().time() < end) {
            runner.RunFrame();
            if (done()) {
                return true;
            }
        }
        return done();
    }

    engine::ComponentRegistry registry;
    engine::AssetStore assets;
    engine::World world;
    engine::HeadlessRunner runner;
    std::optional<engine::WorldFacilities> facilities;
};

}  // namespace gametest
