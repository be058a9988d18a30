// Every analytics and attribution event of the game, written down as a table of names and typed
// parameters, against what a driven run of the real main scene writes to events.jsonl. The run is
// two sessions over one event file: the first day of a new game, its guided lessons followed to
// the end, then the player back 30 hours later, with the day streak moved on, who doubles the time-away
// earnings by video, taps each switch of the settings off and on, buys one upgrade of each kind, hires a
// manager and takes the boost with the videos of their popups, watches every offer video, closes a video
// early, takes free upgrades and an interstitial, presses the HUD's buttons and offers and its debug panel,
// taps a worker and a driving and a loading truck, buys every other factory through the HUD and
// buys one out, and answers the rating prompt when it comes. Every line of the file must be an
// event of the table with the table's parameters; every event the run reaches must be there; the
// purchase events come one per purchase; no secret setting is written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/input_script.h"
#include "engine/input/object_screen_resolver.h"
#include "engine/support/log_capture.h"
#include "engine/ui/ui_event_system.h"
#include "game/director/ads_manager.h"
#include "game/director/auto_player.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/services_diagnostics.h"
#include "game/distribution/truck.h"
#include "game/distribution/truck_route.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_worker.h"
#include "game/factory/upgrade_cost.h"
#include "game/rules/date_stamp.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/rate_us_screen.h"
#include "game/screens/screen_base.h"
#include "game/screens/top_banner_ui.h"
#include "game/screens/welcome_back_screen.h"
#include "game/support/main_scene_run.h"
#include "game/tutorial/tutorial_manager.h"
#include "game/world/camera_move.h"
#include "game/world/global_class.h"
#include "game/world/touch_script.h"
#include "services/ads/scripted_ad_mediation.h"
#include "services/analytics/analytics_client.h"
#include "services/analytics/attribution_client.h"
#include "services/analytics/crash_reporter.h"
#include "services/analytics/jsonl_event_sink.h"
#include "services/app/headless_app_facilities.h"
#include "services/prefs/memory_preference_store.h"
#include "services/settings/settings.h"
#include "services/support/service_test_support.h"

namespace {

using game::BigInteger;
using game::FactoryBase;
using game::TutorialManager;
using game::UpgradeKind;
using json = nlohmann::json;

// One row of the event table: the service, the name (a pattern where the name carries a number),
// the parameters in order with their types, and whether the driven run below reaches it (else
// why not).
struct EventRow {
    const char* service;
    const char* name;
    std::vector<std::pair<const char*, const char*>> parameters;
    const char* notReachedBecause;  // null: the run reaches it
};

const std::vector<EventRow>& EventTable() {
    static const std::vector<EventRow> rows = {
        {"analytics", "factory_unlocked_[2-6]", {}, nullptr},
        {"analytics", "factory_victory_[1-6]", {}, nullptr},
        {"analytics", "upgrade_[1-9]_unlocked_factory_[1-6]", {}, nullptr},
        {"analytics", "upgrade_feature", {{"unlock_type", "string"}, {"factory_id", "int"}}, nullptr},
        {"analytics", "played_consecutive_days", {{"days", "int"}}, nullptr},
        {"analytics", "rv_button_click", {}, nullptr},
        {"analytics", "rewarded_video_shown", {}, nullptr},
        {"analytics", "rewarded_closed_no_reward", {}, nullptr},
        {"analytics", "upgrade_for_free_rv", {}, nullptr},
        {"analytics", "double_offline_earnings_rv", {}, nullptr},
        {"analytics", "vip_truck_rv", {}, nullptr},
        {"analytics", "security_rv", {}, nullptr},
        {"analytics", "boost_emplyees_rv", {}, nullptr},
        {"analytics", "boost_production_speed_rv", {}, nullptr},
        {"analytics", "interstitial_shown", {}, nullptr},
        {"analytics", "new_factory_button_click", {}, nullptr},
        {"analytics", "production_button_click", {}, nullptr},
        {"analytics", "distribution_button_click", {}, nullptr},
        {"analytics", "vip_customer_button_click", {}, nullptr},
        {"analytics", "security_button_click", {}, nullptr},
        {"analytics", "boost_emplyees_click", {}, nullptr},
        {"analytics", "boost_production_speed_click", {}, nullptr},
        {"analytics", "map_button_click", {}, nullptr},
        {"analytics", "offline_earnings_offer", {}, nullptr},
        {"analytics", "tap_to_increase_emplyee", {}, nullptr},
        {"analytics", "tap_to_increase_truck_speed", {}, nullptr},
        {"analytics", "tap_to_increase_truck_loading", {}, nullptr},
        {"analytics", "rate_box_tap", {}, nullptr},
        {"analytics", "music_enabled", {}, nullptr},
        {"analytics", "music_disabled", {}, nullptr},
        {"analytics", "sound_enabled", {}, nullptr},
        {"analytics", "sound_disabled", {}, nullptr},
        {"analytics", "vibration_enabled", {}, nullptr},
        {"analytics", "vibration_disabled", {}, nullptr},
        {"analytics", "started_onboarding_tutorial", {}, nullptr},
        {"analytics", "completed_onboarding_tutorial", {}, nullptr},
        {"analytics", "completed_thief_tutorial", {}, nullptr},
        {"analytics", "completed_vip_customer_tutorial", {}, nullptr},
        {"attribution", "unlock_watch_factory", {}, nullptr},
        {"attribution", "unlock_mobile_factory_3", {}, nullptr},
        {"attribution", "unlock_teddy_factory_4", {}, nullptr},
        {"attribution", "unlock_cola_factory_5", {}, nullptr},
        {"attribution", "unlock_cheese_factory_6", {}, nullptr},
        {"attribution", "RV_shown", {}, nullptr},
        {"attribution", "Int_shown", {}, nullptr},
        {"attribution", "candy_product_value_[1-9][0-9]*", {}, nullptr},
        {"attribution", "candy_production_speed_max", {}, nullptr},
        {"attribution", "candy_total_workers_[1-9][0-9]*", {}, nullptr},
        {"attribution", "candy_worker_speed_max", {}, nullptr},
        {"attribution", "candy_worker_capacity_[1-9][0-9]*", {}, nullptr},
        {"attribution", "candy_total_trucks_[1-9][0-9]*", {}, nullptr},
        {"attribution", "candy_truck_capacity_[1-9][0-9]*", {}, nullptr},
        // The HUD banner's hidden debug panel.
        {"analytics", "factory_unlocked_11", {}, nullptr},
        // The diagnostics, bound to no game path; the run calls them directly.
        {"analytics", "login", {}, nullptr},
        {"analytics", "progress", {{"percent", "double"}}, nullptr},
        {"analytics", "post_score", {{"score", "int"}}, nullptr},
        {"crash",
         "exception",
         {{"message", "string"}, {"user_id", "string"}, {"log", "string"}, {"key.MyKey", "string"}},
         nullptr},
    };
    return rows;
}

const EventRow* FindRow(const json& event) {
    for (const EventRow& row : EventTable()) {
        if (event["service"] == row.service &&
            std::regex_match(event["name"].get<std::string>(), std::regex(row.name))) {
            return &row;
        }
    }
    return nullptr;
}

const std::pair<UpgradeKind, const char*> kKinds[] = {
    {UpgradeKind::Product, "product_upgrade"},
    {UpgradeKind::ProcessLine, "process_line_buy"},
    {UpgradeKind::ProcessLineSpeed, "process_line_upgrade"},
    {UpgradeKind::WorkerCount, "worker_count_buy"},
    {UpgradeKind::WorkerSpeed, "worker_speed_buy"},
    {UpgradeKind::WorkerCapacity, "worker_capacity_buy"},
    {UpgradeKind::TruckCount, "truck_count"},
    {UpgradeKind::TruckLoadSpeed, "truck_load_speed"},
    {UpgradeKind::TruckCapacity, "truck_capacity"},
};

const BigInteger& NextPrice(const game::UpgradeCost& c, UpgradeKind kind) {
    switch (kind) {
        case UpgradeKind::Product:
            return c.m_nextSubProductCost;
        case UpgradeKind::ProcessLine:
            return c.m_nextProcessLineUnlockCost;
        case UpgradeKind::ProcessLineSpeed:
            return c.m_nextProcessLineUpgradeCost;
        case UpgradeKind::WorkerCount:
            return c.m_nextWorkerUnlockCost;
        case UpgradeKind::WorkerSpeed:
            return c.m_nextWorkerSpeedUpgradeCost;
        case UpgradeKind::WorkerCapacity:
            return c.m_nextWorkerCapacityUpgradeCost;
        case UpgradeKind::TruckCount:
            return c.m_nextTruckCountUpgradeCost;
        case UpgradeKind::TruckLoadSpeed:
            return c.m_nextTruckLoadSpeedUpgradeCost;
        case UpgradeKind::TruckCapacity:
            return c.m_nextTruckCapacityUpgradeCost;
    }
    return c.m_nextSubProductCost;
}

using Clock = std::chrono::system_clock;

// The save layer's wall clock at the first start of the game.
const Clock::time_point kInstalled = Clock::time_point(std::chrono::seconds(1900000000));

// One session of the game: the main scene over the real event file in the data folder `dir`
// (a later session goes on writing the same file), the packaged settings' keys, the scripted ad
// SDK and headless application facilities, from exactly the save `saved` (an empty one is a new
// game, whose guided lessons start) with the save layer's clock standing at `now`.
class EventFileRun {
  public:
    EventFileRun(const std::filesystem::path& eventDir, Clock::time_point now, const services::PrefMap& saved)
        : dir(eventDir), ads(run.world.mainQueue()) {
        EXPECT_TRUE(settings.LoadFile(services::test::PackagedSettingsFile()));
        secrets = settings.SecretValues();
        sink.emplace(dir, secrets);
        analytics.emplace(*sink);
        attribution.emplace(*sink, settings.GetString(services::setting_keys::kAttributionApiKey));
        crash.emplace(*sink);
        game::GameServices& s = game::GameServices::Get();
        s.ads = &ads;
        s.analytics = &*analytics;
        s.attribution = &*attribution;
        s.crash = &*crash;
        s.settings = &settings;
        app.emplace(settings);
        s.app = &*app;
        run.store = services::MemoryPreferenceStore(saved);
        run.world.SetSceneLoadedCallback([now](int index, bool ok) {
            if (index == 1 && ok) {
                game::LocalDataManager::instance()->SetClock([now] { return now; });
            }
        });
        EXPECT_TRUE(run.Start());
        run.runner.RunFor(5.0);
        manager = run.manager();
        EXPECT_TRUE(manager != nullptr && manager->isInitCompleted);
    }
    ~EventFileRun() { game::GameServices::Reset(); }

    std::vector<json> Events() const {
        std::vector<json> events;
        for (const auto& line : services::test::ReadLines(dir / services::JsonlEventSink::kFileName)) {
            events.push_back(json::parse(line));
        }
        return events;
    }

    bool Press(std::string_view name) { return engine::UiEventSystem::Of(run.world)->PressButton(name); }

    // A rewarded video of `purpose` for the factory on screen, played to its end (or as queued).
    void Video(const std::string& purpose) {
        game::AdsManager::instance()->ShowRewardVideo(purpose, manager->CurrFactory());
        run.runner.RunFor(3.0);
    }

    // Buys the next factory as a player does: the HUD's factory list, the factory's entry, the
    // build button; then waits for the build to finish.
    void BuyNextFactory() {
        const int index = manager->factoryUnlocked;
        SCOPED_TRACE(index);
        ASSERT_LT(index, static_cast<int>(manager->factories.size()));
        manager->PlayerCredit(
            manager->factories[static_cast<std::size_t>(index)]->thisUpgrades->m_factoryCost);
        for (const std::string& button :
             {std::string("ChangeFactory"), "Factory" + std::to_string(index), std::string("yesFactory")}) {
            EXPECT_TRUE(Press(button)) << button;
            run.runner.RunFor(0.5);
        }
        run.runner.RunFor(6.0);
        EXPECT_EQ(manager->factoryUnlocked, index + 1);
        EXPECT_TRUE(manager->factories[static_cast<std::size_t>(index)]->isUnlocked);
    }

    // The automatic player, buying nothing, follows the tutorial's prompts as a player does, until
    // nothing is left to teach or `seconds` of game time have passed.
    bool FollowTutorial(double seconds) {
        resolvers = engine::UiEventSystem::WithPressResolver(engine::ObjectScreenResolver::For(run.world));
        script.SetResolvers(resolvers);
        run.runner.SetScript(&script);
        player.emplace(game::AutoPlayer::Options{game::AutoPlayer::Policy::Idle, 0.0, false}, 1, resolvers,
                       script);
        run.runner.SetAfterFrame([this](engine::World& w) { player->AfterFrame(w.time().time()); });
        const auto done = [] {
            return TutorialManager::instance() != nullptr && TutorialManager::instance()->IsTutorialDone();
        };
        const double end = run.world.time().unscaledTime() + seconds;
        while (!done() && run.world.time().unscaledTime() < end) {
            run.runner.RunFrame();
        }
        return done();
    }

    // Holds a finger on the first object `pick` offers, a frame at a time, until `done`.
    template <typename Pick, typename Done>
    bool TapUntil(Pick pick, Done done, double seconds) {
        const double end = run.world.time().time() + seconds;
        while (!done() && run.world.time().time() < end) {
            game::TouchScript::TouchingObject = pick();
            run.runner.RunFrame();
            game::TouchScript::TouchingObject = nullptr;
        }
        return done();
    }

    std::filesystem::path dir;
    services::Settings settings;
    std::vector<std::string> secrets;
    gametest::MainSceneRun run;
    services::ScriptedAdMediation ads;
    std::optional<services::JsonlEventSink> sink;
    std::optional<services::AnalyticsClient> analytics;
    std::optional<services::AttributionClient> attribution;
    std::optional<services::CrashReporter> crash;
    std::optional<services::HeadlessAppFacilities> app;
    engine::InputScript script;
    engine::InputScript::Resolvers resolvers;
    std::optional<game::AutoPlayer> player;
    game::GameplayManager* manager = nullptr;
};

int Count(const std::vector<json>& events, const std::string& name) {
    int n = 0;
    for (const json& e : events) {
        n += e["name"] == name ? 1 : 0;
    }
    return n;
}

// The "days" of every "played_consecutive_days" so far, in order.
std::vector<int> DaysReported(const std::vector<json>& events) {
    std::vector<int> days;
    for (const json& e : events) {
        if (e["name"] == "played_consecutive_days") {
            days.push_back(e["parameters"][0]["value"].get<int>());
        }
    }
    return days;
}

TEST(AnalyticsEventsTest, ADrivenRunWritesTheTablesEventsWithTheirParametersAndNoSecret) {
    testsupport::LogCapture log;
    services::test::TempDir dir;
    // (unlock_type, factory_id) -> purchases made
    std::map<std::pair<std::string, int>, int> purchases;

    // The first day of a new game: the streak starts at 1, reported two seconds after start-up;
    // the player follows the guided lessons to their end, then quits.
    services::PrefMap saved;
    {
        EventFileRun first(dir.Path(), kInstalled, {});
        ASSERT_NE(first.manager, nullptr);
        EXPECT_EQ(DaysReported(first.Events()), std::vector<int>{1});
        ASSERT_TRUE(game::GlobalClass::isTutorialActive);
        ASSERT_TRUE(first.FollowTutorial(1200.0))
            << "stuck at step " << TutorialManager::instance()->currState;
        first.run.runner.RunFor(2.0);
        // The lessons' two free levels: worker speed on leaving the production step, truck
        // capacity on leaving the distribution step.
        ++purchases[{"worker_speed_buy", 0}];
        ++purchases[{"truck_capacity", 0}];
        game::LocalDataManager::instance()->OnApplicationQuit();
        saved = first.run.store.FlushedSnapshot();
    }
    EXPECT_EQ(std::get<std::int32_t>(saved.at(std::string(game::LocalDataManager::kTutorialStateKey))),
              TutorialManager::kDoneState);

    // Back 30 hours later: the streak moves to 2, reported two seconds after start-up.
    EventFileRun r(dir.Path(), kInstalled + std::chrono::hours(30), saved);
    ASSERT_NE(r.manager, nullptr);
    FactoryBase* candy = r.manager->factories[0];
    EXPECT_EQ(DaysReported(r.Events()), (std::vector<int>{1, 2}));

    // Back after 30 hours: the welcome-back popup greets the player, whose video doubles the
    // earnings; then back to the game.
    auto* welcome = game::WelcomeBackScreen::instance();
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(welcome->isContentShowing());
    EXPECT_TRUE(r.Press("watchVideo"));
    r.run.runner.RunFor(3.0);
    EXPECT_TRUE(r.Press("Back"));
    r.run.runner.RunFor(1.0);
    EXPECT_FALSE(welcome->isContentShowing());

    // The settings from the banner's gear: each switch tapped off, then on again.
    ASSERT_TRUE(r.Press("Settings"));
    r.run.runner.RunFor(1.0);
    ASSERT_EQ(game::GlobalClass::MusicVoulme, 1);
    ASSERT_EQ(game::GlobalClass::SoundVoulme, 1);
    ASSERT_TRUE(game::GlobalClass::VibrationVoulme);
    for (const char* toggle :
         {"MusicToggle", "MusicToggle", "SoundToggle", "SoundToggle", "VibrationToggle", "VibrationToggle"}) {
        EXPECT_TRUE(r.Press(toggle)) << toggle;
        r.run.runner.RunFrame();
    }
    EXPECT_EQ(game::GlobalClass::MusicVoulme, 1);
    EXPECT_EQ(game::GlobalClass::SoundVoulme, 1);
    EXPECT_TRUE(game::GlobalClass::VibrationVoulme);
    EXPECT_TRUE(r.Press("Back"));
    r.run.runner.RunFor(1.0);
    EXPECT_FALSE(game::ScreenBase::IsPopupPresent());

    // One purchase of each kind in the candy factory, on the two upgrade screens.
    r.manager->PlayerCredit(BigInteger::Parse("1000000000000000000000000"));
    const std::vector<std::pair<const char*, std::vector<const char*>>> screens = {
        {"Upgrade",
         {"yesProduct", "yesProcessLine", "yesProcessLineUpgrade", "yesWorkerCountUpgrade",
          "yesWorkerSpeedUpgrade", "yesWorkerCapacityUpgrade"}},
        {"Distribution", {"yesTruckCount", "yesTruckLoadSpeed", "yesTruckCapacity"}},
    };
    for (const auto& [screen, buttons] : screens) {
        ASSERT_TRUE(r.Press(screen));
        r.run.runner.RunFor(1.0);
        for (const char* button : buttons) {
            EXPECT_TRUE(r.Press(button)) << button;
            r.run.runner.RunFrame();
        }
        EXPECT_TRUE(r.Press("Back"));
        r.run.runner.RunFor(1.0);
    }
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
        EXPECT_EQ(candy->counters.upgradesBought[k], 1) << kKinds[k].second;
        ++purchases[{kKinds[k].second, 0}];
    }
    // Process-line speed and worker speed bought out in the candy factory.
    for (UpgradeKind kind : {UpgradeKind::ProcessLineSpeed, UpgradeKind::WorkerSpeed}) {
        for (int i = 0; i < 100 && !NextPrice(*candy->thisUpgrades, kind).IsZero(); ++i) {
            candy->BuyUpgrade(kind);
            ++purchases[{kind == UpgradeKind::WorkerSpeed ? "worker_speed_buy" : "process_line_upgrade", 0}];
        }
        EXPECT_TRUE(NextPrice(*candy->thisUpgrades, kind).IsZero());
    }

    // Videos: six on the hire-manager popup, two on the boost popup, each offer, a free upgrade
    // from each upgrade screen's purpose, and one closed early.
    r.run.runner.RunFor(2.0);
    game::GamePlayScreen::instance()->OnManagerClick();
    r.run.runner.RunFor(1.0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(r.Press("yesManager")) << "video " << i + 1;
        r.run.runner.RunFor(3.0);
    }
    EXPECT_EQ(candy->managerMultiplier, 2);
    ++purchases[{"manager_hire", 0}];
    EXPECT_TRUE(r.Press("Back"));
    r.run.runner.RunFor(1.0);
    EXPECT_TRUE(r.Press("BoostButton"));
    r.run.runner.RunFor(1.0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(r.Press("yesVideo")) << "video " << i + 1;
        r.run.runner.RunFor(3.0);
    }
    EXPECT_EQ(r.manager->boostProdValue, 2);
    EXPECT_TRUE(r.Press("Back"));
    r.run.runner.RunFor(1.0);
    EXPECT_FALSE(game::ScreenBase::IsPopupPresent());
    for (const char* offer : {"0", "2", "3", "4"}) {
        r.Video(offer);
    }
    game::AdsManager::instance()->OnSupplyScreenUpgrade("WatchAdYesWorkerCapacity");
    r.run.runner.RunFor(3.0);
    ++purchases[{"worker_capacity_buy", 0}];
    game::AdsManager::instance()->OnDemandScreenUpgrade("WatchAdYesTruckCount");
    r.run.runner.RunFor(3.0);
    ++purchases[{"truck_count", 0}];
    r.ads.QueueShow(services::AdFormat::Rewarded, services::ScriptedAdMediation::ShowOutcome::ClosedEarly);
    r.Video("2");

    // An interstitial, shown and closed.
    game::AdsManager::instance()->ShowInterstitial();
    r.run.runner.RunFor(3.0);

    // The HUD's buttons: each popup opened and closed, the map view on and off again (one event,
    // for switching it on).
    for (const auto& [open, close] : {std::pair{"Upgrade", "Back"}, std::pair{"Distribution", "Back"},
                                      std::pair{"ChangeFactory", "CloseFactory"}, std::pair{"Map", "Map"}}) {
        SCOPED_TRACE(open);
        EXPECT_TRUE(r.Press(open));
        r.run.runner.RunFor(1.0);
        EXPECT_TRUE(r.Press(close));
        r.run.runner.RunFor(1.0);
    }

    // Taps: a walking worker, a driving truck, a truck at the bay.
    const auto seen = [&r](const char* name) { return [&r, name] { return Count(r.Events(), name) > 0; }; };
    const auto walkingWorker = [candy]() -> engine::Node* {
        for (game::LoadingWorker* w : candy->activeWorkers) {
            if (w->isMoving) {
                return &w->node();
            }
        }
        return nullptr;
    };
    const auto truck = [candy](bool moving) {
        return [candy, moving]() -> engine::Node* {
            for (game::Truck* t : candy->thisRoute->currTrucks) {
                if (t->isInited && t->isMoving == moving && !t->isVipTruck) {
                    return &t->node();
                }
            }
            return nullptr;
        };
    };
    EXPECT_TRUE(r.TapUntil(walkingWorker, seen("tap_to_increase_emplyee"), 60.0));
    EXPECT_TRUE(r.TapUntil(truck(true), seen("tap_to_increase_truck_speed"), 60.0));
    EXPECT_TRUE(r.TapUntil(truck(false), seen("tap_to_increase_truck_loading"), 120.0));

    // The second factory bought and every price of it bought out; then the four others bought.
    r.BuyNextFactory();
    FactoryBase* watch = r.manager->factories[1];
    for (const auto& [kind, unit] : kKinds) {
        for (int i = 0; i < 200 && !NextPrice(*watch->thisUpgrades, kind).IsZero(); ++i) {
            watch->BuyUpgrade(kind);
            ++purchases[{unit, 1}];
        }
    }
    while (r.manager->factoryUnlocked < static_cast<int>(r.manager->factories.size())) {
        const int before = r.manager->factoryUnlocked;
        r.BuyNextFactory();
        ASSERT_GT(r.manager->factoryUnlocked, before);
    }

    // The HUD's offers pressed, and the banner's debug buttons.
    game::GamePlayScreen* hud = game::GamePlayScreen::instance();
    ASSERT_NE(hud, nullptr);
    hud->OnVipTruckClick(false);
    hud->OnSecurityHireClick();
    hud->OnExpeditLoadingClick(false);
    hud->OnExpeditProductionClick(false);
    game::TopBannerUI::instance()->DummyButton1();
    game::TopBannerUI::instance()->DummyButton2();
    ++purchases[{"worker_capacity_buy", 10}];

    // The diagnostics the debug buttons would call.
    auto* diagnostics = r.run.world.FindComponent<game::ServicesDiagnostics>(true);
    ASSERT_NE(diagnostics, nullptr);
    EXPECT_TRUE(diagnostics->IsCollectionSetUp());
    diagnostics->AnalyticsLogin();
    diagnostics->AnalyticsProgress();
    diagnostics->AnalyticsScore();
    diagnostics->WriteCrashReporterCustoms();
    diagnostics->ThrowAndCatchException();
    r.run.runner.RunFor(1.0);

    // The rating prompt, once its delay after start-up has passed: four stars, rated.
    auto* rate = game::RateUsScreen::instance();
    ASSERT_NE(rate, nullptr);
    const auto rateShowing = [rate] { return rate->isContentShowing(); };
    ASSERT_TRUE(r.run.RunUntil(rateShowing, r.manager->gameData.RateUsPopUpDelay + 10.0));
    r.run.runner.RunFor(1.5);
    EXPECT_TRUE(r.Press("Star4"));
    EXPECT_TRUE(r.Press("RateUs"));
    r.run.runner.RunFor(1.0);
    EXPECT_FALSE(rate->isContentShowing());
    EXPECT_EQ(r.run.store.GetInt(game::RateUsScreen::kStarsKey, game::RateUsScreen::kNeverAnswered), 4);

    const std::vector<json> events = r.Events();
    // Every line is an event of the table, with the table's parameters in order.
    std::set<const EventRow*> reached;
    for (const json& e : events) {
        const EventRow* row = FindRow(e);
        if (row == nullptr) {
            ADD_FAILURE() << "not an event of the table: " << e.dump();
            continue;
        }
        reached.insert(row);
        const json& parameters = e["parameters"];
        ASSERT_EQ(parameters.size(), row->parameters.size()) << e.dump();
        for (std::size_t i = 0; i < row->parameters.size(); ++i) {
            EXPECT_EQ(parameters[i]["name"], row->parameters[i].first) << e.dump();
            EXPECT_EQ(parameters[i]["type"], row->parameters[i].second) << e.dump();
        }
    }
    // Each analytics and attribution event wrote a debug line naming it.
    const std::string lines = log.text();
    for (const json& e : events) {
        if (e["service"] == "crash") {
            continue;
        }
        const std::string line = std::string("[debug] ") +
                                 (e["service"] == "analytics" ? "analytics" : "attribution") + " event " +
                                 e["name"].get<std::string>();
        EXPECT_NE(lines.find(line), std::string::npos) << line;
    }
    // Every event the run reaches is there.
    for (const EventRow& row : EventTable()) {
        if (row.notReachedBecause == nullptr) {
            EXPECT_TRUE(reached.contains(&row)) << row.service << " " << row.name << " is missing";
        }
    }

    // One "upgrade_feature" per purchase, with its unlock type and factory, and the feature event
    // beside it.
    std::map<std::pair<std::string, int>, int> logged;
    for (const json& e : events) {
        if (e["name"] == "upgrade_feature") {
            ++logged[{e["parameters"][0]["value"].get<std::string>(),
                      e["parameters"][1]["value"].get<int>()}];
        }
    }
    EXPECT_EQ(logged, purchases);
    for (int f = 0; f < static_cast<int>(r.manager->factories.size()); ++f) {
        for (std::size_t k = 0; k < std::size(kKinds); ++k) {
            SCOPED_TRACE(kKinds[k].second);
            const int n = purchases[{kKinds[k].second, f}];
            EXPECT_EQ(Count(events, "upgrade_" + std::to_string(k + 1) + "_unlocked_factory_" +
                                        std::to_string(f + 1)),
                      n);
        }
    }
    // Each factory bought once, with its attribution event.
    const std::pair<const char*, const char*> bought[] = {
        {"factory_unlocked_2", "unlock_watch_factory"},    {"factory_unlocked_3", "unlock_mobile_factory_3"},
        {"factory_unlocked_4", "unlock_teddy_factory_4"},  {"factory_unlocked_5", "unlock_cola_factory_5"},
        {"factory_unlocked_6", "unlock_cheese_factory_6"},
    };
    for (const auto& [unlocked, attribution] : bought) {
        EXPECT_EQ(Count(events, unlocked), 1) << unlocked;
        EXPECT_EQ(Count(events, attribution), 1) << attribution;
    }
    // The popups' events: one opening of the welcome back, one doubling, one rating, and each
    // switch named after the state it was tapped into, in the order of the taps.
    for (const char* once : {"offline_earnings_offer", "double_offline_earnings_rv", "rate_box_tap"}) {
        EXPECT_EQ(Count(events, once), 1) << once;
    }
    const auto named = [&events](const char* pattern) {
        std::vector<std::string> names;
        for (const json& e : events) {
            const std::string name = e["name"].get<std::string>();
            if (std::regex_match(name, std::regex(pattern))) {
                names.push_back(name);
            }
        }
        return names;
    };
    // The lessons' events, once each, in the order the lessons end.
    EXPECT_EQ(named(".*_tutorial"),
              (std::vector<std::string>{"started_onboarding_tutorial", "completed_onboarding_tutorial",
                                        "completed_vip_customer_tutorial", "completed_thief_tutorial"}));
    const std::vector<std::string> switches = named("(music|sound|vibration)_(enabled|disabled)");
    EXPECT_EQ(switches,
              (std::vector<std::string>{"music_disabled", "music_enabled", "sound_disabled", "sound_enabled",
                                        "vibration_disabled", "vibration_enabled"}));
    EXPECT_EQ(Count(events, "factory_victory_2"), 1);
    EXPECT_EQ(Count(events, "factory_victory_1"), 0);
    EXPECT_EQ(Count(events, "candy_production_speed_max"), 1);
    EXPECT_EQ(Count(events, "candy_worker_speed_max"), 1);
    EXPECT_EQ(Count(events, "map_button_click"), 1);
    // Sixteen videos asked for (the welcome back's, six for the manager, two for the boost, four
    // offers, two free upgrades, the one closed early); all but the last paid, each once.
    EXPECT_EQ(Count(events, "rv_button_click"), 16);
    EXPECT_EQ(Count(events, "rewarded_video_shown"), 15);
    EXPECT_EQ(Count(events, "RV_shown"), 15);
    EXPECT_EQ(Count(events, "rewarded_closed_no_reward"), 1);
    EXPECT_EQ(Count(events, "upgrade_for_free_rv"), 2);

    // No secret setting anywhere in the file or in the log, debug lines included.
    const std::string text = services::test::ReadText(dir.Path() / services::JsonlEventSink::kFileName);
    ASSERT_FALSE(r.secrets.empty());
    for (const std::string& secret : r.secrets) {
        EXPECT_EQ(text.find(secret), std::string::npos);
        EXPECT_EQ(lines.find(secret), std::string::npos) << "a secret is in the log";
    }
}

}  // namespace
