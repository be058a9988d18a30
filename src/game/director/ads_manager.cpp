/*
 * Paces interstitials with one stored moment and one clock routine, and carries a rewarded video
 * from its request to its grant. A request records its source, purpose and factory, and the result
 * handler reads them back to choose the reward, then clears them. callSourceindex is the sign that
 * a video is in flight, so a result that finds kNoSource there grants nothing. Showing an
 * interstitial leaves no moment set; a close, a skipped attempt or an earned video sets the next
 * one. The controller pointer is looked up again until it is found, since the SDK may become ready
 * after this manager wakes.
 */
#include "game/director/ads_manager.h"

#include <charconv>
#include <memory>

#include "engine/core/log.h"
#include "game/director/ad_mediation_controller.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/screens/ad_reward_targets.h"
#include "game/world/analytic_manager.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/ads/ad_mediation.h"
#include "services/settings/settings.h"

namespace game {

namespace {

// The purpose as a whole decimal number (the HUD's offers), or false.
bool PurposeNumber(const std::string& purpose, int& n) {
    if (purpose.empty()) {
        return false;
    }
    const char* end = purpose.data() + purpose.size();
    const auto [ptr, ec] = std::from_chars(purpose.data(), end, n);
    // The whole text must be used up: "2" gives 2, while "2XBoost" parses a 2, stops at the X and
    // is refused. A number too large for int is refused through ec.
    return ec == std::errc() && ptr == end;
}

template <typename T>
T* SceneTarget(const engine::World& world) {
    return world.FindComponent<T>(true);
}

// The free upgrades of the two upgrade screens, by purpose.
struct FreeUpgrade {
    const char* purpose;
    UpgradeKind kind;
    // Each row sets one of the two method pointers and leaves the other null; GrantReward picks
    // the screen type by whether this one is set, so a new row must keep to that.
    void (ProductionAdTarget::*production)();
    void (DistributionAdTarget::*distribution)();
};

constexpr FreeUpgrade kSupplyUpgrades[] = {
    {"WatchAdYesProduct", UpgradeKind::Product, &ProductionAdTarget::OnYesProduct, nullptr},
    {"WatchAdYesProcessLine", UpgradeKind::ProcessLine, &ProductionAdTarget::OnYesProcessLine, nullptr},
    {"WatchAdYesProcessLineUpgrade", UpgradeKind::ProcessLineSpeed,
     &ProductionAdTarget::OnYesProcessLineUpgrade, nullptr},
    {"WatchAdYesWorkerCount", UpgradeKind::WorkerCount, &ProductionAdTarget::OnYesWorkerCountUpgrade,
     nullptr},
    {"WatchAdYesWorkerSpeed", UpgradeKind::WorkerSpeed, &ProductionAdTarget::OnYesWorkerSpeedUpgrade,
     nullptr},
    {"WatchAdYesWorkerCapacity", UpgradeKind::WorkerCapacity, &ProductionAdTarget::OnYesWorkerCapacityUpgrade,
     nullptr},
};

constexpr FreeUpgrade kDemandUpgrades[] = {
    {"WatchAdYesTruckCount", UpgradeKind::TruckCount, nullptr, &DistributionAdTarget::OnYesTruckCount},
    {"WatchAdYesTruckLoadingSpeed", UpgradeKind::TruckLoadSpeed, nullptr,
     &DistributionAdTarget::OnYesTruckLoadSpeed},
    {"WatchAdYesTruckCapacity", UpgradeKind::TruckCapacity, nullptr,
     &DistributionAdTarget::OnYesTruckCapacity},
};

// Matches the whole name, case included. The result points into a constant table, so it stays
// valid; null means that the purpose has no row.
template <std::size_t N>
const FreeUpgrade* FindUpgrade(const FreeUpgrade (&table)[N], const std::string& purpose) {
    for (const FreeUpgrade& row : table) {
        if (purpose == row.purpose) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

void AdsManager::Awake() {
    RegisterInstance(this);
    // Assigning a purpose of up to kPurposeRoom characters later then needs no new allocation.
    callSource.reserve(kPurposeRoom);
    RegisterRequests(this);
    services::AdMediation* sdk = GameServices::Get().ads;
    if (sdk == nullptr) {
        engine::log::Warn("No ad-mediation service; no ads in this run");
        return;
    }
    // The handler outlives nothing: it looks the manager up when the SDK reports.
    sdk->AddInitializedHandler([] {
        if (AdsManager* ads = AdsManager::instance()) {
            ads->mediationControl = AdMediationController::instance();
        }
    });
    // The key goes in before Initialize below, and the handler above is added before it too, so
    // the initialised event cannot come before there is someone to hear it.
    if (const services::Settings* settings = GameServices::Get().settings) {
        sdk->SetSdkKey(settings->GetString(services::setting_keys::kAdSdkKey));
    }
    // An SDK that is already up is not initialised again; the controller is taken directly.
    if (sdk->IsInitialized()) {
        mediationControl = AdMediationController::instance();
    } else {
        sdk->Initialize();
    }
}

void AdsManager::Start() {
    // Keeps to one clock routine even if Start runs again.
    if (!m_clockRunning) {
        m_clockRunning = true;
        StartRoutine(InterstitialClock());
    }
}

// There is a single slot, so a new delay replaces the pending one. At game time 100 a delay of 60
// sets 160, a delay of 0 is due at once, and a negative delay cancels.
void AdsManager::ScheduleInterstitial(double delay) {
    m_nextInterstitialAt = delay < 0 ? -1.0 : world().time().time() + delay;
}

engine::Routine AdsManager::InterstitialClock() {
    for (;;) {
        co_await engine::Until{
            [this] { return m_nextInterstitialAt >= 0 && world().time().time() >= m_nextInterstitialAt; }};
        // Cleared before the call, not after: a skipped attempt sets the next moment inside
        // ShowInterstitial, and clearing afterwards would wipe it and stop the chain. After a real
        // show it stays negative until HandleInterstitialClose runs.
        m_nextInterstitialAt = -1.0;
        ShowInterstitial();
    }
}

void AdsManager::OnDestroy() {
    UnregisterRequests(this);
    UnregisterInstance(this);
}

// Cheap to call before each use: once the pointer is found it is kept. It may still be null
// afterwards, so callers check it.
void AdsManager::EnsureMediation() {
    if (mediationControl == nullptr) {
        const services::AdMediation* sdk = GameServices::Get().ads;
        if (sdk != nullptr && sdk->IsInitialized()) {
            mediationControl = AdMediationController::instance();
        }
    }
}

void AdsManager::GameInitComplete() {
    isGameInitComplete = true;
    InitAds();
}

void AdsManager::InitAds() {
    if (isInited) {
        return;
    }
    // Set before the settings are read, so a later call does nothing even when allow_bannerinter
    // was not 1 and no first attempt was scheduled.
    isInited = true;
    engine::log::Info("Initializing ads");
    const GameplayManager* manager = GameplayManager::instance();
    if (manager != nullptr && manager->gameSettings.allow_bannerinter == 1) {
        ScheduleInterstitial(static_cast<double>(manager->gameSettings.first_inter));
    }
}

int AdsManager::InterstitialGap() const {
    const GameplayManager* manager = GameplayManager::instance();
    if (manager == nullptr) {
        return GameSettings{}.minInterDelay_factory_1;
    }
    const FactoryBase* current = manager->CurrFactory();
    // Having no factory on screen counts as the first factory, index 0; index 1 and up use the
    // longer-named setting for factories 2 to 6.
    const bool first = current == nullptr || current->factoryindex == 0;
    return first ? manager->gameSettings.minInterDelay_factory_1
                 : manager->gameSettings.minInterDelay_factory_2to6;
}

void AdsManager::ShowInterstitial() {
    engine::log::Debug("SHOW INTERSTIAL");
    EnsureMediation();
    if (mediationControl == nullptr || !mediationControl->IsInterstitialReady() ||
        GlobalClass::isTutorialActive) {
        ++counters.interstitialsSkipped;
        // A skip is treated like a close: it asks for a load and restarts the gap, which keeps the
        // chain going without any ad having been shown.
        HandleInterstitialClose(true);
        return;
    }
    ++counters.interstitialsShown;
    AnalyticManager::Event("interstitial_shown");
    mediationControl->ShowInterstitial();
}

void AdsManager::HandleInterstitialClose(bool isReload) {
    engine::log::Debug("INTERSTIAL CLOSED & RELOADING");
    // The pending attempt, if any, gives way to the new one.
    EnsureMediation();
    if (isReload && mediationControl != nullptr) {
        mediationControl->LoadInterstitial();
    }
    ScheduleInterstitial(static_cast<double>(InterstitialGap()));
}

// Being const, this cannot store the controller as EnsureMediation does, so it repeats the lookup
// and leaves mediationControl as it was.
bool AdsManager::IsRVAdsReady() const {
    if (mediationControl != nullptr) {
        return mediationControl->IsRVReady();
    }
    const services::AdMediation* sdk = GameServices::Get().ads;
    const AdMediationController* controller = AdMediationController::instance();
    return sdk != nullptr && sdk->IsInitialized() && controller != nullptr && controller->IsRVReady();
}

void AdsManager::ShowRewardVideo(const std::string& _callSource, FactoryBase* _currFactory) {
    StartRewardVideo(kGeneralSource, _callSource, _currFactory);
}

void AdsManager::OnSupplyScreenUpgrade(const std::string& _supplyScreenID) {
    StartRewardVideo(kSupplyScreenSource, _supplyScreenID, nullptr);
}

void AdsManager::OnDemandScreenUpgrade(const std::string& _demandScreenID) {
    StartRewardVideo(kDemandScreenSource, _demandScreenID, nullptr);
}

void AdsManager::StartRewardVideo(int sourceIndex, const std::string& purpose, FactoryBase* factory) {
    const services::AdMediation* sdk = GameServices::Get().ads;
    // Both refusals come before any field is written, since overwriting the source or purpose here
    // would give the running video's reward to the new request. A source left set with neither
    // condition true is simply replaced.
    if (callSourceindex != kNoSource && sdk != nullptr && sdk->ShownCard() != nullptr) {
        // A video is on screen: its reward stays its own.
        engine::log::Warn("A rewarded video for \"{}\" is on screen; \"{}\" is not started", callSource,
                          purpose);
        return;
    }
    if (callSourceindex != kNoSource && mediationControl != nullptr &&
        mediationControl->IsRewardResultPending()) {
        // The last video has closed but its reward may still come (for a second at most): it stays
        // that video's.
        engine::log::Warn("A rewarded video for \"{}\" is still ending; \"{}\" is not started", callSource,
                          purpose);
        return;
    }
    callSourceindex = sourceIndex;
    callSource = purpose;
    currFactory = factory;
    // Forgets the previous video's reward; left true, it would make this video's early close look
    // like the close after an earned reward.
    isRVRewarded = false;
    EnsureMediation();
    if (mediationControl != nullptr && mediationControl->IsRVReady()) {
        ++counters.rewardedStarted;
        engine::log::Info("Rewarded video for \"{}\"", purpose);
        mediationControl->ShowRewardedAd();
    } else {
        // Nothing to show: a load is started and nothing waits for it.
        engine::log::Info("No rewarded video ready for \"{}\"", purpose);
        if (mediationControl != nullptr) {
            mediationControl->ShowRewardedAd();
        }
        // Puts the source back to kNoSource, so a result arriving later is not taken for this
        // request.
        ClearVideo();
    }
    // Counts the press whether or not a video was ready, but not the two refusals above, which
    // have already returned.
    AnalyticManager::Event("rv_button_click");
}

// Leaves isRVRewarded alone, because the close that follows an earned reward is recognised by it.
void AdsManager::ClearVideo() {
    callSourceindex = kNoSource;
    callSource.clear();
    currFactory = nullptr;
}

// An earned video comes through here twice. For purpose "0", the call with true tells the HUD
// offer 0, grants the truck and clears the purpose; the close then calls with false, finds an
// empty purpose, so the HUD is not told again, and returns at the isRVRewarded check. A video
// closed early comes once, with false.
void AdsManager::HandleRewardVideoResult(bool isSuccess) {
    EnsureMediation();
    if (mediationControl != nullptr) {
        mediationControl->LoadRewardedAd();
    }
    HudAdTarget* hud = SceneTarget<HudAdTarget>(world());
    int offer = 0;
    if (hud != nullptr && PurposeNumber(callSource, offer)) {
        hud->ViewAdComplete(offer);
    }
    if (!isSuccess) {
        if (isRVRewarded) {
            return;  // the close after an earned reward
        }
        if (callSourceindex == kNoSource) {
            return;  // nothing in flight
        }
        // Each ended video adds one here and one to either the rewarded or the no-reward count, so
        // the first is the sum of the other two.
        ++counters.rewardedCompleted;
        ++counters.rewardedNoReward;
        engine::log::Info("Rewarded video for \"{}\" ended without its reward", callSource);
        AnalyticManager::Event("rewarded_closed_no_reward");
        if (callSourceindex == kDemandScreenSource) {
            if (auto* screen = SceneTarget<DistributionAdTarget>(world())) {
                screen->RefreshScreenData();
            }
        } else if (callSourceindex == kSupplyScreenSource) {
            if (auto* screen = SceneTarget<ProductionAdTarget>(world())) {
                screen->RefreshScreenData();
            }
        } else if (callSourceindex == kGeneralSource && callSource == "0" && hud != nullptr) {
            hud->OnCancelVipTruckAd();
        }
        // From here a late reward finds no source and is turned away below.
        callSourceindex = kNoSource;
        callSource.clear();
        return;
    }
    if (callSourceindex == kNoSource) {
        // A reward for a video that has already ended (closed early, then rewarded late).
        engine::log::Warn("A rewarded video's reward came after its end; nothing granted");
        return;
    }
    isRVRewarded = true;
    ++counters.rewardedCompleted;
    ++counters.rewardedRewarded;
    AnalyticManager::Event("rewarded_video_shown");
    AnalyticManager::Attribution("RV_shown");
    // Restarts the interstitial gap from now without asking for a load, so a pending interstitial
    // does not follow right after the video.
    HandleInterstitialClose(false);
    // Must come before ClearVideo, as it reads the source, purpose and factory that ClearVideo
    // wipes.
    GrantReward();
    ClearVideo();
}

void AdsManager::GrantReward() {
    engine::log::Info("Rewarded video for \"{}\" earned", callSource);
    // A reference, not a copy: it holds the purpose only while callSource is unchanged.
    const std::string& purpose = callSource;
    GameplayManager* manager = GameplayManager::instance();
    // A free upgrade goes to the screen that asked for it; without that screen, to the factory on
    // screen.
    auto freeUpgrade = [&](const FreeUpgrade* row) {
        if (row == nullptr) {
            return;
        }
        // A production row whose screen is not found skips the distribution branch and goes on to
        // the factory fallback. The event is logged only where an upgrade was asked for.
        if (row->production != nullptr) {
            if (auto* screen = SceneTarget<ProductionAdTarget>(world())) {
                (screen->*(row->production))();
                AnalyticManager::Event("upgrade_for_free_rv");
                return;
            }
        } else if (auto* screen = SceneTarget<DistributionAdTarget>(world())) {
            (screen->*(row->distribution))();
            AnalyticManager::Event("upgrade_for_free_rv");
            return;
        }
        if (manager != nullptr && manager->CurrFactory() != nullptr) {
            manager->CurrFactory()->BuyUpgrade(row->kind);
            manager->CheckForUpdateNotif(true);
            AnalyticManager::Event("upgrade_for_free_rv");
        }
    };
    switch (callSourceindex) {
        case kSupplyScreenSource:
            freeUpgrade(FindUpgrade(kSupplyUpgrades, purpose));
            return;
        case kDemandScreenSource:
            freeUpgrade(FindUpgrade(kDemandUpgrades, purpose));
            return;
        case kGeneralSource:
            break;
        default:
            return;
    }
    // This purpose and the next need no factory, so they are dealt with before the null check on
    // currFactory.
    if (purpose == "welcome") {
        if (manager != nullptr) {
            manager->OnWelcomeScreenVideoComplete();
        }
        AnalyticManager::Event("double_offline_earnings_rv");
        return;
    }
    if (purpose == "2XBoost") {
        if (auto* screen = SceneTarget<BoostAdTarget>(world())) {
            screen->OnWatchBoostVideoComplete();
        }
        return;
    }
    if (currFactory == nullptr) {
        // These are the purposes handled below; one added there belongs in this list too, or its
        // missing factory passes without a log entry.
        if (purpose == "manager" || purpose == "0" || purpose == "2" || purpose == "3" || purpose == "4") {
            engine::log::Error("Rewarded video \"{}\" earned for no factory; nothing granted", purpose);
        }
        return;
    }
    if (purpose == "manager") {
        currFactory->OnWatchAdManagerComplete();
    } else if (purpose == "0") {
        currFactory->SpawnVIPTruck();
        if (auto* hud = SceneTarget<HudAdTarget>(world())) {
            hud->ShowExpeditLoadingGO();
            hud->ShowExpeditProductionGO();
        }
        AnalyticManager::Event("vip_truck_rv");
    } else if (purpose == "2") {
        currFactory->HireSecurity();
        AnalyticManager::Event("security_rv");
    } else if (purpose == "3") {
        currFactory->StartExpeditLoading();
        AnalyticManager::Event("boost_emplyees_rv");
    } else if (purpose == "4") {
        currFactory->StartExpeditProduction();
        AnalyticManager::Event("boost_production_speed_rv");
    }
}

}  // namespace game
