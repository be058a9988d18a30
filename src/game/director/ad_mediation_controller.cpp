/*
 * Loads and shows interstitial, rewarded and banner ads through the mediation service and passes
 * their outcome to AdsManager. Awake picks the ad unit identifiers, SetupController lets the game
 * settings replace them, subscribes to events and starts the first loads. From then on the event
 * handlers drive the work: they reload, retry after growing waits, and report results. For
 * rewarded videos, m_rewardSeen, m_closePending and the show number put reward and close in a
 * fixed order, whichever event arrives first.
 */
#include "game/director/ad_mediation_controller.h"

#include <algorithm>

#include "engine/core/log.h"
#include "game/director/ads_manager.h"
#include "game/director/gameplay_manager.h"
#include "game/world/analytic_manager.h"
#include "game/world/game_services.h"
#include "services/ads/ad_mediation.h"
#include "services/settings/settings.h"

namespace game {

// The shared cell holds a pointer to this controller. Event handlers keep a weak reference to the
// cell, and teardown sets it to null, so a late event finds nobody to call.
AdMediationController::AdMediationController() : m_alive(std::make_shared<AdMediationController*>(this)) {}

AdMediationController::~AdMediationController() {
    *m_alive = nullptr;
}

void AdMediationController::Awake() {
    RegisterInstance(this);
    // The build's identifiers stand until the tuning settings give theirs.
    if (const services::Settings* settings = GameServices::Get().settings) {
        namespace keys = services::setting_keys;
        // An empty setting leaves the identifier alone.
        auto take = [&](std::string& id, std::string_view key) {
            if (!settings->GetString(key).empty()) {
                id = settings->GetString(key);
            }
        };
        take(interstitialAdUnitId, keys::kAdInterstitialUnitId);
        take(RVadUnitId, keys::kAdRewardedUnitId);
        take(bannerAdUnitId, keys::kAdBannerUnitId);
    }
}

void AdMediationController::OnDestroy() {
    *m_alive = nullptr;
    UnregisterInstance(this);
}

// Looked up afresh at each use and null when there is no ad service, so callers check it.
services::AdMediation* AdMediationController::Sdk() const {
    return GameServices::Get().ads;
}

// Doubles the wait with each attempt, in seconds: 3 attempts give 1 << 3 = 8, if the cap allows
// it. The clamp also keeps the shift from being negative.
double AdMediationController::RetryDelay(int attempts) {
    const int exponent = std::clamp(attempts, 0, kMaxRetryExponent);
    return static_cast<double>(1 << exponent);
}

// The identifiers must be settled first, because the loads and the banner below use them.
void AdMediationController::SetupController() {
    const GameplayManager* manager = GameplayManager::instance();
    if (manager != nullptr) {
        const GameSettings& s = manager->gameSettings;
        // An empty identifier in the tuning keeps the one in use.
        if (!s.interAndroidMax.empty()) {
            interstitialAdUnitId = s.interAndroidMax;
        }
        if (!s.rvAndrodMax.empty()) {
            RVadUnitId = s.rvAndrodMax;
        }
        if (!s.bannerAndroidMax.empty()) {
            bannerAdUnitId = s.bannerAndroidMax;
        }
    }
    services::AdMediation* sdk = Sdk();
    if (sdk == nullptr) {
        engine::log::Warn("No ad-mediation service; no ads in this run");
        return;
    }
    // Comes before the loads so that their results find a handler.
    Subscribe(*sdk);
    LoadInterstitial();
    LoadRewardedAd();
    sdk->CreateBanner(bannerAdUnitId, services::BannerPosition::BottomCenter);
    sdk->SetBannerBackgroundColor(bannerAdUnitId, services::AdColor{1.f, 1.f, 1.f, 0.f});
}

void AdMediationController::Subscribe(services::AdMediation& sdk) {
    // A second set of handlers on the same service would handle each event twice, doubling retries
    // and reports.
    if (m_subscribedTo == &sdk) {
        return;
    }
    m_subscribedTo = &sdk;
    std::weak_ptr<AdMediationController*> alive = m_alive;
    sdk.AddInterstitialHandler([alive](const services::AdEvent& event) {
        // The lock fails once the controller is freed; the null test covers one that is torn down
        // but still in memory.
        if (auto self = alive.lock(); self && *self != nullptr) {
            (*self)->OnInterstitialEvent(event);
        }
    });
    sdk.AddRewardedHandler([alive](const services::AdEvent& event) {
        if (auto self = alive.lock(); self && *self != nullptr) {
            (*self)->OnRewardedEvent(event);
        }
    });
    // The banner's events ask for nothing.
    sdk.AddBannerHandler([](const services::AdEvent&) {});
}

void AdMediationController::LoadInterstitial() {
    if (services::AdMediation* sdk = Sdk()) {
        sdk->LoadInterstitial(interstitialAdUnitId);
    }
}

bool AdMediationController::IsInterstitialReady() const {
    const services::AdMediation* sdk = Sdk();
    return sdk != nullptr && sdk->IsInterstitialReady(interstitialAdUnitId);
}

void AdMediationController::ShowInterstitial() {
    if (IsInterstitialReady()) {
        // Sdk() cannot be null here, as the readiness test has already checked it.
        Sdk()->ShowInterstitial(interstitialAdUnitId);
    }
}

void AdMediationController::LoadRewardedAd() {
    if (services::AdMediation* sdk = Sdk()) {
        sdk->LoadRewarded(RVadUnitId);
    }
}

bool AdMediationController::IsRVReady() const {
    const services::AdMediation* sdk = Sdk();
    return sdk != nullptr && sdk->IsRewardedReady(RVadUnitId);
}

void AdMediationController::ShowRewardedAd() {
    if (!IsRVReady()) {
        // With no video ready, the call starts a load and shows nothing.
        LoadRewardedAd();
        return;
    }
    // The new number and cleared flags are set before the show starts, so its events meet fresh
    // state and a routine left from an earlier video can tell it is out of date.
    ++m_rewardedShow;
    m_rewardSeen = false;
    m_closePending = false;
    Sdk()->ShowRewarded(RVadUnitId);
}

void AdMediationController::ShowBanner() {
    if (services::AdMediation* sdk = Sdk()) {
        sdk->ShowBanner(bannerAdUnitId);
    }
}

void AdMediationController::HideBanner() {
    if (services::AdMediation* sdk = Sdk()) {
        sdk->HideBanner(bannerAdUnitId);
    }
}

// The counter belongs to the caller and goes back to zero on a successful load. It is raised
// before the delay is worked out, so the first failure waits 2 s and the second 4 s, up to the
// cap.
void AdMediationController::RetryLoad(int& attempts, std::string_view load, const services::AdEvent& event,
                                      void (AdMediationController::*reload)()) {
    ++attempts;
    const double wait = RetryDelay(attempts);
    engine::log::Info("{} {} failed to load ({}); next try in {} s", services::AdFormatName(event.format),
                      event.adUnitId, event.error.message, wait);
    Invoke(load, static_cast<float>(wait), [this, reload] { (this->*reload)(); });
}

void AdMediationController::OnInterstitialEvent(const services::AdEvent& event) {
    using services::AdEventType;
    switch (event.type) {
        case AdEventType::Loaded:
            InterRetryAttempt = 0;
            break;
        case AdEventType::LoadFailed:
            RetryLoad(InterRetryAttempt, "LoadInterstitial", event, &AdMediationController::LoadInterstitial);
            break;
        case AdEventType::DisplayFailed:
            LoadInterstitial();
            break;
        case AdEventType::Hidden:
            // The ad just shown is used up, so the next one starts loading as soon as it closes.
            LoadInterstitial();
            AnalyticManager::Attribution("Int_shown");
            if (AdsManager* ads = AdsManager::instance()) {
                ads->HandleInterstitialClose(false);
            }
            break;
        default:
            break;
    }
}

// AdsManager hears true for the reward, then false for the close. If Hidden arrives first, its
// false is held back for a grace period; a reward within that time sends true, then false, and
// without one a single false follows.
void AdMediationController::OnRewardedEvent(const services::AdEvent& event) {
    using services::AdEventType;
    switch (event.type) {
        case AdEventType::Loaded:
            RVretryAttempt = 0;
            break;
        case AdEventType::LoadFailed:
            RetryLoad(RVretryAttempt, "LoadRewardedAd", event, &AdMediationController::LoadRewardedAd);
            break;
        case AdEventType::RewardReceived:
            if (m_rewardSeen) {
                break;  // one reward a video
            }
            m_rewardSeen = true;
            ReportRewardResult(true);
            if (m_closePending) {
                // The close came first: it follows the reward now.
                m_closePending = false;
                ReportRewardResult(false);
            }
            break;
        case AdEventType::Hidden:
            if (m_rewardSeen) {
                ReportRewardResult(false);
            } else if (!m_closePending) {
                // The flag also stops a second Hidden from starting another routine.
                m_closePending = true;
                StartRoutine(CloseWithoutReward(m_rewardedShow));
            }
            break;
        case AdEventType::DisplayFailed:
            ReportRewardResult(false);
            break;
        default:
            break;
    }
}

engine::Routine AdMediationController::CloseWithoutReward(int show) {
    co_await engine::RealSeconds{kRewardGraceSeconds};
    // Any of these can change during the wait. If video 1 closes and video 2 opens and closes
    // before the routine wakes, m_closePending is set again, but show 1 no longer matches 2, so
    // the close is left to the second routine.
    if (m_closePending && show == m_rewardedShow && !m_rewardSeen) {
        m_closePending = false;
        ReportRewardResult(false);
    }
}

void AdMediationController::ReportRewardResult(bool isSuccess) {
    // Without an AdsManager the result is dropped.
    if (AdsManager* ads = AdsManager::instance()) {
        ads->HandleRewardVideoResult(isSuccess);
    }
}

}  // namespace game
