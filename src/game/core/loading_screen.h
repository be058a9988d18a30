#pragma once

// The screen that covers the first seconds of play, while the data loads and the factories fill
// up at their rapid start rate. It is showing when the main scene starts and closes three seconds
// after the game is initialised.
#include "engine/scene/world.h"

namespace game {

class LoadingScreen : public engine::Component, public engine::Singleton<LoadingScreen> {
  public:
    // Seconds between the end of initialisation and the screen closing.
    static constexpr float kExitDelaySeconds = 3.f;

    // When set, closing the screen hides its content.
    bool disableScreenOnAwake = false;

    void Awake() override;
    void OnDestroy() override;

    // Shows the screen.
    void InitScreen();
    // Closes the screen three seconds from now.
    void DelayExitLoadingScreen();
    // Closes the screen and lets the factories drop to their normal speeds.
    void ExitScreen();

    bool isShowing() const { return m_showing; }

  private:
    bool m_showing = true;
};

}  // namespace game
