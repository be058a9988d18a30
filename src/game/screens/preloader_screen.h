#pragma once

// The splash scene's logic: after a short wait it moves on to the main scene.
#include "engine/scene/world.h"

namespace game {

class PreloaderScreen : public engine::Component {
  public:
    // Seconds the splash shows before the main scene loads.
    static constexpr float kSplashSeconds = 2.5f;
    // Index of the main scene in the scene list.
    static constexpr int kMainSceneIndex = 1;

    void Awake() override;
    void Update() override;

    void loadMainGame() { isPreloaderTimeOut = true; }
    void InitScreen() {}

  private:
    bool isPreloaderTimeOut = false;
};

}  // namespace game
