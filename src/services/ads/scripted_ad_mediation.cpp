/*
 * Plays an ad SDK from queued outcomes, with no network or timing of its own. Each format has a
 * Script holding its pending load and show outcomes, its load count and the one unit that is
 * ready; a single optional card stands for the full-screen ad. Load and Show change this state at
 * once and post the matching events to the dispatcher, which hands them to the handlers later
 * through the main-thread queue. A handler can therefore find state that has already moved past
 * the event it is given.
 */
#include "services/ads/scripted_ad_mediation.h"

namespace services {

ScriptedAdMediation::ScriptedAdMediation(engine::MainThreadQueue& queue) : m_dispatcher(queue) {}

ScriptedAdMediation::Script& ScriptedAdMediation::For(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return m_interstitial;
        case AdFormat::Rewarded:
            return m_rewarded;
        case AdFormat::Banner:
            break;
    }
    return m_bannerScript;
}

const ScriptedAdMediation::Script& ScriptedAdMediation::For(AdFormat format) const {
    // The cast keeps the format switch in one place; the non-const overload changes nothing
    // itself, and the result is const again for the caller.
    return const_cast<ScriptedAdMediation*>(this)->For(format);
}

// Outcomes are used first in, first out, one per load. With none queued a load succeeds.
void ScriptedAdMediation::QueueLoad(AdFormat format, LoadOutcome outcome) {
    For(format).loads.push_back(outcome);
}
// Used one per show that gets as far as displaying; with none queued the show runs to completion.
void ScriptedAdMediation::QueueShow(AdFormat format, ShowOutcome outcome) {
    For(format).shows.push_back(outcome);
}
int ScriptedAdMediation::LoadCalls(AdFormat format) const {
    return For(format).loadCalls;
}

// Every call is counted, but only the first posts the event. The initialised flag is set here,
// before the handlers have run.
void ScriptedAdMediation::Initialize() {
    ++m_initializeCalls;
    if (!m_initialized) {
        m_initialized = true;
        m_dispatcher.PostInitialized();
    }
}

void ScriptedAdMediation::AddInitializedHandler(std::function<void()> handler) {
    m_dispatcher.AddInitializedHandler(std::move(handler));
}
void ScriptedAdMediation::AddInterstitialHandler(AdEventHandler handler) {
    m_dispatcher.AddHandler(AdFormat::Interstitial, std::move(handler));
}
void ScriptedAdMediation::AddRewardedHandler(AdEventHandler handler) {
    m_dispatcher.AddHandler(AdFormat::Rewarded, std::move(handler));
}
void ScriptedAdMediation::AddBannerHandler(AdEventHandler handler) {
    m_dispatcher.AddHandler(AdFormat::Banner, std::move(handler));
}

void ScriptedAdMediation::Post(AdFormat format, AdEventType type, const std::string& adUnitId,
                               const std::string& placement, const AdError& error) {
    m_dispatcher.Post(format, type, adUnitId, placement, error.code, error.message);
}

// Keeps one ready unit per format: a successful load replaces the earlier unit, and a failed one
// clears it whichever unit was asked for. After A loads and B fails, A is no longer ready either.
void ScriptedAdMediation::Load(AdFormat format, const std::string& adUnitId) {
    Script& script = For(format);
    ++script.loadCalls;
    LoadOutcome outcome = LoadOutcome::Loaded;
    if (!script.loads.empty()) {
        outcome = script.loads.front();
        script.loads.pop_front();
    }
    if (outcome == LoadOutcome::Loaded) {
        script.readyUnit = adUnitId;
        if (format == AdFormat::Banner) {
            m_banner.loaded = true;
        }
        Post(format, AdEventType::Loaded, adUnitId);
    } else {
        script.readyUnit.reset();
        Post(format, AdEventType::LoadFailed, adUnitId, {}, AdError{AdErrorCode::NoFill, "scripted failure"});
    }
}

void ScriptedAdMediation::Show(AdFormat format, const std::string& adUnitId, const std::string& placement) {
    // Recorded before the checks, so refused shows are listed as well.
    m_showCalls.push_back(ShowCall{format, adUnitId, placement});
    Script& script = For(format);
    // Checked before readiness, so a show during another ad reports AlreadyShowing even if its
    // unit was never loaded. Neither this refusal nor the next uses up a queued outcome or the
    // ready unit.
    if (m_card) {
        Post(format, AdEventType::DisplayFailed, adUnitId, placement,
             AdError{AdErrorCode::AlreadyShowing, "another ad is on screen"});
        return;
    }
    if (script.readyUnit != adUnitId) {
        Post(format, AdEventType::DisplayFailed, adUnitId, placement,
             AdError{AdErrorCode::NotReady, "no ad loaded for this unit"});
        return;
    }
    // A load serves one show. It is spent even when the scripted outcome is a display failure, so
    // the next show needs a new load first.
    script.readyUnit.reset();
    ShowOutcome outcome = ShowOutcome::Completed;
    if (!script.shows.empty()) {
        outcome = script.shows.front();
        script.shows.pop_front();
    }
    if (outcome == ShowOutcome::DisplayFailed) {
        Post(format, AdEventType::DisplayFailed, adUnitId, placement,
             AdError{AdErrorCode::DisplayError, "scripted display failure"});
        return;
    }
    AdCard card;
    card.format = format;
    card.adUnitId = adUnitId;
    card.placement = placement;
    // Both formats may be closed at once; the card's elapsed and remaining seconds stay 0.
    card.canClose = true;
    m_card = std::move(card);
    Post(format, AdEventType::Displayed, adUnitId, placement);
    Post(format, AdEventType::RevenuePaid, adUnitId, placement);
    // These two outcomes end the card before Show returns, so ShownCard gives nullptr right
    // afterwards although Displayed was posted. With any other outcome the card stays until
    // CompleteShownAd or CloseShownAd.
    if (outcome == ShowOutcome::Completed) {
        EndCard(true);
    } else if (outcome == ShowOutcome::ClosedEarly) {
        EndCard(false);
    }
}

void ScriptedAdMediation::EndCard(bool rewarded) {
    if (!m_card) {
        return;
    }
    // The card is moved out first because the posts below still need its unit and placement after
    // m_card is emptied.
    const AdCard card = std::move(*m_card);
    m_card.reset();
    // Only a rewarded card that ran to its end earns the reward, and it is posted ahead of Hidden.
    // An interstitial ended with true sends Hidden alone.
    if (rewarded && card.format == AdFormat::Rewarded) {
        Post(card.format, AdEventType::RewardReceived, card.adUnitId, card.placement);
    }
    Post(card.format, AdEventType::Hidden, card.adUnitId, card.placement);
}

void ScriptedAdMediation::CompleteShownAd() {
    EndCard(true);
}

// Closing forfeits the reward, even on a rewarded card. False means only that no card was up.
bool ScriptedAdMediation::CloseShownAd() {
    if (!m_card) {
        return false;
    }
    EndCard(false);
    return true;
}

void ScriptedAdMediation::ClickShownAd() {
    if (m_card) {
        Post(m_card->format, AdEventType::Clicked, m_card->adUnitId, m_card->placement);
    }
}

void ScriptedAdMediation::LoadInterstitial(const std::string& adUnitId) {
    Load(AdFormat::Interstitial, adUnitId);
}
bool ScriptedAdMediation::IsInterstitialReady(const std::string& adUnitId) const {
    return m_interstitial.readyUnit == adUnitId;
}
void ScriptedAdMediation::ShowInterstitial(const std::string& adUnitId, const std::string& placement) {
    Show(AdFormat::Interstitial, adUnitId, placement);
}

void ScriptedAdMediation::LoadRewarded(const std::string& adUnitId) {
    Load(AdFormat::Rewarded, adUnitId);
}
bool ScriptedAdMediation::IsRewardedReady(const std::string& adUnitId) const {
    return m_rewarded.readyUnit == adUnitId;
}
void ScriptedAdMediation::ShowRewarded(const std::string& adUnitId, const std::string& placement) {
    Show(AdFormat::Rewarded, adUnitId, placement);
}

// Starts from a fresh state, so creating a banner again, even for the same unit, hides it and
// drops its background colour. The reset must come before Load, which sets the loaded flag.
void ScriptedAdMediation::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    m_banner = BannerState{};
    m_banner.created = true;
    m_banner.adUnitId = adUnitId;
    m_banner.position = position;
    Load(AdFormat::Banner, adUnitId);
}

void ScriptedAdMediation::SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) {
    // A call for a unit other than the created banner's is ignored, here and in ShowBanner and
    // HideBanner.
    if (m_banner.created && m_banner.adUnitId == adUnitId) {
        m_banner.background = color;
    }
}

void ScriptedAdMediation::ShowBanner(const std::string& adUnitId) {
    if (m_banner.created && m_banner.adUnitId == adUnitId) {
        m_banner.visible = true;
    }
}

void ScriptedAdMediation::HideBanner(const std::string& adUnitId) {
    if (m_banner.created && m_banner.adUnitId == adUnitId) {
        m_banner.visible = false;
    }
}

void ScriptedAdMediation::ClickBanner() {
    // Needs only a created banner; whether it is loaded or visible is not checked.
    if (m_banner.created) {
        Post(AdFormat::Banner, AdEventType::Clicked, m_banner.adUnitId);
        Post(AdFormat::Banner, AdEventType::Expanded, m_banner.adUnitId);
    }
}

void ScriptedAdMediation::CollapseBanner() {
    if (m_banner.created) {
        Post(AdFormat::Banner, AdEventType::Collapsed, m_banner.adUnitId);
    }
}

const AdCard* ScriptedAdMediation::ShownCard() const {
    // Points into m_card itself, so the pointer must not be kept once the card ends.
    return m_card ? &*m_card : nullptr;
}

}  // namespace services
