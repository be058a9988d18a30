#pragma once

// Holder of the camera that draws the user interface (the trucks' floating indicators are placed
// through it).
#include "engine/scene/component.h"
#include "engine/scene/world.h"

namespace engine {
class Camera;
}

namespace game {

struct GuiCameraOfWorld {
    engine::Camera* guiCam = nullptr;
};

class GuiController : public engine::Component, public engine::Singleton<GuiController> {
  public:
    // The camera on the controller's own object (of this thread's world).
    static constexpr auto guiCam = engine::FieldOf(&GuiCameraOfWorld::guiCam);

    static engine::Camera* GetGuiCam() { return guiCam; }

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace game
