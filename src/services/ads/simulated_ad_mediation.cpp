/*
 * Simulates an ad network in memory, with one slot each for interstitial, rewarded and banner ads
 * and a single full-screen card that the first two share. A load marks its slot as loading. Tick()
 * counts the latency down and then draws the outcome, and Show() turns a ready interstitial or
 * rewarded slot into the card, which Tick() ages until it closes. Results reach the game as posted
 * events rather than return values. The SDK key has to be set before Initialize(), and loads fail
 * until that has succeeded.
 */
#include "services/ads/simulated_ad_mediation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "services/settings/settings.h"

namespace services {

namespace keys = setting_keys;

// The auto-close switch is not read here and keeps its default of false, so a headless run has to
// set it on the returned config.
AdSimulationConfig AdSimulationConfig::FromSettings(const Settings& settings) {
    AdSimulationConfig config;
    // A negative setting wraps around to a large unsigned seed: -1 becomes 2^64 - 1.
    config.seed = static_cast<std::uint64_t>(settings.GetInt(keys::kAdSimSeed));
    config.fillRate = settings.GetDouble(keys::kAdSimFillRate);
    config.loadLatencySeconds = settings.GetDouble(keys::kAdSimLoadLatencySeconds);
    config.loadFailureRate = settings.GetDouble(keys::kAdSimLoadFailureRate);
    config.displayFailureRate = settings.GetDouble(keys::kAdSimDisplayFailureRate);
    config.interstitialCloseDelaySeconds = settings.GetDouble(keys::kAdSimInterstitialCloseDelaySeconds);
    config.rewardedDurationSeconds = settings.GetDouble(keys::kAdSimRewardedDurationSeconds);
    config.rewardedOutcome = ParseRewardedOutcome(settings.GetString(keys::kAdSimRewardedOutcome));
    return config;
}

// The match is exact and case-sensitive: "Fail" is logged as unknown and gives Complete.
RewardedOutcome AdSimulationConfig::ParseRewardedOutcome(const std::string& text) {
    if (text == "close_early") {
        return RewardedOutcome::CloseEarly;
    }
    if (text == "fail") {
        return RewardedOutcome::Fail;
    }
    if (text != "complete") {
        engine::log::Warn("unknown simulated rewarded outcome \"{}\"; videos run to their end", text);
    }
    return RewardedOutcome::Complete;
}

SimulatedAdMediation::SimulatedAdMediation(const AdSimulationConfig& config, engine::MainThreadQueue& queue)
    : m_config(config), m_dispatcher(queue), m_random(config.seed) {
    // Room is reserved once, so copying an ad's texts into the card in Show() needs no allocation
    // while they fit in kTextRoom.
    for (std::string* text : {&m_card.adUnitId, &m_card.placement}) {
        text->reserve(AdEventDispatcher::kTextRoom);
    }
}

// Keeps the top 53 bits of the 64-bit output, as many as a double holds exactly, and scales them
// by 2^-53. The largest result is (2^53 - 1) / 2^53, just below 1, so a rate of 1 wins against
// every draw and a rate of 0 against none.
double SimulatedAdMediation::Draw() {
    return static_cast<double>(m_random() >> 11) * 0x1.0p-53;
}

void SimulatedAdMediation::SetSdkKey(const std::string& sdkKey) {
    if (m_initialized) {
        engine::log::Warn("ad SDK key change after initialisation ignored");
        return;
    }
    m_sdkKey = sdkKey;
}

void SimulatedAdMediation::Initialize() {
    if (m_initialized) {
        return;
    }
    // Failing here leaves m_initialized false, so the caller can still set a key and call
    // Initialize() again.
    if (m_sdkKey.empty()) {
        engine::log::Error("ad SDK key is not set; ads stay off");
        return;
    }
    m_initialized = true;
    engine::log::Info("ad SDK initialised (simulated network, fill rate {})", m_config.fillRate);
    m_dispatcher.PostInitialized();
}

void SimulatedAdMediation::AddInitializedHandler(std::function<void()> handler) {
    m_dispatcher.AddInitializedHandler(std::move(handler));
}
void SimulatedAdMediation::AddInterstitialHandler(AdEventHandler handler) {
    m_dispatcher.AddHandler(AdFormat::Interstitial, std::move(handler));
}
void SimulatedAdMediation::AddRewardedHandler(AdEventHandler handler) {
    m_dispatcher.AddHandler(AdFormat::Rewarded, std::move(handler));
}
void SimulatedAdMediation::AddBannerHandler(AdEventHandler handler) {
    m_dispatcher.AddHandler(AdFormat::Banner, std::move(handler));
}

void SimulatedAdMediation::PostEvent(AdFormat format, AdEventType type, std::string_view adUnitId,
                                     std::string_view placement, AdErrorCode error,
                                     std::string_view message) {
    engine::log::Debug("ad {} {}", AdFormatName(format), AdEventTypeName(type));
    m_dispatcher.Post(format, type, adUnitId, placement, error, message);
}

// Refusals are reported as LoadFailed events, so a caller waiting on its handler gets an answer.
// An accepted load posts nothing until Resolve() runs.
void SimulatedAdMediation::Load(Slot& slot, const std::string& adUnitId) {
    if (!m_initialized) {
        PostEvent(slot.format, AdEventType::LoadFailed, adUnitId, {}, AdErrorCode::NotInitialized,
                  "the SDK is not initialised");
        return;
    }
    if (adUnitId.empty()) {
        PostEvent(slot.format, AdEventType::LoadFailed, adUnitId, {}, AdErrorCode::NetworkError,
                  "no ad unit identifier");
        return;
    }
    // Only the same unit is left alone. A different unit takes over the slot: the earlier ad or
    // pending load is dropped without an event and the latency starts again.
    if (slot.state != SlotState::Empty && slot.adUnitId == adUnitId) {
        return;  // already loading or loaded for this unit
    }
    slot.state = SlotState::Loading;
    slot.adUnitId = adUnitId;
    // Even a latency of 0 waits for the next Tick(), since nothing else resolves a load.
    slot.remainingSeconds = m_config.loadLatencySeconds;
}

// Draws for a network error first and for fill second. With a failure rate of 0.05 and a fill rate
// of 0.9, a load succeeds with probability 0.95 * 0.9 = 0.855. A network error uses one draw and
// the other outcomes two, so adding or reordering draws changes what a given seed produces.
void SimulatedAdMediation::Resolve(Slot& slot) {
    if (Draw() < m_config.loadFailureRate) {
        slot.state = SlotState::Empty;
        PostEvent(slot.format, AdEventType::LoadFailed, slot.adUnitId, {}, AdErrorCode::NetworkError,
                  "simulated network error");
        return;
    }
    if (Draw() >= m_config.fillRate) {
        slot.state = SlotState::Empty;
        PostEvent(slot.format, AdEventType::LoadFailed, slot.adUnitId, {}, AdErrorCode::NoFill, "no fill");
        return;
    }
    slot.state = SlotState::Ready;
    if (slot.format == AdFormat::Banner) {
        m_banner.loaded = true;
    }
    PostEvent(slot.format, AdEventType::Loaded, slot.adUnitId);
    // Banner revenue needs the banner both loaded and visible. This covers a load that finishes
    // while it is already shown; ShowBanner() covers the opposite order.
    if (slot.format == AdFormat::Banner && m_banner.visible) {
        PostEvent(AdFormat::Banner, AdEventType::RevenuePaid, slot.adUnitId);
    }
}

void SimulatedAdMediation::Show(Slot& slot, const std::string& adUnitId, const std::string& placement) {
    // Checked before the slot is touched, so an ad that is ready stays ready and can be shown once
    // the current card is gone.
    if (m_cardShown) {
        PostEvent(slot.format, AdEventType::DisplayFailed, adUnitId, placement, AdErrorCode::AlreadyShowing,
                  "another ad is on screen");
        return;
    }
    if (slot.state != SlotState::Ready || slot.adUnitId != adUnitId) {
        PostEvent(slot.format, AdEventType::DisplayFailed, adUnitId, placement, AdErrorCode::NotReady,
                  "no ad loaded for this unit");
        return;
    }
    // Emptied before the display outcome is known, so a failed display uses up the ad too and the
    // caller has to load again.
    slot.state = SlotState::Empty;  // a loaded ad is shown once
    const bool scriptedFailure =
        slot.format == AdFormat::Rewarded && m_config.rewardedOutcome == RewardedOutcome::Fail;
    // A scripted failure short-circuits the test and takes no draw from the generator.
    if (scriptedFailure || Draw() < m_config.displayFailureRate) {
        PostEvent(slot.format, AdEventType::DisplayFailed, adUnitId, placement, AdErrorCode::DisplayError,
                  "simulated display failure");
        return;
    }
    AdCard& card = m_card;
    card.format = slot.format;
    card.adUnitId.assign(adUnitId);
    card.placement.assign(placement);
    card.elapsedSeconds = 0;
    // An interstitial is locked until its close delay has passed, or open to closing at once if
    // the delay is 0. A rewarded video can be closed from the start, at the cost of its reward.
    if (slot.format == AdFormat::Interstitial) {
        card.remainingSeconds = m_config.interstitialCloseDelaySeconds;
        card.canClose = m_config.interstitialCloseDelaySeconds <= 0;
    } else {
        card.remainingSeconds = m_config.rewardedDurationSeconds;
        card.canClose = true;
    }
    m_cardShown = true;
    PostEvent(slot.format, AdEventType::Displayed, adUnitId, placement);
    PostEvent(slot.format, AdEventType::RevenuePaid, adUnitId, placement);
}

void SimulatedAdMediation::LoadInterstitial(const std::string& adUnitId) {
    Load(m_interstitial, adUnitId);
}
bool SimulatedAdMediation::IsInterstitialReady(const std::string& adUnitId) const {
    return m_interstitial.state == SlotState::Ready && m_interstitial.adUnitId == adUnitId;
}
void SimulatedAdMediation::ShowInterstitial(const std::string& adUnitId, const std::string& placement) {
    Show(m_interstitial, adUnitId, placement);
}

void SimulatedAdMediation::LoadRewarded(const std::string& adUnitId) {
    Load(m_rewarded, adUnitId);
}
bool SimulatedAdMediation::IsRewardedReady(const std::string& adUnitId) const {
    return m_rewarded.state == SlotState::Ready && m_rewarded.adUnitId == adUnitId;
}
void SimulatedAdMediation::ShowRewarded(const std::string& adUnitId, const std::string& placement) {
    Show(m_rewarded, adUnitId, placement);
}

void SimulatedAdMediation::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    m_banner = BannerState{};
    m_banner.created = true;
    m_banner.adUnitId = adUnitId;
    m_banner.position = position;
    m_bannerExpanded = false;
    // The slot is reset first because Load() ignores a unit it is already loading or holding;
    // without this, creating the same banner again would leave m_banner.loaded false with no load
    // to set it.
    m_bannerSlot = Slot{AdFormat::Banner};
    Load(m_bannerSlot, adUnitId);
}

void SimulatedAdMediation::SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) {
    if (!m_banner.created || m_banner.adUnitId != adUnitId) {
        engine::log::Warn("banner colour set for a banner that was not created");
        return;
    }
    m_banner.background = color;
}

void SimulatedAdMediation::ShowBanner(const std::string& adUnitId) {
    if (!m_banner.created || m_banner.adUnitId != adUnitId) {
        engine::log::Warn("show requested for a banner that was not created");
        return;
    }
    // A repeated show pays nothing, but hiding a loaded banner and showing it again posts
    // RevenuePaid once more.
    if (m_banner.visible) {
        return;
    }
    m_banner.visible = true;
    if (m_banner.loaded) {
        PostEvent(AdFormat::Banner, AdEventType::RevenuePaid, adUnitId);
    }
}

void SimulatedAdMediation::HideBanner(const std::string& adUnitId) {
    if (m_banner.created && m_banner.adUnitId == adUnitId) {
        m_banner.visible = false;
    }
}

const AdCard* SimulatedAdMediation::ShownCard() const {
    return m_cardShown ? &m_card : nullptr;
}

// Returns false with no card, or for an interstitial still inside its close delay. Closing a
// rewarded video here posts Hidden without RewardReceived.
bool SimulatedAdMediation::CloseShownAd() {
    if (!m_cardShown) {
        return false;
    }
    if (m_card.format == AdFormat::Interstitial && !m_card.canClose) {
        return false;
    }
    // Only the shown flag is cleared, so the card's format and texts can still be read for the
    // event below.
    TakeDownCard();
    PostEvent(m_card.format, AdEventType::Hidden, m_card.adUnitId, m_card.placement);
    return true;
}

void SimulatedAdMediation::ClickShownAd() {
    if (m_cardShown) {
        PostEvent(m_card.format, AdEventType::Clicked, m_card.adUnitId, m_card.placement);
    }
}

void SimulatedAdMediation::ClickBanner() {
    // Once expanded, further clicks are ignored until CollapseBanner() is called.
    if (!m_banner.created || !m_banner.visible || !m_banner.loaded || m_bannerExpanded) {
        return;
    }
    m_bannerExpanded = true;
    PostEvent(AdFormat::Banner, AdEventType::Clicked, m_banner.adUnitId);
    PostEvent(AdFormat::Banner, AdEventType::Expanded, m_banner.adUnitId);
}

void SimulatedAdMediation::CollapseBanner() {
    if (m_bannerExpanded) {
        m_bannerExpanded = false;
        PostEvent(AdFormat::Banner, AdEventType::Collapsed, m_banner.adUnitId);
    }
}

void SimulatedAdMediation::Tick(double realSeconds) {
    // The negated comparison also rejects NaN, which would otherwise stick in the timers. A step
    // of 0 is accepted and can resolve a load with no latency.
    if (!(realSeconds >= 0) || !std::isfinite(realSeconds)) {
        return;
    }
    // The slots share one generator, so this fixed order decides which load gets which draw when
    // several finish in the same tick.
    for (Slot* slot : {&m_interstitial, &m_rewarded, &m_bannerSlot}) {
        if (slot->state == SlotState::Loading) {
            slot->remainingSeconds -= realSeconds;
            if (slot->remainingSeconds <= 0) {
                Resolve(*slot);
            }
        }
    }
    if (!m_cardShown) {
        return;
    }
    m_card.elapsedSeconds += realSeconds;
    if (m_card.format == AdFormat::Interstitial) {
        const double delay = m_config.interstitialCloseDelaySeconds;
        // Worked out from the elapsed time: with a delay of 5 and 3.2 seconds elapsed, 1.8 remain,
        // and a long step stops at 0.
        m_card.remainingSeconds = std::max(0.0, delay - m_card.elapsedSeconds);
        m_card.canClose = m_card.elapsedSeconds >= delay;
        if (m_card.canClose && m_config.autoCloseInterstitial) {
            // canClose has to be updated first, because CloseShownAd() refuses an interstitial
            // without it.
            CloseShownAd();
        }
        return;
    }
    const double duration = m_config.rewardedDurationSeconds;
    // Tested before the normal end, so one long step cannot earn the reward: a 30 second video
    // closes at the first tick that reaches 15 seconds, even if that tick passes 30.
    if (m_config.rewardedOutcome == RewardedOutcome::CloseEarly && m_card.elapsedSeconds >= duration / 2) {
        CloseShownAd();  // closed half-way: no reward
        return;
    }
    m_card.remainingSeconds = std::max(0.0, duration - m_card.elapsedSeconds);
    if (m_card.elapsedSeconds >= duration) {
        // The video ran to its end: the reward comes first, then the card closes by itself.
        TakeDownCard();
        PostEvent(m_card.format, AdEventType::RewardReceived, m_card.adUnitId, m_card.placement);
        PostEvent(m_card.format, AdEventType::Hidden, m_card.adUnitId, m_card.placement);
    }
}

}  // namespace services
