/*
 * Publishes the camera on its own node as the interface camera while the controller lives.
 */
#include "game/screens/gui_controller.h"

#include "engine/core/log.h"
#include "engine/render/camera.h"

namespace game {

void GuiController::Awake() {
    RegisterInstance(this);
    guiCam = node().GetComponent<engine::Camera>();
    if (guiCam == nullptr) {
        engine::log::Warn("GuiController on '{}' has no camera", node().name());
    }
}

void GuiController::OnDestroy() {
    // This test must precede UnregisterInstance; a controller that isn't the registered one leaves
    // the camera alone.
    if (instance() == this) {
        guiCam = nullptr;
    }
    UnregisterInstance(this);
}

}  // namespace game
