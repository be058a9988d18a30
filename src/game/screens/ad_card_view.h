#pragma once

// The full-screen card of the ad network's shown ad, drawn by our own UI over everything else:
// the ad's kind, a countdown (to the reward of a rewarded video, or to when an interstitial may
// be closed) and a close control. Its backdrop catches every touch while the card is up, so
// neither the world nor the HUD reacts under it. It follows the ad network each frame: the card
// shows while the network has an ad on screen and hides when it has none.
//
// Scene fields: "card" (the node shown while an ad is up), "titleText", "countdownText" (UiText),
// "closeButton" (the close control's node, shown once the ad may be closed). Controls call
// "CloseAd" (the close control) and "ClickAd" (the ad itself) by message.
#include <string>
#include <string_view>

#include "engine/scene/component.h"

namespace engine {
class Node;
class UiText;
}  // namespace engine

namespace services {
class AdMediation;
}

namespace game {

class AdCardView : public engine::Component {
  public:
    engine::Node* card = nullptr;
    engine::UiText* titleText = nullptr;
    engine::UiText* countdownText = nullptr;
    engine::Node* closeButton = nullptr;

    // The network to follow; the game's ad service when not set.
    services::AdMediation* mediation = nullptr;

    void Awake() override;
    void LateUpdate() override;
    void OnMessage(std::string_view message) override;
    void Reflect(engine::FieldVisitor& v) override;

    bool isShowing() const { return m_showing; }

  private:
    services::AdMediation* Mediation() const;
    void Show(bool shown);

    bool m_showing = false;
    int m_shownSeconds = -1;
    bool m_shownReward = false;
    std::string m_countdown;
};

}  // namespace game
