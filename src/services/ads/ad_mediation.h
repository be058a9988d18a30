#pragma once

#include <functional>
#include <string>

#include "services/ads/ad_types.h"

namespace services {

// The ad-mediation SDK as the game sees it. Every event reaches the handlers on the main thread,
// through the engine's main-thread queue, in the order a real network sends them: for a rewarded
// video Displayed, RevenuePaid, then RewardReceived before Hidden; a video closed early sends
// Hidden without RewardReceived.
class AdMediation {
  public:
    virtual ~AdMediation() = default;

    // The account key, given once before Initialize().
    virtual void SetSdkKey(const std::string& sdkKey) = 0;
    // Starts the SDK; the initialised handlers run once it is ready.
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;

    virtual void AddInitializedHandler(std::function<void()> handler) = 0;
    virtual void AddInterstitialHandler(AdEventHandler handler) = 0;
    virtual void AddRewardedHandler(AdEventHandler handler) = 0;
    virtual void AddBannerHandler(AdEventHandler handler) = 0;

    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void ShowInterstitial(const std::string& adUnitId, const std::string& placement = {}) = 0;

    virtual void LoadRewarded(const std::string& adUnitId) = 0;
    virtual bool IsRewardedReady(const std::string& adUnitId) const = 0;
    virtual void ShowRewarded(const std::string& adUnitId, const std::string& placement = {}) = 0;

    virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;
    virtual const BannerState& Banner() const = 0;

    // The full-screen card on screen, or nullptr. Valid until the next call on this object.
    virtual const AdCard* ShownCard() const = 0;
    // The player closes the card. An interstitial closes only once its delay is over (returns
    // false before); a rewarded video closes at any time, without its reward before the end.
    virtual bool CloseShownAd() = 0;
    // The player taps the ad on the card.
    virtual void ClickShownAd() = 0;
    // The player taps the banner (Clicked, Expanded); closing what it opened sends Collapsed.
    virtual void ClickBanner() = 0;
    virtual void CollapseBanner() = 0;

    // Advances loads and the card by real (unscaled) seconds; called once per frame.
    virtual void Tick(double realSeconds) = 0;
};

}  // namespace services
