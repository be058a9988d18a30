#pragma once

// The game as the headless program runs it, for tests of the real main scene: the engine's and the
// game's components, the world's facilities, the packaged assets and tuning data, a save in
// memory and no remote configuration. The shared state of the game (its singletons, settings,
// services and touch fields) starts clean and is cleaned again afterwards.
#include <cstdint>
#include <optional>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/scene/world_facilities.h"
#include "game/director/ad_mediation_controller.h"
#include "game/director/ads_manager.h"
#include "game/director/game_components.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/main_director.h"
#include "game/director/r_config_manager.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/production_upgrade_screen.h"
#include "game/screens/top_banner_ui.h"
#include "game/screens/truck_upgrade_screen.h"
#include "game/world/analytic_manager.h"
#include "game/world/camera_move.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "game/world/touch_script.h"
#include "services/prefs/memory_preference_store.h"

namespace gametest {

class MainSceneRun {
  public:
    explicit MainSceneRun(std::uint64_t seed = 1)
        : assets(BELTBAY_SOURCE_ASSETS), world(seed), runner(world) {
        engine::RegisterEngineComponents(registry);
        game::RegisterGameComponents(registry);
        world.SetAssets(&assets);
        world.SetRegistry(&registry);
        world.MakeCurrent();
        facilities.emplace(world);  // once the world has its assets: the palette comes from them
        ResetShared();
        game::GameServices::Get().prefs = &store;
        world.SetSceneList({"scenes/splash.json", "scenes/main.json"});
    }
    ~MainSceneRun() { ResetShared(); }
    MainSceneRun(const MainSceneRun&) = delete;
    MainSceneRun& operator=(const MainSceneRun&) = delete;

    // Loads the main scene (the save, if any, must be in `store` by then).
    bool Start() { return world.LoadSceneNow(1); }
    game::GameplayManager* manager() const { return game::GameplayManager::instance(); }

    static void ResetShared() {
        game::GameServices::Reset();
        game::GlobalClass::ResetToDefaults();
        game::GameplayManager::ClearInstance();
        game::MainDirector::ClearInstance();
        game::LocalDataManager::ClearInstance();
        game::RConfigManager::ClearInstance();
        game::CameraMove::ClearInstance();
        game::TouchScript::ClearInstance();
        game::TouchScript::ResetPublished();
        game::GamePlayScreen::ClearInstance();
        game::TopBannerUI::ClearInstance();
        game::ProductionUpgradeScreen::ClearInstance();
        game::TruckUpgradeScreen::ClearInstance();
        game::AdsManager::ClearInstance();
        game::AdMediationController::ClearInstance();
        game::AnalyticManager::ClearInstance();
    }

    engine::AssetStore assets;
    engine::ComponentRegistry registry;
    engine::World world;
    std::optional<engine::WorldFacilities> facilities;
    services::MemoryPreferenceStore store;
    engine::HeadlessRunner runner;
};

}  // namespace gametest
