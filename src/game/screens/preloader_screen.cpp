#include "game/screens/preloader_screen.h"

namespace game {

void PreloaderScreen::Awake() {
    Invoke("loadMainGame", kSplashSeconds, [this] { loadMainGame(); });
}

void PreloaderScreen::Update() {
    if (isPreloaderTimeOut) {
        // The load happens at the end of the frame; asking again next frame changes nothing.
        world().LoadScene(kMainSceneIndex);
    }
}

}  // namespace game
