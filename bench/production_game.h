// The game of the production benches: the real main scene on a virtual clock, headless, from a new
// game or a stage written as a scenario, warmed up until the belts, bays and roads have filled.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/scene/world_facilities.h"
#include "game/director/factory_scenario.h"
#include "game/director/game_components.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/main_director.h"
#include "game/director/r_config_manager.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/ads/simulated_ad_mediation.h"
#include "services/prefs/memory_preference_store.h"
#include "services/prefs/sqlite_preference_store.h"

namespace bench {

inline constexpr double kFrame = 1.0 / 60.0;
inline constexpr double kWarmUpSeconds = 120.0;

inline const char* const kTopState = R"({
  "factoryUnlocked": 6, "credit": "1000000000000000",
  "managerCount": [2], "currProduct": [10], "currSubProduct": [3], "processLinesUnlocked": [6],
  "processUnitSpeed": [10], "workerCount": [8], "workerSpeed": [10], "workerCapacity": [4],
  "trucksCount": [8], "truckLoadSpeed": [10], "truckCapacity": [25], "tutorialState": 100
})";

// Where the save is kept: in memory, or in the real SQLite store in a fresh temporary folder.
enum class SaveKind { kMemory, kSqlite };

// The game on a virtual clock.
class Game {
  public:
    explicit Game(bool topState, SaveKind save = SaveKind::kMemory, bool withAds = false)
        : Game(topState ? kTopState : nullptr, save, withAds) {}
    // `scenario`: the stage as a scenario file writes it (null: a new game). `withAds`: the
    // simulated ad network as a headless run has it.
    explicit Game(const char* scenario, SaveKind save = SaveKind::kMemory, bool withAds = false)
        : assets(BELTBAY_SOURCE_ASSETS), world(7), runner(world) {
        engine::log::SetLevel("error");
        engine::RegisterEngineComponents(registry);
        game::RegisterGameComponents(registry);
        world.SetAssets(&assets);
        world.SetRegistry(&registry);
        world.MakeCurrent();
        facilities.emplace(world);  // as the game program gives them
        if (save == SaveKind::kSqlite) {
            std::string pattern = (std::filesystem::temp_directory_path() / "beltbay-bench-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) {
                engine::log::Error("bench: no temporary folder for the save");
                return;
            }
            dataDir = pattern;
            auto sqlite = std::make_unique<services::SqlitePreferenceStore>(dataDir);
            if (!sqlite->IsOpen()) {
                engine::log::Error("bench: the save in {} does not open", dataDir.string());
                return;
            }
            store = std::move(sqlite);
        } else {
            store = std::make_unique<services::MemoryPreferenceStore>();
        }
        game::GameServices::Get().prefs = store.get();
        if (withAds) {
            // The simulated ad network as a headless run has it: interstitials close themselves.
            services::AdSimulationConfig config;
            config.autoCloseInterstitial = true;
            ads = std::make_unique<services::SimulatedAdMediation>(config, world.mainQueue());
            ads->SetSdkKey("bench-sdk-key");
            game::GameServices::Get().ads = ads.get();
            runner.SetAfterFrame([this](engine::World&) { ads->Tick(kFrame); });
        }
        int factories = 1;
        if (scenario != nullptr) {
            game::FactoryScenario stage;
            std::string error;
            if (!game::FactoryScenario::Parse(scenario, stage, error) || !stage.WriteTo(*store)) {
                engine::log::Error("bench: the scenario does not load: {}", error);
            }
            factories = stage.factoryUnlocked.value_or(1);
        }
        world.SetSceneList({"scenes/splash.json", "scenes/main.json"});
        ok = world.LoadSceneNow(1);
        runner.RunFor(kWarmUpSeconds);
        const game::GameplayManager* manager = game::GameplayManager::instance();
        ok = ok && manager != nullptr && manager->isInitCompleted && manager->factoryUnlocked == factories;
    }
    ~Game() {
        store.reset();
        if (!dataDir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dataDir, ec);
        }
    }

    // The credit as the save file holds it now, read by a second connection (SQLite save only).
    game::BigInteger CreditOnDisk() const {
        services::SqlitePreferenceStore reader(dataDir);
        game::BigInteger credit;
        if (!game::BigInteger::TryParse(reader.GetString(game::LocalDataManager::kPlayerCreditKey), credit)) {
            credit = -1;
        }
        return credit;
    }

    engine::AssetStore assets;
    engine::ComponentRegistry registry;
    engine::World world;
    std::optional<engine::WorldFacilities> facilities;
    std::filesystem::path dataDir;
    std::unique_ptr<services::PreferenceStore> store;
    std::unique_ptr<services::SimulatedAdMediation> ads;
    engine::HeadlessRunner runner;
    bool ok = false;
};

}  // namespace bench
