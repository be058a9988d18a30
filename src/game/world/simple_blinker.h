#pragma once

// Blinks the renderers below it: while active they flip between shown and hidden every
// blinkInterval + 1 frames. Switched off, they are shown at once; switched on again, the blink goes
// on from where it was.
#include <vector>

#include "engine/scene/component.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class SimpleBlinker : public engine::Component {
  public:
    bool isActive = false;
    int blinkInterval = 3;
    int blinkFlipTimer = 0;
    bool isInvisible = false;
    std::vector<engine::MeshRenderer*> thisRenderers;

    void Start() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;

    void EnableBlinker();
    void DisableBlinker();

  private:
    void ShowRenderers(bool shown);
};

}  // namespace game
