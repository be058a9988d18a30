#pragma once

// The 2x production boost, earned with rewarded videos: each video adds just under an hour
// (3,599 s) up to six hours (21,600 s) of remaining time; while time remains the game manager's
// production multiplier is 2 (the credit per minute and every package a truck pays double). The
// popup shows the countdown, a bar of the hours stored and the video button; the same countdown
// shows outside the popup, under the HUD's boost button, while a boost runs. The countdown runs
// whether the popup is open or not, one step per second of game time.
//
// A boost outlives a restart: the save layer keeps the seconds and the moment they were granted,
// and start-up resumes the boost with the real time since then taken off (RestoreBoost).
//
// Scene fields, besides the screen's: "gamePlayTimeRemainText", "timeRemainText", "yesVideo",
// "textBase" (the outside countdown's container, kept outside the content root), "outsideGo". The bar is the
// image on the first child of the "FillBg" object beside "yesVideo". The HUD's boost button sends
// "OnBoostClick".
#include <array>
#include <chrono>
#include <string>

#include "engine/scene/routine.h"
#include "engine/scene/world.h"
#include "game/screens/ad_reward_targets.h"
#include "game/screens/screen_base.h"

namespace engine {
class Node;
class UiButton;
class UiImage;
class UiText;
}  // namespace engine

namespace game {

class BoostScreen : public ScreenBase, public BoostAdTarget, public engine::Singleton<BoostScreen> {
  public:
    // Seconds one video adds, the ceiling of the remaining time, and the shortest boost started.
    static constexpr int kVideoSeconds = 3599;
    static constexpr int kMaxSeconds = 21600;
    static constexpr int kShortestBoost = 31;

    engine::UiText* gamePlayTimeRemainText = nullptr;
    engine::UiText* timeRemainText = nullptr;
    int remainingTime = 0;
    engine::UiButton* yesVideo = nullptr;
    engine::Node* textBase = nullptr;
    engine::UiImage* fillVideo = nullptr;
    // The HUD's boost button and the outside countdown; shown with the HUD's main buttons (so
    // not in the map view) and out of sight while the popup is open.
    engine::Node* outsideGo = nullptr;
    std::string currTimeText;
    std::chrono::seconds currSpan{0};
    std::chrono::seconds currRemainingTime{0};

    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;
    void OnMessage(std::string_view message) override;
    // Keeps the outside button with the HUD's main buttons.
    void LateUpdate() override;

    void InitBoostScreen();
    void RefreshScreen();
    virtual void WatchBoostVideo();
    void OnWatchBoostVideoComplete() override;
    void InitTimer(double _remainingTime);
    void TimerOver();
    engine::Routine CheckTime();
    // Start-up: resumes a boost saved before the restart with `_remainingTime` seconds left.
    void RestoreBoost(double _remainingTime);

    // "0H:59M:59S" for 3,599 seconds, written into `out`.
    static void FormatCountdown(int seconds, std::string& out);

    using ScreenBase::InitScreen;
    void InitScreen() override;
    void ButtonClick(engine::UiButton* _button) override;
    void UpdateInput() override;
    void ExitScreen() override;

  private:
    engine::RoutineHandle m_countdown;
    bool m_countdownRunning = false;
};

}  // namespace game
