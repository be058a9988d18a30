#pragma once

// The game as the headless program runs it, for tests of the real main scene: the engine's and the
// game's components, the world's facilities, the packaged assets and tuning data, a save in
// memory and no remote configuration. The shared state of the game (its singletons, settings,
// services and touch fields) belongs to the run's world: it starts clean and goes with it. Each run
// binds its world to the thread that makes it, so runs on different threads share nothing.
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/scene/world_facilities.h"
#include "engine/support/log_capture.h"
#include "game/director/ad_mediation_controller.h"
#include "game/director/ads_manager.h"
#include "game/director/game_components.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/main_director.h"
#include "game/director/r_config_manager.h"
#include "game/distribution/traffic_manager.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/production_upgrade_screen.h"
#include "game/screens/top_banner_ui.h"
#include "game/screens/truck_upgrade_screen.h"
#include "game/support/asset_world.h"
#include "game/tutorial/tutorial_manager.h"
#include "game/world/analytic_manager.h"
#include "game/world/camera_move.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "game/world/touch_script.h"
#include "services/prefs/memory_preference_store.h"

namespace gametest {

// Tests that are not about the tutorial play a game whose tutorial is over (a new game otherwise,
// when the save holds nothing else); `withTutorial` leaves the store empty, so the tutorial runs.
class MainSceneRun : public AssetWorld {
  public:
    explicit MainSceneRun(std::uint64_t seed = 1, bool withTutorial = false) : AssetWorld(seed) {
        game::GameServices::Get().prefs = &store;
        world.SetSceneList({"scenes/splash.json", "scenes/main.json"});
        if (!withTutorial) {
            store.SetInt(game::LocalDataManager::kTutorialStateKey, game::TutorialManager::kDoneState);
            store.SetInt(game::TutorialManager::kAngryCustTutKey, 1);
        }
    }
    MainSceneRun(const MainSceneRun&) = delete;
    MainSceneRun& operator=(const MainSceneRun&) = delete;

    // Loads the main scene (the save, if any, must be in `store` by then).
    bool Start() { return world.LoadSceneNow(1); }
    game::GameplayManager* manager() const { return game::GameplayManager::instance(); }

    services::MemoryPreferenceStore store;
};

// Every mesh and material the scene and its prefabs name (also the ones chosen while playing, like
// the trucks' paint) exists, and the pools were big enough for the run so far.
inline void ExpectNoMissingAssets(engine::World& world, const testsupport::LogCapture& log) {
    // Materials are looked up when first drawn; a headless run draws nothing, so look them up here.
    for (const engine::MeshRenderer* renderer : world.FindComponents<engine::MeshRenderer>()) {
        renderer->sharedMaterial();
    }
    const std::string text = log.text();
    for (const char* fault : {"no mesh named", "no material named", "ran out of instances"}) {
        const std::size_t at = text.find(fault);
        EXPECT_EQ(at, std::string::npos) << text.substr(text.rfind('\n', at) + 1, 200);
    }
}

}  // namespace gametest
