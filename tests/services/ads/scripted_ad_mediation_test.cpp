/*
 * Runs an ad network with outcomes scripted in advance and checks which events a subscribed
 * handler receives, and in what order. A test builds the network on a MainThreadQueue, records
 * event types in a vector and queues outcomes ahead of the load or show that uses them up. Events
 * wait in the queue until Drain, so the expected sequences are compared only after a drain.
 */
#include "services/ads/scripted_ad_mediation.h"

#include <gtest/gtest.h>

#include <vector>

namespace services {
namespace {

using Show = ScriptedAdMediation::ShowOutcome;
using Load = ScriptedAdMediation::LoadOutcome;

TEST(ScriptedAdsTest, QueuedOutcomesPlayInOrder) {
    // The events are those of the show alone, without the load before it. cardLeft tells whether a
    // card is still up once they have been delivered.
    struct Case {
        const char* name;
        Show outcome;
        std::vector<AdEventType> events;
        bool cardLeft;
    };
    const Case cases[] = {
        {"completed",
         Show::Completed,
         {AdEventType::Displayed, AdEventType::RevenuePaid, AdEventType::RewardReceived, AdEventType::Hidden},
         false},
        {"closed early",
         Show::ClosedEarly,
         {AdEventType::Displayed, AdEventType::RevenuePaid, AdEventType::Hidden},
         false},
        {"display failed", Show::DisplayFailed, {AdEventType::DisplayFailed}, false},
        {"stays open", Show::StayOpen, {AdEventType::Displayed, AdEventType::RevenuePaid}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::MainThreadQueue queue;
        ScriptedAdMediation sdk(queue);
        std::vector<AdEventType> seen;
        sdk.AddRewardedHandler([&](const AdEvent& e) { seen.push_back(e.type); });
        sdk.QueueShow(AdFormat::Rewarded, c.outcome);
        sdk.LoadRewarded("rv");
        EXPECT_TRUE(sdk.IsRewardedReady("rv"));
        queue.Drain();
        // The drain above delivered the load's event; clearing it leaves only what the show
        // causes.
        seen.clear();
        sdk.ShowRewarded("rv", "manager");
        EXPECT_TRUE(seen.empty());
        queue.Drain();
        EXPECT_EQ(seen, c.events);
        EXPECT_EQ(sdk.ShownCard() != nullptr, c.cardLeft);
        ASSERT_EQ(sdk.ShowCalls().size(), 1u);
        EXPECT_EQ(sdk.ShowCalls()[0].placement, "manager");
    }
}

TEST(ScriptedAdsTest, OpenCardEndsByCloseOrCompletion) {
    engine::MainThreadQueue queue;
    ScriptedAdMediation sdk(queue);
    std::vector<AdEventType> seen;
    sdk.AddRewardedHandler([&](const AdEvent& e) { seen.push_back(e.type); });
    // Each show takes one outcome, so two are queued for the two rounds below.
    sdk.QueueShow(AdFormat::Rewarded, Show::StayOpen);
    sdk.QueueShow(AdFormat::Rewarded, Show::StayOpen);

    sdk.LoadRewarded("rv");
    sdk.ShowRewarded("rv");
    queue.Drain();
    seen.clear();
    // Closing an open rewarded card gives Hidden without RewardReceived.
    EXPECT_TRUE(sdk.CloseShownAd());
    queue.Drain();
    EXPECT_EQ(seen, (std::vector<AdEventType>{AdEventType::Hidden}));

    sdk.LoadRewarded("rv");
    sdk.ShowRewarded("rv");
    queue.Drain();
    seen.clear();
    // Completion also takes the card down, with the reward first and no separate close call.
    sdk.CompleteShownAd();
    queue.Drain();
    EXPECT_EQ(seen, (std::vector<AdEventType>{AdEventType::RewardReceived, AdEventType::Hidden}));
}

TEST(ScriptedAdsTest, FailedLoadLeavesNothingToShow) {
    engine::MainThreadQueue queue;
    ScriptedAdMediation sdk(queue);
    std::vector<AdEventType> seen;
    sdk.AddInterstitialHandler([&](const AdEvent& e) { seen.push_back(e.type); });
    sdk.QueueLoad(AdFormat::Interstitial, Load::Failed);
    sdk.LoadInterstitial("inter");
    EXPECT_FALSE(sdk.IsInterstitialReady("inter"));
    // With no drain until the end, this refused show's DisplayFailed must land between the two
    // load results.
    sdk.ShowInterstitial("inter");
    sdk.LoadInterstitial("inter");  // nothing queued: succeeds
    EXPECT_TRUE(sdk.IsInterstitialReady("inter"));
    queue.Drain();
    EXPECT_EQ(seen, (std::vector<AdEventType>{AdEventType::LoadFailed, AdEventType::DisplayFailed,
                                              AdEventType::Loaded}));
    EXPECT_EQ(sdk.LoadCalls(AdFormat::Interstitial), 2);
}

}  // namespace
}  // namespace services
