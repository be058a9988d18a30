#pragma once

// Makes a control breathe: its width and height swing in opposite phase about 1.1, one cycle about
// every 63 frames (the video buttons carry it).
#include "engine/scene/component.h"

namespace game {

class RVButtonAnim : public engine::Component {
  public:
    float cosVal = 0.f;
    engine::Node* thisTrans = nullptr;  // scene-set; the object itself when not set

    void Awake() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
