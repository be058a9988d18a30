/*
 * Runs the offline-earnings popup from opening to closing. InitScreen reports the offer, marks a
 * popup as present and brings the video button back; UpdateCreditText puts in the amount as
 * ready-made text. The "Back" button and the back key both go through ExitScreen, which only
 * starts a delayed exit, and GameplayManager is told later, from OnDelayedExitFlagCleared.
 */
#include "game/screens/welcome_back_screen.h"

#include "engine/scene/node.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_text.h"
#include "game/director/gameplay_manager.h"
#include "game/world/ad_requests.h"
#include "game/world/analytic_manager.h"

namespace game {

void WelcomeBackScreen::Awake() {
    ScreenBase::Awake();
    RegisterInstance(this);
}

void WelcomeBackScreen::OnDestroy() {
    UnregisterInstance(this);
}

void WelcomeBackScreen::InitScreen() {
    AnalyticManager::Event("offline_earnings_offer");
    SetPopupPresent(true);
    if (watchVideo != nullptr) {
        watchVideo->node().SetActive(true);
    }
    ScreenBase::InitScreen();
    OnScreenLoadComplete();
}

void WelcomeBackScreen::UpdateCreditText(const std::string& _addAmount) {
    if (offlineAmount != nullptr) {
        offlineAmount->SetText(_addAmount);
    }
}

void WelcomeBackScreen::ButtonClick(engine::UiButton* _button) {
    if (_button == nullptr) {
        return;
    }
    ScreenBase::ButtonClick(_button);
    // The video button is recognised by pointer, whatever its name, and returns early so that the
    // click cannot also close the screen.
    if (_button == watchVideo) {
        if (AdRequests* ads = AdRequests::instance()) {
            ads->ShowRewardVideo("welcome", nullptr);
        }
        // Hidden after one click, so each opening allows one request; InitScreen shows it again.
        watchVideo->node().SetActive(false);
        return;
    }
    if (_button->name() == "Back") {
        ExitScreen();
    }
}

void WelcomeBackScreen::UpdateInput() {
    if (BackKeyReleased()) {
        ExitScreen();
    }
}

void WelcomeBackScreen::ExitScreen() {
    StartDelayedExit();
}

void WelcomeBackScreen::OnDelayedExitFlagCleared() {
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->OnWelcomeScreenExit();
    }
}

void WelcomeBackScreen::Reflect(engine::FieldVisitor& v) {
    ScreenBase::Reflect(v);
    v.Ref("watchVideo", watchVideo);
    v.Ref("offlineAmount", offlineAmount);
}

}  // namespace game
