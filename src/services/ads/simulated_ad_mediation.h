#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "engine/core/main_thread_queue.h"
#include "services/ads/ad_event_dispatcher.h"
#include "services/ads/ad_mediation.h"

namespace services {

class Settings;

// How a shown rewarded video ends when nobody closes it.
enum class RewardedOutcome {
    Complete,    // runs to its end: the reward, then the close
    CloseEarly,  // closed half-way: no reward
    Fail,        // fails to display
};

// How the simulated network behaves; normally read from the settings.
struct AdSimulationConfig {
    std::uint64_t seed = 1;
    double fillRate = 0.9;
    double loadLatencySeconds = 1.0;
    double loadFailureRate = 0.05;
    double displayFailureRate = 0.02;
    double interstitialCloseDelaySeconds = 5.0;
    double rewardedDurationSeconds = 30.0;
    RewardedOutcome rewardedOutcome = RewardedOutcome::Complete;
    // Nobody is there to close a card (a headless run): an interstitial closes as soon as its
    // close delay is over.
    bool autoCloseInterstitial = false;

    // "complete", "close_early" or "fail"; anything else is Complete, with a log line.
    static RewardedOutcome ParseRewardedOutcome(const std::string& text);
    static AdSimulationConfig FromSettings(const Settings& settings);
};

// An ad network of our own that behaves like a real mediation SDK: loads take real time and can
// fail (network error, then no fill, each drawn from one seeded generator so a run repeats),
// shown ads are full-screen cards whose state the game's UI draws, and every event is posted to
// the main-thread queue. Time moves only through Tick().
class SimulatedAdMediation final : public AdMediation {
  public:
    SimulatedAdMediation(const AdSimulationConfig& config, engine::MainThreadQueue& queue);

    void SetSdkKey(const std::string& sdkKey) override;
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

    void Tick(double realSeconds) override;

  private:
    enum class SlotState { Empty, Loading, Ready };
    struct Slot {
        AdFormat format;
        SlotState state = SlotState::Empty;
        std::string adUnitId;
        double remainingSeconds = 0;
    };

    void Load(Slot& slot, const std::string& adUnitId);
    void Show(Slot& slot, const std::string& adUnitId, const std::string& placement);
    void Resolve(Slot& slot);
    void PostEvent(AdFormat format, AdEventType type, std::string_view adUnitId,
                   std::string_view placement = {}, AdErrorCode error = AdErrorCode::None,
                   std::string_view message = {});
    // Closes the card on screen: it is no longer shown.
    void TakeDownCard() { m_cardShown = false; }
    // A uniform draw in [0, 1) from the seeded generator, the same on every standard library.
    double Draw();

    AdSimulationConfig m_config;
    AdEventDispatcher m_dispatcher;
    std::mt19937_64 m_random;
    std::string m_sdkKey;
    bool m_initialized = false;
    Slot m_interstitial{AdFormat::Interstitial};
    Slot m_rewarded{AdFormat::Rewarded};
    Slot m_bannerSlot{AdFormat::Banner};
    BannerState m_banner;
    bool m_bannerExpanded = false;
    // The card on screen while m_cardShown; kept between ads so that its texts keep their room.
    AdCard m_card;
    bool m_cardShown = false;
};

}  // namespace services
