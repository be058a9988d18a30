#pragma once

// The screen that covers the first seconds of play: the game's name and a progress bar while the
// tuning data is fetched and the save loads, then, once the game is initialised, the bar fills up
// over the three seconds the factories spend at their rapid start rate, and the screen closes.
// It is showing when the main scene starts (its disableScreenOnAwake is off) and closes three
// seconds after the game is initialised.
//
// Scene fields, besides the screen's: "progressFill" (a UiImage whose fill amount shows the
// progress) and "progressText" (a UiText showing "Loading" with dots that come and go).
#include "engine/scene/world.h"
#include "game/screens/screen_base.h"

namespace engine {
class UiImage;
class UiText;
}  // namespace engine

namespace game {

class LoadingScreen : public ScreenBase, public engine::Singleton<LoadingScreen> {
  public:
    // Seconds between the end of initialisation and the screen closing.
    static constexpr float kExitDelaySeconds = 3.f;
    // While the data is out the bar creeps towards this share, slower and slower (the wait has no
    // known length): share = kWaitingShare * (1 - e^(-t / kWaitingTimeConstant)).
    static constexpr float kWaitingShare = 0.9f;
    static constexpr float kWaitingTimeConstant = 4.f;
    // Seconds per step of the "Loading" dots.
    static constexpr float kDotSeconds = 0.4f;

    engine::UiImage* progressFill = nullptr;
    engine::UiText* progressText = nullptr;

    LoadingScreen();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void LateUpdate() override;
    void Reflect(engine::FieldVisitor& v) override;

    using ScreenBase::InitScreen;
    // Shows the screen and arms it at once.
    void InitScreen() override;
    // Closes the screen three seconds from now.
    void DelayExitLoadingScreen();
    // Closes the screen (hiding its content) and lets the factories drop to their normal speeds.
    void ExitScreen() override;

    bool isShowing() const { return m_showing; }
    // The share the progress bar shows, 0 to 1.
    float progress() const { return m_progress; }

  private:
    void ShowProgress();

    bool m_showing = true;
    float m_progress = 0.f;
    // Real seconds the screen has been showing, and when the close was scheduled (negative: not yet).
    double m_shownFor = 0.0;
    double m_closeStartedAt = -1.0;
    float m_progressAtClose = 0.f;
    int m_dots = -1;
};

}  // namespace game
