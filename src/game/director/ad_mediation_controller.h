#pragma once

// The thin wrapper over the ad-mediation SDK: holds the ad unit identifiers, loads and shows
// interstitials and rewarded videos, retries failed loads with a doubling wait, creates the
// (never shown) banner, and turns the SDK's events into calls on the ads manager.
//
// Rewarded videos reach the ads manager in one order whatever the SDK's: the reward (if any),
// then the close. A close without a reward waits kRewardGraceSeconds of real time for a reward
// that some networks send just after the close; only then does it count as closed early.
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/world.h"

namespace services {
class AdMediation;
struct AdEvent;
}  // namespace services

namespace game {

class AdMediationController : public engine::Component, public engine::Singleton<AdMediationController> {
  public:
    // Longest consecutive-failure exponent of the retry wait: 2, 4, ... 64 seconds.
    static constexpr int kMaxRetryExponent = 6;
    // Real seconds a close without a reward waits for the reward.
    static constexpr double kRewardGraceSeconds = 1.0;

    std::string interstitialAdUnitId = "YOUR_AD_UNIT_ID";
    int InterRetryAttempt = 0;
    std::string RVadUnitId = "YOUR_AD_UNIT_ID";
    int RVretryAttempt = 0;
    std::string bannerAdUnitId = "YOUR_BANNER_AD_UNIT_ID";

    AdMediationController();
    ~AdMediationController() override;

    void Awake() override;
    void OnDestroy() override;

    // Right after the tuning settings are in place: their three identifiers, then interstitials,
    // rewarded videos and the banner are set up, in that order. The SDK's events are subscribed
    // to once, however often this runs.
    void SetupController();

    void LoadInterstitial();
    bool IsInterstitialReady() const;
    // Shows only when one is ready.
    void ShowInterstitial();
    void LoadRewardedAd();
    bool IsRVReady() const;
    // Shows when one is ready; otherwise only starts a load.
    void ShowRewardedAd();
    // A rewarded video has closed without its reward and waits for one that may still come: its
    // result is not known yet.
    bool IsRewardResultPending() const { return m_closePending; }
    // Nothing calls these: the banner is never shown.
    void ShowBanner();
    void HideBanner();

    // The wait before the next load after `attempts` consecutive failures: 2^min(6, attempts) s.
    static double RetryDelay(int attempts);

    // The SDK's events (subscribed by SetupController; tests call them directly).
    void OnInterstitialEvent(const services::AdEvent& event);
    void OnRewardedEvent(const services::AdEvent& event);

  private:
    services::AdMediation* Sdk() const;
    void Subscribe(services::AdMediation& sdk);
    void ReportRewardResult(bool isSuccess);
    // One more consecutive failure; `reload` runs again after the retry wait.
    void RetryLoad(int& attempts, std::string_view load, const services::AdEvent& event,
                   void (AdMediationController::*reload)());
    engine::Routine CloseWithoutReward(int show);

    // Set to null when this controller goes: handlers the SDK still holds then do nothing.
    std::shared_ptr<AdMediationController*> m_alive;
    services::AdMediation* m_subscribedTo = nullptr;
    // The rewarded video on screen: its number, whether its reward came, whether its close waits.
    int m_rewardedShow = 0;
    bool m_rewardSeen = false;
    bool m_closePending = false;
};

}  // namespace game
