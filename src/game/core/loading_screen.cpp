/*
 * Keeps the loading screen's showing flag; closing it, at once or by a delayed call, also resets
 * the factory speed.
 */
#include "game/core/loading_screen.h"

#include "game/core/gameplay_manager.h"

namespace game {

void LoadingScreen::Awake() {
    RegisterInstance(this);
}

void LoadingScreen::OnDestroy() {
    UnregisterInstance(this);
}

void LoadingScreen::InitScreen() {
    m_showing = true;
}

void LoadingScreen::DelayExitLoadingScreen() {
    Invoke("ExitScreen", kExitDelaySeconds, [this] { ExitScreen(); });
}

void LoadingScreen::ExitScreen() {
    disableScreenOnAwake = true;
    // The screen still closes when there is no gameplay manager.
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->ResetFactorySpeed();
    }
    m_showing = false;
}

}  // namespace game
