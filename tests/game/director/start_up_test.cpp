// The start-up chain on the real scene files: splash, main scene, tuning data, save, initialised,
// loading screen closed.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/world.h"
#include "engine/support/log_capture.h"
#include "game/director/game_components.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/main_director.h"
#include "game/director/r_config_manager.h"
#include "game/rules/date_stamp.h"
#include "game/rules/number_handler.h"
#include "game/screens/loading_screen.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/haptics/recording_haptics.h"
#include "services/prefs/memory_preference_store.h"
#include "services/remote_config/fake_remote_config.h"
#include "services/settings/settings.h"

namespace {

using game::BigInteger;
using game::GameplayManager;
using Clock = std::chrono::system_clock;

// A fixed moment for the save layer's clock.
const Clock::time_point kNow = Clock::time_point(std::chrono::seconds(1900000000));

class StartUpTest : public ::testing::Test {
  protected:
    void SetUp() override { Start({}); }

    // Builds the game as the program does, with a store holding `saved`.
    void Start(services::PrefMap saved) {
        runner.reset();
        world.reset();
        prefs = std::make_unique<services::MemoryPreferenceStore>(std::move(saved));
        ASSERT_TRUE(settings.LoadFile(assets.root() / "config" / "settings.json"));

        world = std::make_unique<engine::World>(3);
        world->MakeCurrent();
        game::RegisterGameComponents(registry);
        world->SetAssets(&assets);
        world->SetRegistry(&registry);
        const nlohmann::json* list = assets.LoadJson("scenes/scenes.json");
        ASSERT_NE(list, nullptr);
        world->SetSceneList((*list)["scenes"].get<std::vector<std::string>>());
        world->SetSceneLoadedCallback([](int index, bool ok) {
            if (index == 1 && ok) {
                game::LocalDataManager::instance()->SetClock([] { return kNow; });
            }
        });
        remote = std::make_unique<services::FakeRemoteConfig>(world->mainQueue());

        game::GameServices& s = game::GameServices::Get();
        s.prefs = prefs.get();
        s.remoteConfig = remote.get();
        s.haptics = &haptics;
        s.settings = &settings;
        runner = std::make_unique<engine::HeadlessRunner>(*world);
    }
    void TearDown() override {
        runner.reset();
        world.reset();
        remote.reset();
    }

    void RunUntil(double seconds) {
        while (world->time().time() + 1e-9 < seconds) {
            runner->RunFrame();
        }
    }
    // Runs frames until the main scene is up, then one more so its components have started.
    void RunToMainScene() {
        ASSERT_TRUE(world->LoadSceneNow(0));
        RunUntil(3.0);
        ASSERT_EQ(world->activeSceneIndex(), 1);
    }

    engine::AssetStore assets{BELTBAY_SOURCE_ASSETS};
    engine::ComponentRegistry registry;
    services::Settings settings;
    services::RecordingHaptics haptics;
    std::unique_ptr<services::MemoryPreferenceStore> prefs;
    std::unique_ptr<services::FakeRemoteConfig> remote;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::HeadlessRunner> runner;
};

TEST_F(StartUpTest, SplashThenMainSceneThenTuningThenSaveThenInitialised) {
    testsupport::LogCapture log;
    ASSERT_TRUE(world->LoadSceneNow(0));
    world->time().SetTimeScale(0.5f);  // the director puts it back to 1
    game::GlobalClass::disableColor = {0.f, 0.f, 0.f, 0.f};

    // The splash shows for 2.5 s of game time.
    RunUntil(2.45);
    EXPECT_EQ(world->activeSceneIndex(), 0);
    EXPECT_EQ(game::MainDirector::instance(), nullptr);
    RunUntil(2.55);
    EXPECT_EQ(world->activeSceneIndex(), 1);
    EXPECT_FLOAT_EQ(world->time().timeScale(), 1.f);
    ASSERT_NE(game::MainDirector::instance(), nullptr);
    EXPECT_EQ(game::MainDirector::instance()->display.targetFrameRate, 60);
    EXPECT_TRUE(game::MainDirector::instance()->display.autorotateToPortrait);
    EXPECT_TRUE(game::MainDirector::instance()->display.autorotateToPortraitUpsideDown);
    EXPECT_EQ(game::GlobalClass::disableColor, (engine::Color{1.f, 1.f, 1.f, 0.5f}));
    EXPECT_EQ(game::GlobalClass::privacyPolicy, settings.GetString("privacy_policy_url"));
    EXPECT_FALSE(game::GlobalClass::privacyPolicy->empty());
    // The display thresholds of the scene are in place: 3 x 10^19 is 30 Qi.
    EXPECT_EQ(game::NumberHandler::GetString(BigInteger::Parse("30000000000000000000")), "30Qi");

    // The director asked for the tuning data once; nothing after that runs while it is out.
    RunUntil(4.0);
    EXPECT_EQ(remote->FetchCount(), 1);
    GameplayManager* manager = GameplayManager::instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(game::LocalDataManager::instance()->IsLoaded());
    EXPECT_FALSE(manager->isInitCompleted);
    EXPECT_FALSE(game::GlobalClass::isGameRunning);
    EXPECT_TRUE(game::LoadingScreen::instance()->isShowing());
    EXPECT_FALSE(log.Contains("first time saving"));

    // The fetch fails: the packaged texts, then the save, then the game.
    ASSERT_TRUE(
        remote->CompleteFetch(services::FakeFetchResult::Failure(services::FetchFailureReason::Error)));
    runner->RunFrame();
    ASSERT_TRUE(manager->isInitCompleted);
    const double initialisedAt = world->time().time();
    EXPECT_TRUE(game::GlobalClass::isGameRunning);
    EXPECT_EQ(game::RConfigManager::instance()->tuningSource(), game::TuningSource::Packaged);
    // The save of a new game was made from the tuning data just loaded.
    EXPECT_EQ(manager->playerCredit, BigInteger(20));
    EXPECT_EQ(manager->factoryUnlocked, 1);
    EXPECT_EQ(prefs->GetInt(game::LocalDataManager::kFirstTimeKey, -1), 0);
    const std::string text = log.text();
    EXPECT_LT(text.find("Fetching data..."), text.find("Tuning data in place"));
    EXPECT_LT(text.find("Tuning data in place"), text.find("first time saving"));
    EXPECT_EQ(game::GlobalClass::threePos[5].index, (std::array<int, 3>{2, 1, 0}));
    EXPECT_GT(manager->expProductionPackageSpeed, 0.f);

    // The loading screen closes 3 s later.
    RunUntil(initialisedAt + 2.95);
    EXPECT_TRUE(game::LoadingScreen::instance()->isShowing());
    RunUntil(initialisedAt + 3.02);
    EXPECT_FALSE(game::LoadingScreen::instance()->isShowing());

    // The main scene's objects outlive a scene load.
    ASSERT_TRUE(world->LoadSceneNow(0));
    EXPECT_NE(world->Find("GameplayManager"), nullptr);
    EXPECT_NE(world->Find("MainDirector"), nullptr);
    EXPECT_NE(world->Find("World/Road"), nullptr);
}

TEST_F(StartUpTest, ReturningPlayerGetsSavedCreditAndOfflineEarnings) {
    services::PrefMap saved;
    saved["FirstTimeKey"] = 0;
    saved["FactoryUnlocked"] = 1;
    saved["PlayerCredit"] = std::string("12345");
    saved["PauseTime"] =
        std::string(game::DateStamp::Format(kNow - std::chrono::minutes(10) - std::chrono::seconds(20)));
    Start(std::move(saved));
    testsupport::LogCapture log;
    RunToMainScene();
    GameplayManager* manager = GameplayManager::instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(
        remote->CompleteFetch(services::FakeFetchResult::Failure(services::FetchFailureReason::Error)));
    runner->RunFrame();
    ASSERT_TRUE(manager->isInitCompleted);
    EXPECT_FALSE(log.Contains("first time saving"));
    EXPECT_EQ(manager->offlineMinutes, 10);
    // The candy factory's estimate, ten minutes at the packaged rate.
    ASSERT_FALSE(manager->creditPerMin.IsZero());
    EXPECT_EQ(manager->playerCredit,
              BigInteger(12345) + GameplayManager::OfflineEarnings(manager->creditPerMin, 10,
                                                                   manager->gameData.offline_earnings_rate));
}

TEST_F(StartUpTest, CreditSaveLoopRunsEveryTenSecondsOfTheScene) {
    RunToMainScene();
    ASSERT_TRUE(
        remote->CompleteFetch(services::FakeFetchResult::Failure(services::FetchFailureReason::Error)));
    runner->RunFrame();
    GameplayManager* manager = GameplayManager::instance();
    ASSERT_TRUE(manager->isInitCompleted);
    EXPECT_EQ(manager->creditSaveInterval, 10);
    const double initialisedAt = world->time().time();
    manager->PlayerCredit(BigInteger::Parse("987654321987654321987654321"));
    RunUntil(initialisedAt + 9.95);
    EXPECT_NE(prefs->GetString(game::LocalDataManager::kPlayerCreditKey), "987654321987654321987654321");
    RunUntil(initialisedAt + 10.05);
    // The saved amount is the credit of that moment: the one set above plus what trucks paid since.
    const BigInteger saved = BigInteger::Parse(prefs->GetString(game::LocalDataManager::kPlayerCreditKey));
    EXPECT_GE(saved, BigInteger::Parse("987654321987654321987654321"));
    EXPECT_LE(saved, manager->playerCredit);
}

}  // namespace
