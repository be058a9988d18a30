/*
 * Checks a simulated ad network in which time passes only through Tick and events reach handlers
 * only through a queue drain. A load needs an initialised network and enough ticked time; a show
 * then uses up the loaded ad and puts up a card, which ends by a close call or by further ticks.
 * The fixture records the events, so a test reads the card at once and the events after draining.
 * Further tests cover the seeded random fill, the banner, the dispatcher that carries the events,
 * freedom from allocation and reading the configuration from settings.
 */
#include "services/ads/simulated_ad_mediation.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "allocation_counter.h"
#include "services/ads/ad_event_dispatcher.h"
#include "services/settings/settings.h"

namespace services {
namespace {

constexpr const char* kInter = "inter-unit";
constexpr const char* kRewarded = "rv-unit";

using Seen = std::pair<AdFormat, AdEventType>;

// Baseline in which chance plays no part, since the rates are 0 or 1. The tests count on its
// times: one Tick(1.0) finishes a load, an interstitial may close after 5 s and a rewarded video
// lasts 30 s. Tests change single fields of the returned copy.
AdSimulationConfig Reliable() {
    AdSimulationConfig config;
    config.fillRate = 1.0;
    config.loadLatencySeconds = 1.0;
    config.loadFailureRate = 0.0;
    config.displayFailureRate = 0.0;
    config.interstitialCloseDelaySeconds = 5.0;
    config.rewardedDurationSeconds = 30.0;
    return config;
}

// Members are destroyed in reverse order, so the network goes before the queue it was built on.
// Keep the queue declared first.
class SimulatedAdsTest : public ::testing::Test {
  protected:
    // Handlers are subscribed before Initialize, and the final drain flushes start-up work so that
    // it can't mix with a test's own events. A second call replaces the network, which lets table
    // tests start afresh for each case.
    void Start(const AdSimulationConfig& config) {
        sdk = std::make_unique<SimulatedAdMediation>(config, queue);
        sdk->AddInterstitialHandler([this](const AdEvent& e) { events.push_back(e); });
        sdk->AddRewardedHandler([this](const AdEvent& e) { events.push_back(e); });
        sdk->AddBannerHandler([this](const AdEvent& e) { events.push_back(e); });
        sdk->SetSdkKey("test-sdk-key");
        sdk->Initialize();
        queue.Drain();
    }

    // Clearing first means the result holds just the events delivered by this call. The full
    // events stay in the events member until the next Drain, so tests can look at errors,
    // placements and rewards after comparing the types.
    std::vector<Seen> Drain() {
        events.clear();
        queue.Drain();
        std::vector<Seen> seen;
        for (const auto& e : events) {
            seen.emplace_back(e.format, e.type);
        }
        return seen;
    }

    // Leaves a rewarded ad ready and its Loaded event already consumed. A failed ASSERT here
    // returns from this helper only; the calling test carries on.
    void LoadRewarded() {
        sdk->LoadRewarded(kRewarded);
        sdk->Tick(1.0);
        ASSERT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Rewarded, AdEventType::Loaded}}));
    }

    engine::MainThreadQueue queue;
    std::unique_ptr<SimulatedAdMediation> sdk;
    std::vector<AdEvent> events;
};

TEST_F(SimulatedAdsTest, InitialisedEventNeedsAKeyAndArrivesThroughTheQueue) {
    SimulatedAdMediation noKey(Reliable(), queue);
    int initialised = 0;
    noKey.AddInitializedHandler([&] { ++initialised; });
    // Without a key the call has no effect, yet it doesn't spoil the object: the same instance
    // initialises below once it has one.
    noKey.Initialize();
    queue.Drain();
    EXPECT_FALSE(noKey.IsInitialized());
    EXPECT_EQ(initialised, 0);

    noKey.SetSdkKey("key");
    noKey.Initialize();
    EXPECT_TRUE(noKey.IsInitialized());
    EXPECT_EQ(initialised, 0) << "handlers run on the next drain, not inside the call";
    queue.Drain();
    EXPECT_EQ(initialised, 1);
    // Initialising again is harmless and doesn't announce itself a second time, so the count stays
    // at 1.
    noKey.Initialize();
    queue.Drain();
    EXPECT_EQ(initialised, 1);
}

TEST_F(SimulatedAdsTest, LoadBeforeInitialisationFails) {
    // A separate instance that is never initialised; the fixture's own network isn't started here.
    // Its handler still writes to the fixture's event list.
    SimulatedAdMediation early(Reliable(), queue);
    early.AddRewardedHandler([this](const AdEvent& e) { events.push_back(e); });
    early.LoadRewarded(kRewarded);
    // Five seconds is well past the 1 s latency, so a load that had been accepted would be ready
    // by now. The single event proves that the refusal is reported once and that nothing follows
    // it.
    early.Tick(5);
    queue.Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, AdEventType::LoadFailed);
    EXPECT_EQ(events[0].error.code, AdErrorCode::NotInitialized);
    EXPECT_FALSE(early.IsRewardedReady(kRewarded));
}

TEST_F(SimulatedAdsTest, LoadTakesTheConfiguredRealTime) {
    Start(Reliable());
    sdk->LoadInterstitial(kInter);
    // Ticks add up: 0.6 s is short of the 1 s latency, and the later 0.4 s completes it. Readiness
    // is tied to the unit, so another identifier stays not ready.
    sdk->Tick(0.6);
    EXPECT_FALSE(sdk->IsInterstitialReady(kInter));
    EXPECT_TRUE(Drain().empty());
    sdk->Tick(0.4);
    EXPECT_TRUE(sdk->IsInterstitialReady(kInter));
    EXPECT_FALSE(sdk->IsInterstitialReady("other-unit"));
    EXPECT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Interstitial, AdEventType::Loaded}}));
    // A second load of a loaded unit changes nothing.
    sdk->LoadInterstitial(kInter);
    sdk->Tick(1.0);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(SimulatedAdsTest, RewardedWatchedToTheEndGrantsTheRewardBeforeHidden) {
    Start(Reliable());
    LoadRewarded();
    sdk->ShowRewarded(kRewarded, "WatchAdYesProduct");
    // The card is up as soon as the show returns, while the events about it still wait for the
    // drain.
    ASSERT_NE(sdk->ShownCard(), nullptr);
    EXPECT_EQ(sdk->ShownCard()->format, AdFormat::Rewarded);
    EXPECT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Rewarded, AdEventType::Displayed},
                                          {AdFormat::Rewarded, AdEventType::RevenuePaid}}));
    EXPECT_FALSE(sdk->IsRewardedReady(kRewarded)) << "a shown ad is used up";

    // Of 30 s, 29.5 have passed, which leaves 0.5. The card may already be closed at this point,
    // unlike an interstitial, whose canClose stays false until its delay is over.
    sdk->Tick(29.5);
    ASSERT_NE(sdk->ShownCard(), nullptr);
    EXPECT_DOUBLE_EQ(sdk->ShownCard()->remainingSeconds, 0.5);
    EXPECT_TRUE(sdk->ShownCard()->canClose);
    EXPECT_TRUE(Drain().empty());

    sdk->Tick(0.5);
    EXPECT_EQ(sdk->ShownCard(), nullptr);
    // The reward must come before Hidden, so a handler that acts on Hidden already knows whether
    // the player earned it.
    EXPECT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Rewarded, AdEventType::RewardReceived},
                                          {AdFormat::Rewarded, AdEventType::Hidden}}));
    // Index 0 is the RewardReceived event of the last drain. It still carries the placement given
    // to the show 30 s earlier.
    EXPECT_EQ(events[0].placement, "WatchAdYesProduct");
    EXPECT_EQ(events[0].adUnitId, kRewarded);
    EXPECT_EQ(events[0].reward.amount, 1);
}

TEST_F(SimulatedAdsTest, RewardedClosedEarlyGivesNoReward) {
    Start(Reliable());
    LoadRewarded();
    sdk->ShowRewarded(kRewarded, "welcome");
    sdk->Tick(12);
    // Throws away Displayed and RevenuePaid, so that the check below sees only what the close
    // causes.
    Drain();
    EXPECT_TRUE(sdk->CloseShownAd());
    EXPECT_EQ(sdk->ShownCard(), nullptr);
    // The video had 18 s left when it was closed. Ticking 60 s more shows that a closed video
    // doesn't run on and pay its reward later.
    sdk->Tick(60);
    EXPECT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Rewarded, AdEventType::Hidden}}));
    EXPECT_FALSE(sdk->CloseShownAd()) << "nothing left to close";
}

TEST_F(SimulatedAdsTest, TheScriptedOutcomeEndsARewardedVideoNobodyCloses) {
    // Events are split into those due right after the show and those that need time, because a
    // failed display must produce nothing later.
    struct Case {
        const char* setting;
        std::vector<Seen> afterShow;
        std::vector<Seen> later;  // within the video's 30 s
    };
    const std::vector<Case> cases = {
        {"complete",
         {{AdFormat::Rewarded, AdEventType::Displayed}, {AdFormat::Rewarded, AdEventType::RevenuePaid}},
         {{AdFormat::Rewarded, AdEventType::RewardReceived}, {AdFormat::Rewarded, AdEventType::Hidden}}},
        {"close_early",
         {{AdFormat::Rewarded, AdEventType::Displayed}, {AdFormat::Rewarded, AdEventType::RevenuePaid}},
         {{AdFormat::Rewarded, AdEventType::Hidden}}},
        {"fail", {{AdFormat::Rewarded, AdEventType::DisplayFailed}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        AdSimulationConfig config = Reliable();
        config.rewardedOutcome = AdSimulationConfig::ParseRewardedOutcome(c.setting);
        // A new network per case keeps a loaded ad or an open card from leaking into the next one.
        Start(config);
        LoadRewarded();
        sdk->ShowRewarded(kRewarded, "0");
        EXPECT_EQ(Drain(), c.afterShow);
        std::vector<Seen> later;
        // One-second steps up to 31 s cover the whole 30 s video. Collecting over the loop checks
        // the order of the events without fixing the second at which an early close happens.
        for (int i = 0; i < 31; ++i) {
            sdk->Tick(1.0);
            for (const Seen& seen : Drain()) {
                later.push_back(seen);
            }
        }
        EXPECT_EQ(later, c.later);
        EXPECT_EQ(sdk->ShownCard(), nullptr);
    }
    // A setting that isn't recognised falls back to Complete instead of failing.
    EXPECT_EQ(AdSimulationConfig::ParseRewardedOutcome("other"), RewardedOutcome::Complete);
}

TEST_F(SimulatedAdsTest, HeadlessAnInterstitialClosesItselfOnceItMay) {
    AdSimulationConfig config = Reliable();
    config.autoCloseInterstitial = true;
    Start(config);
    sdk->LoadInterstitial(kInter);
    sdk->Tick(1.0);
    Drain();
    sdk->ShowInterstitial(kInter);
    Drain();
    // At 4.9 s the 5 s delay isn't over and the card must stay; the 0.1 s below reaches it, and
    // the card closes with no CloseShownAd call.
    sdk->Tick(4.9);
    EXPECT_NE(sdk->ShownCard(), nullptr);
    EXPECT_TRUE(Drain().empty());
    sdk->Tick(0.1);
    EXPECT_EQ(sdk->ShownCard(), nullptr);
    EXPECT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Interstitial, AdEventType::Hidden}}));
}

TEST_F(SimulatedAdsTest, LoadFailuresReportTheirReason) {
    struct Case {
        const char* name;
        double fill;
        double failure;
        AdErrorCode code;
    };
    // Each row turns on one cause alone. The first has full fill but certain failure, the second
    // has no failure but zero fill, so the error code shows which check refused the load.
    const Case cases[] = {
        {"network error", 1.0, 1.0, AdErrorCode::NetworkError},
        {"no fill", 0.0, 0.0, AdErrorCode::NoFill},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto config = Reliable();
        config.fillRate = c.fill;
        config.loadFailureRate = c.failure;
        Start(config);
        sdk->LoadRewarded(kRewarded);
        sdk->Tick(1.0);
        EXPECT_FALSE(sdk->IsRewardedReady(kRewarded));
        EXPECT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Rewarded, AdEventType::LoadFailed}}));
        EXPECT_EQ(events[0].error.code, c.code);
        // A failed load can be retried.
        sdk->LoadRewarded(kRewarded);
        sdk->Tick(1.0);
        EXPECT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Rewarded, AdEventType::LoadFailed}}));
    }
}

TEST_F(SimulatedAdsTest, DisplayFailureUsesTheAdAndShowsNoCard) {
    auto config = Reliable();
    config.displayFailureRate = 1.0;
    Start(config);
    LoadRewarded();
    sdk->ShowRewarded(kRewarded, "0");
    EXPECT_EQ(sdk->ShownCard(), nullptr);
    // A failed display still spends the loaded ad, so another load is needed before the next try.
    // Contrast the show refused over another card, which keeps its ad.
    EXPECT_FALSE(sdk->IsRewardedReady(kRewarded));
    EXPECT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Rewarded, AdEventType::DisplayFailed}}));
    EXPECT_EQ(events[0].error.code, AdErrorCode::DisplayError);
    EXPECT_EQ(events[0].placement, "0");
}

TEST_F(SimulatedAdsTest, ShowWithoutALoadedAdOrOverAnotherCardFailsToDisplay) {
    Start(Reliable());
    sdk->ShowInterstitial(kInter);
    EXPECT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Interstitial, AdEventType::DisplayFailed}}));
    EXPECT_EQ(events[0].error.code, AdErrorCode::NotReady);

    sdk->LoadInterstitial(kInter);
    sdk->Tick(1.0);
    Drain();
    // Two formats can be loaded side by side; only one card can be up. The rewarded card takes the
    // screen first, so the ready interstitial is refused as AlreadyShowing rather than NotReady.
    LoadRewarded();
    sdk->ShowRewarded(kRewarded);
    Drain();
    sdk->ShowInterstitial(kInter);
    EXPECT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Interstitial, AdEventType::DisplayFailed}}));
    EXPECT_EQ(events[0].error.code, AdErrorCode::AlreadyShowing);
    EXPECT_TRUE(sdk->IsInterstitialReady(kInter)) << "the refused show keeps its ad";
    EXPECT_EQ(sdk->ShownCard()->format, AdFormat::Rewarded);
}

TEST_F(SimulatedAdsTest, InterstitialClosesOnlyAfterItsDelay) {
    Start(Reliable());
    sdk->LoadInterstitial(kInter);
    sdk->Tick(1.0);
    Drain();
    sdk->ShowInterstitial(kInter, "pacing");
    sdk->Tick(4.0);
    ASSERT_NE(sdk->ShownCard(), nullptr);
    EXPECT_FALSE(sdk->ShownCard()->canClose);
    EXPECT_DOUBLE_EQ(sdk->ShownCard()->remainingSeconds, 1.0);
    // One second of the delay is left, so the close is refused and the card stays. Clicks work
    // even now.
    EXPECT_FALSE(sdk->CloseShownAd());
    sdk->ClickShownAd();
    // This is the first drain since the show, hence Displayed and RevenuePaid. No Hidden among
    // them confirms that the refused close had no effect.
    EXPECT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Interstitial, AdEventType::Displayed},
                                          {AdFormat::Interstitial, AdEventType::RevenuePaid},
                                          {AdFormat::Interstitial, AdEventType::Clicked}}));

    sdk->Tick(1.0);
    EXPECT_TRUE(sdk->ShownCard()->canClose);
    EXPECT_DOUBLE_EQ(sdk->ShownCard()->remainingSeconds, 0.0);
    sdk->Tick(100);  // an interstitial waits for the player, it never closes by itself
    ASSERT_NE(sdk->ShownCard(), nullptr);
    EXPECT_TRUE(sdk->CloseShownAd());
    EXPECT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Interstitial, AdEventType::Hidden}}));
    EXPECT_EQ(events[0].placement, "pacing");
}

// Returns one entry per load, true for filled, by running the load cycle on its own network. Equal
// seeds should therefore give equal vectors.
std::vector<bool> FillSequence(std::uint64_t seed, int loads) {
    engine::MainThreadQueue queue;
    auto config = Reliable();
    config.seed = seed;
    config.fillRate = 0.5;
    // With no latency a Tick(0) is enough to finish a load.
    config.loadLatencySeconds = 0;
    SimulatedAdMediation sdk(config, queue);
    std::vector<bool> filled;
    sdk.AddRewardedHandler([&](const AdEvent& e) {
        // The handler also receives the show and close events, which must not count as load
        // results.
        if (e.type == AdEventType::Loaded || e.type == AdEventType::LoadFailed) {
            filled.push_back(e.type == AdEventType::Loaded);
        }
    });
    sdk.SetSdkKey("key");
    sdk.Initialize();
    for (int i = 0; i < loads; ++i) {
        sdk.LoadRewarded(kRewarded);
        sdk.Tick(0);
        // A filled ad has to be used up, as loading a unit that is already loaded posts nothing
        // and the sequence would come out shorter than the number of loads. The close frees the
        // screen for the next show.
        if (sdk.IsRewardedReady(kRewarded)) {
            sdk.ShowRewarded(kRewarded);
            sdk.CloseShownAd();
        }
        queue.Drain();
    }
    return filled;
}

TEST(SimulatedAdsFillTest, FillIsRepeatableForASeedAndFollowsTheRate) {
    const auto first = FillSequence(42, 400);
    const auto again = FillSequence(42, 400);
    const auto other = FillSequence(43, 400);
    ASSERT_EQ(first.size(), 400u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    // At a rate of 0.5, 400 loads should fill about 200 times with a standard deviation of 10. The
    // limits of 150 and 250 lie five deviations away, so they catch a wrong rate without being
    // tight.
    const auto filled = std::count(first.begin(), first.end(), true);
    EXPECT_GT(filled, 150);
    EXPECT_LT(filled, 250);
}

TEST_F(SimulatedAdsTest, BannerIsCreatedHiddenAtBottomCentre) {
    Start(Reliable());
    sdk->CreateBanner("banner-unit", BannerPosition::BottomCenter);
    // The colour is set before the banner has loaded and must survive the load.
    sdk->SetBannerBackgroundColor("banner-unit", AdColor{1, 1, 1, 0});
    sdk->Tick(1.0);
    // Loading a hidden banner pays nothing; RevenuePaid turns up only in the drain after
    // ShowBanner.
    EXPECT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Banner, AdEventType::Loaded}}));
    const BannerState& banner = sdk->Banner();
    EXPECT_TRUE(banner.created);
    EXPECT_TRUE(banner.loaded);
    EXPECT_FALSE(banner.visible);
    EXPECT_EQ(banner.position, BannerPosition::BottomCenter);
    EXPECT_EQ(banner.background, (AdColor{1, 1, 1, 0}));

    sdk->ShowBanner("banner-unit");
    EXPECT_TRUE(sdk->Banner().visible);
    // Three calls give four events: the click both reports Clicked and expands the banner, and the
    // collapse then undoes the expansion.
    sdk->ClickBanner();
    sdk->CollapseBanner();
    EXPECT_EQ(Drain(), (std::vector<Seen>{{AdFormat::Banner, AdEventType::RevenuePaid},
                                          {AdFormat::Banner, AdEventType::Clicked},
                                          {AdFormat::Banner, AdEventType::Expanded},
                                          {AdFormat::Banner, AdEventType::Collapsed}}));
    sdk->HideBanner("banner-unit");
    EXPECT_FALSE(sdk->Banner().visible);
}

TEST_F(SimulatedAdsTest, EventsOfADestroyedSdkAreDroppedSafely) {
    Start(Reliable());
    LoadRewarded();
    sdk->ShowRewarded(kRewarded);
    // Displayed and RevenuePaid are still queued when the network goes away. The drain runs both
    // entries, hence the 2, but neither may reach the handler, whose captured state could be gone
    // as well.
    sdk.reset();
    events.clear();
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_TRUE(events.empty());
}

TEST(AdEventDispatcherTest, EventsArriveWholeAndInOrderPastTheirRoom) {
    // More events wait at once than the dispatcher first made room for, with texts longer than
    // their room, and a handler subscribes another one while it runs: every event arrives once,
    // whole, in posting order, and the later handler sees the events from its subscription on.
    engine::MainThreadQueue queue;
    AdEventDispatcher dispatcher(queue);
    std::vector<std::string> first;
    std::vector<std::string> second;
    dispatcher.AddHandler(AdFormat::Rewarded, [&](const AdEvent& e) {
        first.push_back(e.adUnitId + "|" + e.placement + "|" + e.error.message);
        // Adding a handler from inside a handler may grow the list being walked. The third event
        // is unit-2, so the newcomer misses units 0 and 1 and receives n - 2 events.
        if (first.size() == 3) {
            dispatcher.AddHandler(AdFormat::Rewarded,
                                  [&](const AdEvent& later) { second.push_back(later.adUnitId); });
        }
    });
    // One more than three times the room, so the storage has to grow while events are waiting.
    const std::size_t n = 3 * AdEventDispatcher::kEventRoom + 1;
    std::vector<std::string> posted;
    for (std::size_t i = 0; i < n; ++i) {
        AdEvent e;
        e.format = AdFormat::Rewarded;
        e.type = AdEventType::LoadFailed;
        // Every third identifier gets 100 extra letters: unit-0 is long, unit-1 and unit-2 are
        // short. Short texts after long ones would show leftovers if storage were reused
        // carelessly.
        e.adUnitId = "unit-" + std::to_string(i) + std::string(i % 3 == 0 ? 100 : 0, 'u');
        e.placement = i % 2 == 0 ? "" : "placement";
        e.error = AdError{AdErrorCode::NoFill, "no fill for " + std::to_string(i)};
        dispatcher.Post(e);
        posted.push_back(e.adUnitId + "|" + e.placement + "|" + e.error.message);
    }
    EXPECT_TRUE(first.empty()) << "events wait for the queue";
    EXPECT_EQ(queue.Drain(), n);
    EXPECT_EQ(first, posted);
    // The new handler runs from the event it was subscribed in (the list is walked by index).
    ASSERT_EQ(second.size(), n - 2);
    EXPECT_EQ(second.front(), "unit-2");
}

TEST(SimulatedAdsSteadyTest, WatchingAdsAllocatesNothingOnceUnderWay) {
    // Loads, an interstitial shown and closed, a rewarded video watched to its reward, a show
    // that fails, with ad unit identifiers past any short-text buffer: after the first round, the
    // network and its events allocate nothing.
    AdSimulationConfig config = Reliable();
    config.autoCloseInterstitial = true;
    engine::MainThreadQueue queue;
    SimulatedAdMediation sdk(config, queue);
    std::vector<Seen> seen;
    // The test's own recording must not allocate inside the counted rounds. A round gives 10
    // events, well under 64, and clear keeps the capacity.
    seen.reserve(64);
    std::string lastUnit;
    lastUnit.reserve(128);
    const auto record = [&](const AdEvent& e) {
        seen.emplace_back(e.format, e.type);
        lastUnit.assign(e.adUnitId);
    };
    sdk.AddInterstitialHandler(record);
    sdk.AddRewardedHandler(record);
    sdk.SetSdkKey("test-sdk-key");
    sdk.Initialize();
    queue.Drain();
    const std::string inter = "interstitial-ad-unit-of-a-real-length-0123456789";
    const std::string rewarded = "rewarded-ad-unit-of-a-real-length-0123456789";
    // The ticks match the configured times: 1 s loads both units, 5 s lets the interstitial close
    // itself, and 30 s plays the video out. The screen is therefore free whenever the next show
    // comes.
    const auto round = [&] {
        seen.clear();
        sdk.LoadRewarded(rewarded);
        sdk.LoadInterstitial(inter);
        sdk.ShowRewarded(rewarded);  // not loaded yet: a display failure
        sdk.Tick(1.0);
        queue.Drain();
        sdk.ShowInterstitial(inter);
        sdk.Tick(5.0);
        sdk.ShowRewarded(rewarded);
        sdk.Tick(30.0);
        queue.Drain();
    };
    // The first round may allocate while buffers grow to their working size, so the counter starts
    // after it.
    round();
    devsupport::AllocationCounter allocations;
    round();
    round();
    // Read the count before building the expected vector below, which allocates itself.
    EXPECT_EQ(allocations.count(), 0);
    // The interstitial's Loaded comes first although the rewarded load was requested earlier;
    // loads finishing in the same tick aren't reported in request order.
    EXPECT_EQ(seen, (std::vector<Seen>{{AdFormat::Rewarded, AdEventType::DisplayFailed},
                                       {AdFormat::Interstitial, AdEventType::Loaded},
                                       {AdFormat::Rewarded, AdEventType::Loaded},
                                       {AdFormat::Interstitial, AdEventType::Displayed},
                                       {AdFormat::Interstitial, AdEventType::RevenuePaid},
                                       {AdFormat::Interstitial, AdEventType::Hidden},
                                       {AdFormat::Rewarded, AdEventType::Displayed},
                                       {AdFormat::Rewarded, AdEventType::RevenuePaid},
                                       {AdFormat::Rewarded, AdEventType::RewardReceived},
                                       {AdFormat::Rewarded, AdEventType::Hidden}}));
    EXPECT_EQ(lastUnit, rewarded);
}

TEST(AdSimulationConfigTest, ReadsTheSettings) {
    Settings settings;
    const std::vector<std::string> pairs = {"ad_sim_seed=99", "ad_sim_fill_rate=0.25",
                                            "ad_sim_rewarded_duration_seconds=12"};
    ASSERT_TRUE(settings.ApplyOverrides(pairs));
    const auto config = AdSimulationConfig::FromSettings(settings);
    EXPECT_EQ(config.seed, 99u);
    EXPECT_DOUBLE_EQ(config.fillRate, 0.25);
    EXPECT_DOUBLE_EQ(config.rewardedDurationSeconds, 12.0);
    // This setting wasn't overridden, so 5.0 is the default coming through.
    EXPECT_DOUBLE_EQ(config.interstitialCloseDelaySeconds, 5.0);
}

}  // namespace
}  // namespace services
