// The ads policy over the scripted ad SDK on the virtual clock: the interstitial schedule, the
// retry waits, and rewarded videos that grant their reward once, only after the SDK's reward.
#include "game/director/ads_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/headless/headless_runner.h"
#include "engine/scene/world.h"
#include "game/director/ad_mediation_controller.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/screens/ad_reward_targets.h"
#include "game/world/ad_requests.h"
#include "game/world/analytic_manager.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/ads/scripted_ad_mediation.h"
#include "services/analytics/analytics_client.h"
#include "services/analytics/attribution_client.h"
#include "services/analytics/memory_event_sink.h"

namespace {

using game::AdMediationController;
using game::AdsManager;
using game::GameplayManager;
using services::AdEvent;
using services::AdEventType;
using services::AdFormat;
using services::EventService;
using Show = services::ScriptedAdMediation::ShowOutcome;
using Load = services::ScriptedAdMediation::LoadOutcome;

// Records what the ads manager tells the screens.
class ScreenTargets : public engine::Component,
                      public game::HudAdTarget,
                      public game::ProductionAdTarget,
                      public game::DistributionAdTarget {
  public:
    // Holds one string per call, in the order the calls came. The tests compare the whole vector,
    // so an extra, missing or reordered call fails them as much as a wrong one.
    std::vector<std::string> calls;

    // The offer number is part of the recorded text, so offer 2 gives "ViewAdComplete 2". The
    // other overrides take no argument and record just their name.
    void ViewAdComplete(int offer) override { calls.push_back("ViewAdComplete " + std::to_string(offer)); }
    void OnCancelVipTruckAd() override { calls.push_back("OnCancelVipTruckAd"); }
    void ShowExpeditLoadingGO() override { calls.push_back("ShowExpeditLoadingGO"); }
    void ShowExpeditProductionGO() override { calls.push_back("ShowExpeditProductionGO"); }
    void RefreshScreenData() override { calls.push_back("RefreshScreenData"); }
    void OnYesProduct() override { calls.push_back("OnYesProduct"); }
    void OnYesProcessLine() override { calls.push_back("OnYesProcessLine"); }
    void OnYesProcessLineUpgrade() override { calls.push_back("OnYesProcessLineUpgrade"); }
    void OnYesWorkerCountUpgrade() override { calls.push_back("OnYesWorkerCountUpgrade"); }
    void OnYesWorkerSpeedUpgrade() override { calls.push_back("OnYesWorkerSpeedUpgrade"); }
    void OnYesWorkerCapacityUpgrade() override { calls.push_back("OnYesWorkerCapacityUpgrade"); }
    void OnYesTruckCount() override { calls.push_back("OnYesTruckCount"); }
    void OnYesTruckLoadSpeed() override { calls.push_back("OnYesTruckLoadSpeed"); }
    void OnYesTruckCapacity() override { calls.push_back("OnYesTruckCapacity"); }
};

// A world with the game manager, the ads manager and its SDK wrapper over the scripted SDK, the
// analytics gateway over an in-memory event sink, and (optionally) the screens' stand-in.
class AdsWorld {
  public:
    // The members are built first, around one world and one sink; the body then registers the
    // services and adds the components. Both clients write to the same sink, which is why the
    // counters below have to name a service.
    explicit AdsWorld(bool withScreens = true)
        : world(5), runner(world), sdk(world.mainQueue()), analytics(sink), attribution(sink, "KEY") {
        world.MakeCurrent();
        game::GameServices& s = game::GameServices::Get();
        // The services receive the addresses of this object's own members, so an AdsWorld has to
        // stay where it was built while the managers use them. They are set before the first
        // component is added, so even a lookup made on creation finds the scripted SDK.
        s.ads = &sdk;
        s.analytics = &analytics;
        s.attribution = &attribution;
        manager = world.CreateNode("GameplayManager")->AddComponent<GameplayManager>();
        world.CreateNode("AnalyticManager")->AddComponent<game::AnalyticManager>();
        engine::Node* adsNode = world.CreateNode("Ads");
        ads = adsNode->AddComponent<AdsManager>();
        controller = adsNode->AddComponent<AdMediationController>();
        // Without this node screens stays null, so a test that reads screens->calls needs the
        // default argument.
        if (withScreens) {
            screens = world.CreateNode("Screens")->AddComponent<ScreenTargets>();
        }
        runner.RunFrame();  // the SDK's initialised event
    }

    // The tuning settings are in place: the wrapper sets up and loads.
    void Setup() {
        controller->SetupController();
        // The outcomes of the first loads arrive with this frame. A test may therefore check
        // IsRVAdsReady() straight after Setup(): it is true by default and false when a failed
        // rewarded load was queued beforehand.
        runner.RunFrame();
    }
    // Thirty offline minutes at 1000 a minute are waiting, and the welcome card's video is asked
    // for; the scripted SDK ends it with `outcome`.
    void StartWelcomeVideo(Show outcome) {
        manager->offlineMinutes = 30;
        manager->creditPerMin = game::BigInteger(1000);
        // The outcome is queued before the request because the SDK takes it when the video is
        // shown.
        sdk.QueueShow(AdFormat::Rewarded, outcome);
        ads->ShowRewardVideo("welcome", nullptr);
    }
    int Analytics(std::string_view name) const { return sink.Count(EventService::Analytics, name); }
    int Attribution(std::string_view name) const { return sink.Count(EventService::Attribution, name); }
    // The SDK keeps the shows of both formats in one list, so the calls of the wanted format are
    // picked out and counted here.
    int Shows(AdFormat format) const {
        int n = 0;
        for (const auto& call : sdk.ShowCalls()) {
            n += call.format == format ? 1 : 0;
        }
        return n;
    }

    // Members are initialised in this order, whatever the initialiser list says: the world has to
    // come before the runner and the SDK that are built from it, and the sink before the two
    // clients that write to it.
    engine::World world;
    engine::HeadlessRunner runner;
    services::ScriptedAdMediation sdk;
    services::MemoryEventSink sink;
    services::AnalyticsClient analytics;
    services::AttributionClient attribution;
    // Filled in by the constructor's body once the world is current. Only screens may still be
    // null afterwards.
    GameplayManager* manager = nullptr;
    AdsManager* ads = nullptr;
    AdMediationController* controller = nullptr;
    ScreenTargets* screens = nullptr;
};

TEST(AdsManagerTest, TheWrapperTakesTheTuningUnitsSetsUpInOrderAndSubscribesOnce) {
    AdsWorld w;
    // Before set-up the wrapper still carries its placeholder unit. Checking that first shows that
    // the "inter" expected below really came from the settings.
    EXPECT_EQ(w.controller->interstitialAdUnitId, "YOUR_AD_UNIT_ID");
    EXPECT_EQ(w.ads->mediationControl, w.controller);
    // The units are changed after the components exist but before Setup(), so the test also pins
    // down that the wrapper reads them in SetupController() and not when it is created.
    w.manager->gameSettings.interAndroidMax = "inter";
    w.manager->gameSettings.rvAndrodMax = "rv";
    w.manager->gameSettings.bannerAndroidMax = "banner";
    w.Setup();
    w.Setup();  // both load paths of the tuning loader may run it
    EXPECT_EQ(w.controller->interstitialAdUnitId, "inter");
    EXPECT_EQ(w.controller->RVadUnitId, "rv");
    EXPECT_TRUE(w.sdk.Banner().created);
    EXPECT_EQ(w.sdk.Banner().adUnitId, "banner");
    // The banner is created by the set-up but stays hidden, and its background is white with zero
    // alpha, so fully transparent.
    EXPECT_FALSE(w.sdk.Banner().visible);
    EXPECT_EQ(w.sdk.Banner().background, (services::AdColor{1.f, 1.f, 1.f, 0.f}));
    EXPECT_TRUE(w.ads->IsRVAdsReady());
    EXPECT_TRUE(game::AdRequests::instance() == w.ads);
    // One subscription: one video, one reward, even after two set-ups.
    w.manager->offlineMinutes = 10;
    w.manager->creditPerMin = game::BigInteger(100);
    // No outcome is queued here: an unscripted show runs to its end and gives the reward. A second
    // subscription would deliver that reward twice and push the counts below to 2.
    w.ads->ShowRewardVideo("welcome", nullptr);
    w.runner.RunFrame();
    EXPECT_EQ(w.Analytics("double_offline_earnings_rv"), 1);
    EXPECT_EQ(w.ads->counters.rewardedRewarded, 1);
}

// The interstitial schedule on the virtual clock.
TEST(AdsManagerTest, TheInterstitialScheduleFollowsTheSettings) {
    struct Case {
        const char* name;
        int allow;
        int firstInter;
        int gapFirstFactory;
        int gapOtherFactories;
        int currentFactory;  // -1: none
        bool tutorial;
        double runSeconds;
        std::vector<double> shows;  // game seconds of each interstitial shown
    };
    // Each list follows from first + n * gap within the run. In the first row 200, 320 and 440 fit
    // into 500 s and 560 does not; in the second the gap of 30 gives 200 to 290, and 320 falls
    // outside the 300 s.
    const std::vector<Case> cases = {
        {"defaults on the first factory", 1, 200, 120, 30, 0, false, 500, {200, 320, 440}},
        {"another factory: the shorter gap", 1, 200, 120, 30, 1, false, 300, {200, 230, 260, 290}},
        {"no current factory counts as the first", 1, 50, 60, 10, -1, false, 200, {50, 110, 170}},
        {"interstitials not allowed", 0, 200, 120, 30, 0, false, 600, {}},
        {"tutorial running: never shown", 1, 20, 30, 30, 0, true, 300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsWorld w;
        w.manager->gameSettings.allow_bannerinter = c.allow;
        w.manager->gameSettings.first_inter = c.firstInter;
        w.manager->gameSettings.minInterDelay_factory_1 = c.gapFirstFactory;
        w.manager->gameSettings.minInterDelay_factory_2to6 = c.gapOtherFactories;
        game::GlobalClass::isTutorialActive = c.tutorial;
        engine::Node* factoryNode = w.world.CreateNode("Factory");
        auto* factory = factoryNode->AddComponent<game::FactoryBase>();
        factory->factoryindex = c.currentFactory;
        // A negative index stands for no current factory. The component is still created then, but
        // the manager is left with a null pointer, and the third row expects the first factory's
        // gap of 60 s: 50, 110, 170.
        w.manager->currFactory = c.currentFactory >= 0 ? factory : nullptr;
        w.Setup();
        // Taken after Setup() has run its frame, so the recorded times count from
        // GameInitComplete() and not from the creation of the world.
        const double start = w.world.time().time();
        w.ads->GameInitComplete();
        // If the second call started a chain of its own, extra shows would turn up in the list and
        // break the size check.
        w.ads->GameInitComplete();  // at most once
        std::vector<double> shown;
        int seen = 0;
        while (w.world.time().time() - start < c.runSeconds) {
            w.runner.RunFrame();
            if (w.Shows(AdFormat::Interstitial) > seen) {
                ++seen;
                shown.push_back(w.world.time().time() - start);
            }
        }
        // The loop below indexes both vectors by the same i, so a difference in length has to end
        // the test here.
        ASSERT_EQ(shown.size(), c.shows.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // Each attempt runs on the first frame at or after its moment, and the close that
            // restarts the gap arrives with the next frame's events: a few frames a cycle.
            EXPECT_NEAR(shown[i], c.shows[i], 0.05 * static_cast<double>(i + 1)) << i;
        }
        EXPECT_EQ(w.ads->counters.interstitialsShown, static_cast<std::int64_t>(c.shows.size()));
        EXPECT_EQ(w.Analytics("interstitial_shown"), static_cast<int>(c.shows.size()));
        // The same show is reported to both services under different names, and each must get it
        // exactly once.
        EXPECT_EQ(w.Attribution("Int_shown"), static_cast<int>(c.shows.size()));
    }
}

TEST(AdsManagerTest, AnAttemptWithNothingLoadedIsRetriedAfterTheGapAndReloads) {
    AdsWorld w;
    w.manager->gameSettings.first_inter = 10;
    w.manager->gameSettings.minInterDelay_factory_1 = 40;
    // Loads at 0, 2 and 6 s fail (the next retry is at 14 s), and so does the one the skip asks for.
    for (int i = 0; i < 4; ++i) {
        // Queued before Setup(), because the first load already happens there and takes the first
        // outcome.
        w.sdk.QueueLoad(AdFormat::Interstitial, Load::Failed);
    }
    w.Setup();
    w.ads->GameInitComplete();
    // Stops just short of the attempt at 10 s, so that the load count taken next holds the
    // start-up load and its retries but not the one the skipped attempt asks for.
    w.runner.RunFor(9.9);
    const int loads = w.sdk.LoadCalls(AdFormat::Interstitial);
    w.runner.RunFor(0.6);
    // Nothing was ready at 10 s: skipped, a load asked for, the next try at 50 s.
    EXPECT_EQ(w.Shows(AdFormat::Interstitial), 0);
    EXPECT_EQ(w.ads->counters.interstitialsSkipped, 1);
    EXPECT_GT(w.sdk.LoadCalls(AdFormat::Interstitial), loads);
    // Brings the clock to about 49.5 s, still before the second attempt. The next second crosses
    // 50 s, by when a later, unscripted load has succeeded and the ad can be shown.
    w.runner.RunFor(39.0);
    EXPECT_EQ(w.Shows(AdFormat::Interstitial), 0);
    w.runner.RunFor(1.0);
    EXPECT_EQ(w.Shows(AdFormat::Interstitial), 1);
}

TEST(AdsManagerTest, SwitchingFactoryChangesTheGapOnlyAtTheNextClose) {
    AdsWorld w;
    w.manager->gameSettings.first_inter = 10;
    w.manager->gameSettings.minInterDelay_factory_1 = 100;
    w.manager->gameSettings.minInterDelay_factory_2to6 = 20;
    auto* other = w.world.CreateNode("Factory")->AddComponent<game::FactoryBase>();
    other->factoryindex = 1;
    w.Setup();
    w.ads->GameInitComplete();
    w.runner.RunFor(10.5);  // shown and closed at 10 s on factory 0: next at 110 s
    ASSERT_EQ(w.Shows(AdFormat::Interstitial), 1);
    // The switch falls inside a gap that is already running. If the gap were worked out anew from
    // the current factory, the 20 s of the other factory would bring a show at about 30 s, long
    // before the check at 109.5 s.
    w.manager->currFactory = other;
    w.runner.RunFor(99.0);
    EXPECT_EQ(w.Shows(AdFormat::Interstitial), 1);
    w.runner.RunFor(1.0);  // 110 s; closed on factory 1: next at 130 s
    EXPECT_EQ(w.Shows(AdFormat::Interstitial), 2);
    // From about 110.5 s to 130.5 s, just past the moment set by the second close: 110 + 20 = 130.
    w.runner.RunFor(20.0);
    EXPECT_EQ(w.Shows(AdFormat::Interstitial), 3);
}

TEST(AdsManagerTest, ConsecutiveLoadFailuresWaitTwoToSixtyFourSeconds) {
    // Each format gets a fresh world, as the two keep separate retry counters and one's queued
    // failures must not be mixed with the other's.
    for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded}) {
        SCOPED_TRACE(services::AdFormatName(format));
        AdsWorld w;
        // The first of the eight failures is used up by the load in Setup(); the other seven meet
        // the retries at 2, 6, 14, 30, 62, 126 and 190 s.
        for (int i = 0; i < 8; ++i) {
            w.sdk.QueueLoad(format, Load::Failed);
        }
        w.Setup();
        std::vector<double> loads;
        // Starts from the load already made in Setup(), so only the retries are recorded.
        // GameInitComplete() is not called, so no skipped interstitial can add loads of its own.
        int seen = w.sdk.LoadCalls(format);
        const double start = w.world.time().time();
        while (w.world.time().time() - start < 260) {
            w.runner.RunFrame();
            if (w.sdk.LoadCalls(format) > seen) {
                seen = w.sdk.LoadCalls(format);
                loads.push_back(w.world.time().time() - start);
            }
        }
        const std::vector<double> waits = {2, 4, 8, 16, 32, 64, 64};
        // At least as many, not exactly: after the eighth failure comes one more wait of 64 s, so
        // a further load at about 254 s also falls inside the 260 s.
        ASSERT_GE(loads.size(), waits.size());
        double previous = 0;
        for (std::size_t i = 0; i < waits.size(); ++i) {
            // Compares the distance from the previous load rather than the absolute time, so the
            // frame or so that each retry may come late does not add up over the series.
            EXPECT_NEAR(loads[i] - previous, waits[i], 0.05) << i;
            previous = loads[i];
        }
        // The eighth failure was the last scripted one: the ninth load succeeds and resets the count.
        w.runner.RunFor(70.0);
        const int attempts =
            format == AdFormat::Interstitial ? w.controller->InterRetryAttempt : w.controller->RVretryAttempt;
        EXPECT_EQ(attempts, 0);
    }
}

TEST(AdsManagerTest, RetryDelayTable) {
    // The wait is 2 to the power of the attempts, held at 64 s from the sixth on. The entry for 40
    // checks that the limit also holds where the plain power would no longer fit a 32-bit integer.
    const std::vector<std::pair<int, double>> cases = {{1, 2},  {2, 4},  {3, 8},  {4, 16},
                                                       {5, 32}, {6, 64}, {7, 64}, {40, 64}};
    for (const auto& [attempts, wait] : cases) {
        EXPECT_EQ(AdMediationController::RetryDelay(attempts), wait) << attempts;
    }
}

// Every way a rewarded video can end, for a purpose whose reward is easy to see: "welcome" pays
// the offline amount once more, "0" is the HUD's VIP offer.
TEST(AdsManagerTest, ARewardIsGrantedOnceOnlyAfterTheRewardEvent) {
    struct Case {
        const char* name;
        Show outcome;
        bool granted;
    };
    const std::vector<Case> cases = {
        {"watched to the end", Show::Completed, true},
        {"closed early", Show::ClosedEarly, false},
        {"failed to display", Show::DisplayFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsWorld w;
        w.Setup();
        // The expected amount comes from the game's own formula and the current rate, so a change
        // of the rate in the tuning does not break this test.
        const game::BigInteger once = GameplayManager::OfflineEarnings(
            game::BigInteger(1000), 30, w.manager->gameData.offline_earnings_rate);
        w.StartWelcomeVideo(c.outcome);
        EXPECT_EQ(w.ads->callSource, "welcome");
        // The click is counted when the video is asked for, so it is 1 for all three outcomes.
        EXPECT_EQ(w.Analytics("rv_button_click"), 1);
        w.runner.RunFor(3.0);  // past the wait for a late reward
        EXPECT_EQ(w.manager->playerCredit, c.granted ? once : game::BigInteger());
        EXPECT_EQ(w.ads->counters.rewardedRewarded, c.granted ? 1 : 0);
        // Counts videos that have ended, with or without a reward; even one that failed to display
        // counts as completed and reports rewarded_closed_no_reward.
        EXPECT_EQ(w.ads->counters.rewardedCompleted, 1);
        EXPECT_EQ(w.Analytics("rewarded_video_shown"), c.granted ? 1 : 0);
        EXPECT_EQ(w.Attribution("RV_shown"), c.granted ? 1 : 0);
        EXPECT_EQ(w.Analytics("double_offline_earnings_rv"), c.granted ? 1 : 0);
        EXPECT_EQ(w.Analytics("rewarded_closed_no_reward"), c.granted ? 0 : 1);
        // "welcome" is not a number: the HUD is not told.
        EXPECT_TRUE(w.screens->calls.empty());
        // The purpose is cleared once the result is settled, so a later reward has no old purpose
        // to go to.
        EXPECT_EQ(w.ads->callSourceindex, AdsManager::kNoSource);
        EXPECT_TRUE(w.ads->callSource.empty());
        // The next video is loaded whatever happened.
        EXPECT_TRUE(w.ads->IsRVAdsReady());
    }
}

TEST(AdsManagerTest, BothOrdersOfRewardAndCloseGrantOnce) {
    struct Case {
        const char* name;
        std::vector<AdEventType> events;
        double between;  // real seconds between the two events
        bool granted;
    };
    const std::vector<Case> cases = {
        {"reward, then close", {AdEventType::RewardReceived, AdEventType::Hidden}, 0, true},
        {"close, then reward at once", {AdEventType::Hidden, AdEventType::RewardReceived}, 0, true},
        {"close, then reward within the wait", {AdEventType::Hidden, AdEventType::RewardReceived}, 0.5, true},
        {"close, then reward too late", {AdEventType::Hidden, AdEventType::RewardReceived}, 2.0, false},
        {"two rewards, then close",
         {AdEventType::RewardReceived, AdEventType::RewardReceived, AdEventType::Hidden},
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsWorld w;
        w.Setup();
        // With StayOpen the scripted SDK sends neither the reward nor the close itself, so the
        // events below are the only ones the wrapper gets.
        w.StartWelcomeVideo(Show::StayOpen);
        w.runner.RunFrame();
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            // Time passes only between events, not before the first. With 0 they arrive back to
            // back without a frame between them; 0.5 s is inside the wait for a late reward and
            // 2.0 s is past it.
            if (i > 0 && c.between > 0) {
                w.runner.RunFor(c.between);
            }
            AdEvent event;
            event.format = AdFormat::Rewarded;
            event.type = c.events[i];
            // Handed straight to the wrapper instead of going through the SDK, so the order is
            // exactly the one in the table.
            w.controller->OnRewardedEvent(event);
        }
        w.runner.RunFor(3.0);
        EXPECT_EQ(w.Analytics("double_offline_earnings_rv"), c.granted ? 1 : 0);
        EXPECT_EQ(w.ads->counters.rewardedRewarded, c.granted ? 1 : 0);
        // In the too-late case the video has already been settled as unrewarded when the reward
        // arrives: the event stays at 1 and nothing is granted afterwards.
        EXPECT_EQ(w.Analytics("rewarded_closed_no_reward"), c.granted ? 0 : 1);
        EXPECT_EQ(w.manager->playerCredit.IsZero(), !c.granted);
    }
}

TEST(AdsManagerTest, WhatTheScreensAreToldByPurposeAndOutcome) {
    struct Case {
        const char* name;
        int entry;  // 0 general, 1 production screen, 2 distribution screen
        const char* purpose;
        Show outcome;
        std::vector<std::string> calls;
        const char* event;  // the extra analytics event of the reward, or null
    };
    // A purpose that is a number is reported through ViewAdComplete whatever the outcome, and
    // before the calls for the reward or the cancellation. The named upgrades call their own
    // handler when earned and RefreshScreenData when not.
    const std::vector<Case> cases = {
        {"VIP truck earned",
         0,
         "0",
         Show::Completed,
         {"ViewAdComplete 0", "ShowExpeditLoadingGO", "ShowExpeditProductionGO"},
         "vip_truck_rv"},
        {"VIP truck closed early",
         0,
         "0",
         Show::ClosedEarly,
         {"ViewAdComplete 0", "OnCancelVipTruckAd"},
         nullptr},
        {"guard closed early", 0, "2", Show::ClosedEarly, {"ViewAdComplete 2"}, nullptr},
        {"free product upgrade",
         1,
         "WatchAdYesProduct",
         Show::Completed,
         {"OnYesProduct"},
         "upgrade_for_free_rv"},
        {"free worker speed",
         1,
         "WatchAdYesWorkerSpeed",
         Show::Completed,
         {"OnYesWorkerSpeedUpgrade"},
         "upgrade_for_free_rv"},
        {"free production upgrade failed",
         1,
         "WatchAdYesProcessLine",
         Show::DisplayFailed,
         {"RefreshScreenData"},
         nullptr},
        {"free truck",
         2,
         "WatchAdYesTruckCount",
         Show::Completed,
         {"OnYesTruckCount"},
         "upgrade_for_free_rv"},
        {"free loading speed",
         2,
         "WatchAdYesTruckLoadingSpeed",
         Show::Completed,
         {"OnYesTruckLoadSpeed"},
         "upgrade_for_free_rv"},
        {"free truck capacity closed early",
         2,
         "WatchAdYesTruckCapacity",
         Show::ClosedEarly,
         {"RefreshScreenData"},
         nullptr},
        {"a purpose of another entry point grants nothing",
         2,
         "WatchAdYesProduct",
         Show::Completed,
         {},
         nullptr},
        {"the two-lane video grants nothing", 0, "dual_lane", Show::Completed, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsWorld w;
        w.Setup();
        auto* factory = w.world.CreateNode("Factory")->AddComponent<game::FactoryBase>();
        w.sdk.QueueShow(AdFormat::Rewarded, c.outcome);
        // The entry point decides which purposes are understood: WatchAdYesProduct gives
        // OnYesProduct through the supply screen, but nothing through the demand screen. Only the
        // general entry is given the factory.
        if (c.entry == 0) {
            w.ads->ShowRewardVideo(c.purpose, factory);
        } else if (c.entry == 1) {
            w.ads->OnSupplyScreenUpgrade(c.purpose);
        } else {
            w.ads->OnDemandScreenUpgrade(c.purpose);
        }
        // Checked before any frame runs, while the video is still in flight; once it has ended the
        // index goes back to kNoSource.
        EXPECT_EQ(w.ads->callSourceindex, c.entry);
        w.runner.RunFor(3.0);
        EXPECT_EQ(w.screens->calls, c.calls);
        if (c.event != nullptr) {
            EXPECT_EQ(w.Analytics(c.event), 1);
        }
        // The factory gets its VIP truck only from purpose "0" watched to the end, so every other
        // row must leave the flag false.
        EXPECT_EQ(factory->isVipTruckActive, std::string(c.purpose) == "0" && c.outcome == Show::Completed);
    }
}

TEST(AdsManagerTest, AVideoOnScreenKeepsItsRewardWhenAnotherIsAskedFor) {
    AdsWorld w;
    w.Setup();
    w.StartWelcomeVideo(Show::StayOpen);
    w.runner.RunFrame();
    // Asked for while the first video is on screen: it must neither start a second show nor
    // overwrite the purpose, or the reward would go to "0" instead of "welcome".
    w.ads->ShowRewardVideo("0", nullptr);
    EXPECT_EQ(w.ads->callSource, "welcome");
    EXPECT_EQ(w.Shows(AdFormat::Rewarded), 1);
    w.sdk.CompleteShownAd();
    w.runner.RunFor(2.0);
    EXPECT_EQ(w.Analytics("double_offline_earnings_rv"), 1);
    // Had the reward gone to "0", the list would hold "ViewAdComplete 0".
    EXPECT_TRUE(w.screens->calls.empty());
}

// A video closed before its reward came waits a moment for it; a second video asked for then is
// not started, and the late reward still goes to the first video's purpose.
TEST(AdsManagerTest, AVideoWaitingForItsLateRewardKeepsIt) {
    AdsWorld w;
    w.Setup();
    w.StartWelcomeVideo(Show::ClosedEarly);
    w.runner.RunFor(0.2);  // the card has closed; its result waits
    // These two checks make sure the test is in the gap it is about: no card on screen, yet the
    // result still open. Otherwise it would only repeat the test before it.
    ASSERT_EQ(w.sdk.ShownCard(), nullptr);
    ASSERT_TRUE(w.controller->IsRewardResultPending());
    w.ads->ShowRewardVideo("0", nullptr);
    EXPECT_EQ(w.ads->callSource, "welcome");
    EXPECT_EQ(w.Shows(AdFormat::Rewarded), 1);
    AdEvent reward;
    reward.format = AdFormat::Rewarded;
    reward.type = AdEventType::RewardReceived;
    w.controller->OnRewardedEvent(reward);
    w.runner.RunFor(2.0);
    EXPECT_EQ(w.Analytics("double_offline_earnings_rv"), 1);
    EXPECT_EQ(w.ads->counters.rewardedRewarded, 1);
    // The late reward came inside the wait, so the early close must not be reported as unrewarded
    // as well.
    EXPECT_EQ(w.Analytics("rewarded_closed_no_reward"), 0);
    // Once it has ended, the next video starts as usual.
    w.sdk.QueueShow(AdFormat::Rewarded, Show::Completed);
    w.ads->ShowRewardVideo("welcome", nullptr);
    w.runner.RunFor(2.0);
    EXPECT_EQ(w.Shows(AdFormat::Rewarded), 2);
    EXPECT_EQ(w.Analytics("double_offline_earnings_rv"), 2);
}

TEST(AdsManagerTest, AnEarnedVideoRestartsTheInterstitialGapEvenBeforeTheSchedule) {
    AdsWorld w;
    // With 0 here GameInitComplete() leads to no interstitial by itself, so the one seen later can
    // only come from the earned video.
    w.manager->gameSettings.allow_bannerinter = 0;
    w.manager->gameSettings.minInterDelay_factory_1 = 60;
    w.Setup();
    w.ads->GameInitComplete();
    w.runner.RunFor(30.0);
    w.ads->ShowRewardVideo("welcome", nullptr);  // earned at 30 s: the chain starts, next at 90 s
    // Ends at about 89 s, one second before the gap of 60 s counted from the video at 30 s runs
    // out; the next 1.5 s cross that moment.
    w.runner.RunFor(59.0);
    EXPECT_EQ(w.Shows(AdFormat::Interstitial), 0);
    w.runner.RunFor(1.5);
    EXPECT_EQ(w.Shows(AdFormat::Interstitial), 1);
}

TEST(AdsManagerTest, WithNoVideoReadyNothingWaits) {
    AdsWorld w;
    w.sdk.QueueLoad(AdFormat::Rewarded, Load::Failed);
    w.Setup();
    EXPECT_FALSE(w.ads->IsRVAdsReady());
    const int loads = w.sdk.LoadCalls(AdFormat::Rewarded);
    w.ads->ShowRewardVideo("0", nullptr);
    // Only a load is started; no video is in flight and nothing is shown or granted.
    EXPECT_EQ(w.sdk.LoadCalls(AdFormat::Rewarded), loads + 1);
    EXPECT_EQ(w.ads->callSourceindex, AdsManager::kNoSource);
    EXPECT_TRUE(w.ads->callSource.empty());
    EXPECT_EQ(w.Shows(AdFormat::Rewarded), 0);
    EXPECT_EQ(w.ads->counters.rewardedStarted, 0);
    EXPECT_EQ(w.Analytics("rv_button_click"), 1);
    w.runner.RunFor(2.0);
    EXPECT_TRUE(w.screens->calls.empty());
    EXPECT_TRUE(w.ads->IsRVAdsReady());  // the load has come in meanwhile
}

TEST(AdsManagerTest, NoSdkMeansNoVideoAndNoCrash) {
    AdsWorld w(false);
    // The SDK is taken away after the world is built but before set-up, and the manager's link to
    // the wrapper is cut as well, so both ways to an ad are gone.
    game::GameServices::Get().ads = nullptr;
    w.controller->SetupController();
    w.ads->mediationControl = nullptr;
    EXPECT_FALSE(w.ads->IsRVAdsReady());
    w.ads->ShowRewardVideo("manager", nullptr);
    w.ads->GameInitComplete();
    w.runner.RunFor(300.0);
    EXPECT_EQ(w.ads->counters.rewardedStarted, 0);
    EXPECT_EQ(w.ads->counters.interstitialsShown, 0);
}

}  // namespace
