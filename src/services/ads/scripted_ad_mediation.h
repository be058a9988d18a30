#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/main_thread_queue.h"
#include "services/ads/ad_event_dispatcher.h"
#include "services/ads/ad_mediation.h"

namespace services {

// Test double of the ad SDK: every outcome is chosen by the test. Loads resolve at once (their
// event arrives at the next queue drain); shows play the queued outcome. With nothing queued a
// load succeeds and a show runs to its end (a rewarded video grants its reward).
class ScriptedAdMediation final : public AdMediation {
  public:
    enum class LoadOutcome { Loaded, Failed };
    enum class ShowOutcome {
        Completed,      // Displayed, RevenuePaid, [RewardReceived], Hidden
        ClosedEarly,    // Displayed, RevenuePaid, Hidden (no reward)
        DisplayFailed,  // DisplayFailed
        StayOpen,       // Displayed, RevenuePaid; the card stays until CloseShownAd/CompleteShownAd
    };

    struct ShowCall {
        AdFormat format;
        std::string adUnitId;
        std::string placement;
    };

    explicit ScriptedAdMediation(engine::MainThreadQueue& queue);

    void QueueLoad(AdFormat format, LoadOutcome outcome);
    void QueueShow(AdFormat format, ShowOutcome outcome);

    // Ends a card left open by StayOpen as if watched to the end.
    void CompleteShownAd();

    int LoadCalls(AdFormat format) const;
    const std::vector<ShowCall>& ShowCalls() const { return m_showCalls; }
    const std::string& SdkKey() const { return m_sdkKey; }
    int InitializeCalls() const { return m_initializeCalls; }

    void SetSdkKey(const std::string& sdkKey) override { m_sdkKey = sdkKey; }
    void Initialize() override;
    bool IsInitialized() const override { return m_initialized; }

    void AddInitializedHandler(std::function<void()> handler) override;
    void AddInterstitialHandler(AdEventHandler handler) override;
    void AddRewardedHandler(AdEventHandler handler) override;
    void AddBannerHandler(AdEventHandler handler) override;

    void LoadInterstitial(const std::string& adUnitId) override;
    bool IsInterstitialReady(const std::string& adUnitId) const override;
    void ShowInterstitial(const std::string& adUnitId, const std::string& placement = {}) override;

    void LoadRewarded(const std::string& adUnitId) override;
    bool IsRewardedReady(const std::string& adUnitId) const override;
    void ShowRewarded(const std::string& adUnitId, const std::string& placement = {}) override;

    void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;
    const BannerState& Banner() const override { return m_banner; }

    const AdCard* ShownCard() const override;
    bool CloseShownAd() override;
    void ClickShownAd() override;
    void ClickBanner() override;
    void CollapseBanner() override;

    void Tick(double) override {}

  private:
    struct Script {
        std::deque<LoadOutcome> loads;
        std::deque<ShowOutcome> shows;
        std::optional<std::string> readyUnit;
        int loadCalls = 0;
    };

    Script& For(AdFormat format);
    const Script& For(AdFormat format) const;
    void Load(AdFormat format, const std::string& adUnitId);
    void Show(AdFormat format, const std::string& adUnitId, const std::string& placement);
    void Post(AdFormat format, AdEventType type, const std::string& adUnitId,
              const std::string& placement = {}, const AdError& error = {});
    void EndCard(bool rewarded);

    AdEventDispatcher m_dispatcher;
    std::string m_sdkKey;
    bool m_initialized = false;
    int m_initializeCalls = 0;
    Script m_interstitial;
    Script m_rewarded;
    Script m_bannerScript;
    BannerState m_banner;
    std::optional<AdCard> m_card;
    std::vector<ShowCall> m_showCalls;
};

}  // namespace services
