/*
 * Runs a timed production boost: a finished video adds time, a once-per-second routine takes it
 * off, and the game manager's multiplier is switched to 2 and back to 1 at the two ends. The state
 * everything shares is `remainingTime`; InitTimer sets it and starts CheckTime, which hands over
 * to TimerOver when the time is used up. Both a new video and a restored boost go through
 * InitTimer, so at most one countdown runs. RefreshScreen only reads the remaining time to set the
 * bar and the video button.
 */
#include "game/screens/boost_screen.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/director/gameplay_manager.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/upgrade_screen_text.h"
#include "game/world/ad_requests.h"
#include "game/world/global_class.h"

namespace game {

void BoostScreen::Awake() {
    ScreenBase::Awake();
    RegisterInstance(this);
    // The bar is looked up from the video button rather than bound as a scene field, so `yesVideo`
    // must already be set here.
    fillVideo = UpgradeScreenText::BarBeside(yesVideo);
    currTimeText.reserve(16);
    if (textBase != nullptr) {
        textBase->SetActive(false);
    }
}

void BoostScreen::OnDestroy() {
    UnregisterInstance(this);
}

// Negative input counts as zero, and hours wrap at 24. For 21,600 seconds the text is
// "6H:00M:00S".
void BoostScreen::FormatCountdown(int seconds, std::string& out) {
    const int s = std::max(seconds, 0);
    std::array<char, 32> buffer{};
    const int n = std::snprintf(buffer.data(), buffer.size(), "%dH:%02dM:%02dS", (s / 3600) % 24,
                                (s / 60) % 60, s % 60);
    out.assign(buffer.data(), static_cast<std::size_t>(std::max(n, 0)));
}

void BoostScreen::InitBoostScreen() {
    SetPopupPresent(true);
    if (outsideGo != nullptr) {
        outsideGo->SetActive(false);
    }
    RefreshScreen();
    InitScreen();
}

void BoostScreen::InitScreen() {
    ScreenBase::InitScreen();
    OnScreenLoadComplete();
}

// Works in whole started hours. From 18,000 s (five full hours) the button locks and the bar is
// full; below that the bar shows (hours + 1) / 6. One video gives 3,599 s, so hours is 0 and the
// bar 1/6; 7,198 s gives 2/6. The countdown does not call this, so bar and button keep their state
// until the popup opens again or time is added.
void BoostScreen::RefreshScreen() {
    currRemainingTime = std::chrono::seconds(remainingTime);
    const int hours = static_cast<int>((currRemainingTime.count() / 3600) % 24);
    if (hours > 4) {
        if (yesVideo != nullptr) {
            yesVideo->interactable = false;
        }
        if (fillVideo != nullptr) {
            fillVideo->SetFillAmount(1.f);
        }
        return;
    }
    if (yesVideo != nullptr) {
        yesVideo->interactable = true;
    }
    if (fillVideo != nullptr) {
        fillVideo->SetFillAmount(remainingTime <= 0 ? 0.f : static_cast<float>(hours + 1) / 6.f);
    }
}

void BoostScreen::WatchBoostVideo() {
    if (AdRequests* ads = AdRequests::instance()) {
        ads->ShowRewardVideo("2XBoost", nullptr);
    } else {
        engine::log::Warn("BoostScreen: no ads manager; no boost video");
    }
}

// The new total is saved before the countdown restarts, and InitTimer replaces the running routine
// instead of adding a second one.
void BoostScreen::OnWatchBoostVideoComplete() {
    remainingTime = std::min(remainingTime + kVideoSeconds, kMaxSeconds);
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->SaveBoostTime(remainingTime);
    }
    engine::log::Info("2x boost: {} s remaining", remainingTime);
    RefreshScreen();
    InitTimer(remainingTime);
}

void BoostScreen::RestoreBoost(double _remainingTime) {
    if (_remainingTime < kShortestBoost) {
        return;
    }
    engine::log::Info("2x boost resumed: {} s remaining", static_cast<int>(_remainingTime));
    // InitTimer stores `remainingTime`, which RefreshScreen reads, so it has to come first.
    InitTimer(std::min(_remainingTime, static_cast<double>(kMaxSeconds)));
    RefreshScreen();
}

void BoostScreen::InitTimer(double _remainingTime) {
    // Two live countdowns would each take a second off per second, so the old one is stopped
    // first.
    if (m_countdownRunning) {
        StopRoutine(m_countdown);
        m_countdownRunning = false;
    }
    // Fractions of a second are dropped, so 31.9 becomes 31 and still starts, while 30.9 becomes
    // 30 and ends the boost.
    remainingTime = static_cast<int>(_remainingTime);
    if (remainingTime < kShortestBoost) {
        TimerOver();
        return;
    }
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->boostProdValue = 2;
        manager->OnUpdateOutput();
    }
    m_countdownRunning = true;
    m_countdown = StartRoutine(CheckTime());
}

engine::Routine BoostScreen::CheckTime() {
    if (textBase != nullptr) {
        textBase->SetActive(true);
    }
    // The test comes before the display, so the last text shown is two seconds; a boost of 31 s
    // ends after 30 waits.
    for (;;) {
        if (remainingTime <= 1) {
            // Cleared before TimerOver, so that a later InitTimer does not try to stop a routine
            // that has already finished.
            m_countdownRunning = false;
            TimerOver();
            co_return;
        }
        currSpan = std::chrono::seconds(remainingTime);
        FormatCountdown(remainingTime, currTimeText);
        if (gamePlayTimeRemainText != nullptr) {
            gamePlayTimeRemainText->SetText(currTimeText);
        }
        if (timeRemainText != nullptr) {
            timeRemainText->SetText(currTimeText);
        }
        co_await engine::Seconds{1.0};
        --remainingTime;
    }
}

void BoostScreen::TimerOver() {
    remainingTime = 0;
    if (gamePlayTimeRemainText != nullptr) {
        gamePlayTimeRemainText->SetText("");
    }
    if (textBase != nullptr) {
        textBase->SetActive(false);
    }
    if (timeRemainText != nullptr) {
        timeRemainText->SetText("0s");
    }
    if (GameplayManager* manager = GameplayManager::instance()) {
        // Also reached when InitTimer is given too short a time, so the old multiplier decides
        // whether an ending is logged.
        const bool wasBoosting = manager->boostProdValue != 1;
        manager->boostProdValue = 1;
        manager->OnUpdateOutput();
        if (wasBoosting) {
            engine::log::Info("2x boost over");
        }
    }
}

void BoostScreen::ButtonClick(engine::UiButton* _button) {
    if (_button == nullptr) {
        return;
    }
    ScreenBase::ButtonClick(_button);
    if (_button->name() == "Back") {
        ExitScreen();
        return;
    }
    if (_button == yesVideo) {
        WatchBoostVideo();
    }
}

void BoostScreen::OnMessage(std::string_view message) {
    if (message == "OnBoostClick" && !IsPopupPresent()) {
        GameplayManager::OnButtonClick();
        InitBoostScreen();
    }
}

void BoostScreen::UpdateInput() {
    if (BackKeyReleased()) {
        ExitScreen();
    }
}

void BoostScreen::ExitScreen() {
    StartDelayedExit();
}

void BoostScreen::LateUpdate() {
    if (outsideGo == nullptr) {
        return;
    }
    const GamePlayScreen* hud = GamePlayScreen::instance();
    const bool hudButtons =
        hud == nullptr || hud->mainButtonBase == nullptr || hud->mainButtonBase->activeSelf();
    // Out of the way of every popup (the HUD's factory list is drawn below it) and of the map.
    const bool shown = hudButtons && !GlobalClass::isZoomCam && !isContentShowing() && !IsPopupPresent();
    // Runs every frame, so the node is touched only when its visibility has to change.
    if (outsideGo->activeSelf() != shown) {
        outsideGo->SetActive(shown);
    }
}

void BoostScreen::Reflect(engine::FieldVisitor& v) {
    ScreenBase::Reflect(v);
    v.Ref("gamePlayTimeRemainText", gamePlayTimeRemainText);
    v.Ref("timeRemainText", timeRemainText);
    v.Ref("yesVideo", yesVideo);
    v.Ref("textBase", textBase);
    v.Ref("outsideGo", outsideGo);
}

}  // namespace game
