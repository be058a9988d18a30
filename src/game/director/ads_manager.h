#pragma once

// The ads policy: when interstitials may appear (a chain of delayed calls paced by the tuning
// settings), which reward a finished rewarded video grants (by its purpose), and the analytics
// around both. The SDK itself is reached through the AdMediationController.
//
// A rewarded video is in flight from an entry point until HandleRewardVideoResult has dealt with
// it: the reward is granted once, only after the SDK's reward event; a video that fails to show
// or is closed early grants nothing. When no video is ready an entry point only starts a load and
// nothing is left waiting.
#include <cstdint>
#include <string>

#include "engine/scene/world.h"
#include "game/world/ad_requests.h"

namespace game {

class AdMediationController;
class FactoryBase;

// What the ads have done since the scene started (the headless report and the tests).
struct AdsCounters {
    std::int64_t interstitialsShown = 0;
    std::int64_t interstitialsSkipped = 0;
    std::int64_t rewardedStarted = 0;
    // Videos that ended, earned or not, and those that granted their reward.
    std::int64_t rewardedCompleted = 0;
    std::int64_t rewardedRewarded = 0;
    std::int64_t rewardedNoReward = 0;
};

class AdsManager : public engine::Component, public engine::Singleton<AdsManager>, public AdRequests {
  public:
    // AdsManager::instance() is the manager; AdRequests::instance() is the same object seen from
    // below.
    using engine::Singleton<AdsManager>::instance;

    // The entry points, as callSourceindex holds them.
    static constexpr int kNoSource = -1;
    static constexpr int kGeneralSource = 0;
    static constexpr int kSupplyScreenSource = 1;
    static constexpr int kDemandScreenSource = 2;

    bool isInited = false;
    bool isGameInitComplete = false;
    bool isRVRewarded = false;
    // Room for the longest purpose of a video (a watch button's name), made as the manager wakes.
    static constexpr std::size_t kPurposeRoom = 64;

    int callSourceindex = kNoSource;
    std::string callSource;
    FactoryBase* currFactory = nullptr;
    AdMediationController* mediationControl = nullptr;

    AdsCounters counters;

    // Registers itself, subscribes to the SDK's initialised event, gives the SDK its key and asks
    // it to initialise.
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The end of the game's start-up (when the tutorial is not running): the schedule starts.
    void GameInitComplete();
    // Starts the interstitial schedule, once.
    void InitAds();
    // Shows an interstitial now if one is ready and the tutorial is not running; otherwise the
    // attempt is skipped and retried after the usual gap.
    void ShowInterstitial();
    // Restarts the gap after an interstitial closed, a skipped attempt or an earned video.
    void HandleInterstitialClose(bool isReload);

    bool IsRVAdsReady() const override;
    void ShowRewardVideo(const std::string& _callSource, FactoryBase* _currFactory) override;
    void OnSupplyScreenUpgrade(const std::string& _supplyScreenID) override;
    void OnDemandScreenUpgrade(const std::string& _demandScreenID) override;

    // A rewarded video ended: `isSuccess` when its reward was earned, false when it was closed or
    // failed to display.
    void HandleRewardVideoResult(bool isSuccess);

    // Seconds until the next interstitial attempt after a close, from the factory on screen.
    int InterstitialGap() const;

    // Game time of the next interstitial attempt; negative while none is due.
    double NextInterstitialAt() const { return m_nextInterstitialAt; }

  private:
    // The schedule's one pending call of ShowInterstitial: set, or cancelled (negative).
    void ScheduleInterstitial(double delay);
    // Runs ShowInterstitial when its moment comes. One routine for the whole game, so that the
    // schedule keeps nothing new on the heap however long it runs.
    engine::Routine InterstitialClock();
    void StartRewardVideo(int sourceIndex, const std::string& purpose, FactoryBase* factory);
    // The reward of the purpose in flight (the extra analytics event included).
    void GrantReward();
    void ClearVideo();
    void EnsureMediation();

    double m_nextInterstitialAt = -1.0;
    bool m_clockRunning = false;
};

}  // namespace game
