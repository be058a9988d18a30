/*
 * Mirrors the ad network's current ad onto a card in the scene and passes taps back to it.
 * LateUpdate polls the network each frame, toggles the card when an ad appears or goes, and
 * rewrites the countdown only when its content changes. OnMessage forwards close and click
 * requests; the card itself hides on a later LateUpdate, once the network reports no ad.
 */
#include "game/screens/ad_card_view.h"

#include <array>
#include <charconv>
#include <cmath>

#include "engine/scene/node.h"
#include "engine/ui/ui_text.h"
#include "game/world/game_services.h"
#include "services/ads/ad_mediation.h"
#include "services/ads/ad_types.h"

namespace game {

void AdCardView::Awake() {
    // Room for the longest countdown text, so rebuilding it needs no new allocation.
    m_countdown.reserve(40);
    Show(false);
}

services::AdMediation* AdCardView::Mediation() const {
    return mediation != nullptr ? mediation : GameServices::Get().ads;
}

void AdCardView::Show(bool shown) {
    m_showing = shown;
    if (card != nullptr) {
        card->SetActive(shown);
    }
    // LateUpdate's seconds are never negative, so -1 forces a fresh text for the next ad.
    m_shownSeconds = -1;
}

void AdCardView::LateUpdate() {
    services::AdMediation* ads = Mediation();
    const services::AdCard* shown = ads != nullptr ? ads->ShownCard() : nullptr;
    if ((shown != nullptr) != m_showing) {
        Show(shown != nullptr);
        if (shown != nullptr && titleText != nullptr) {
            titleText->SetText(shown->format == services::AdFormat::Rewarded ? "Rewarded video"
                                                                             : "Advertisement");
        }
    }
    if (shown == nullptr) {
        return;
    }
    const bool rewarded = shown->format == services::AdFormat::Rewarded;
    // Rounded up, so 4.2 shows 5 and 0 appears only once the time is up.
    const int seconds = static_cast<int>(std::ceil(std::max(0.0, shown->remainingSeconds)));
    const bool reward = rewarded && shown->remainingSeconds <= 0.0;
    if (seconds != m_shownSeconds || reward != m_shownReward) {
        m_shownSeconds = seconds;
        m_shownReward = reward;
        if (reward) {
            m_countdown.assign("Reward earned!");
        } else if (seconds > 0) {
            // Twelve characters hold any positive int (at most 10 digits), so the conversion can't
            // run out of room.
            std::array<char, 12> digits{};
            const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), seconds).ptr;
            m_countdown.assign(rewarded ? "Reward in " : "Close in ");
            m_countdown.append(digits.data(), end);
            m_countdown.append(" s");
        } else {
            // Only a non-rewarded ad gets here, since a rewarded one at 0 seconds has already
            // taken the reward branch.
            m_countdown.assign("Tap X to close");
        }
        if (countdownText != nullptr) {
            countdownText->SetText(m_countdown);
        }
    }
    if (closeButton != nullptr && closeButton->activeSelf() != shown->canClose) {
        closeButton->SetActive(shown->canClose);
    }
}

void AdCardView::OnMessage(std::string_view message) {
    services::AdMediation* ads = Mediation();
    // m_showing dates from the last LateUpdate, so messages are dropped until the card has come
    // up.
    if (ads == nullptr || !m_showing) {
        return;
    }
    if (message == "CloseAd") {
        ads->CloseShownAd();
    } else if (message == "ClickAd") {
        ads->ClickShownAd();
    }
}

void AdCardView::Reflect(engine::FieldVisitor& v) {
    v.Ref("card", card);
    v.Ref("titleText", titleText);
    v.Ref("countdownText", countdownText);
    v.Ref("closeButton", closeButton);
}

}  // namespace game
