#pragma once

// The cheese process line: the box maker's wheel, a mixer and a wheel turning, and a press moving up and
// down, at the factory's animation speed.
#include "engine/core/math.h"
#include "game/factory/process_line.h"

namespace game {

class ProcessLineCheese : public ProcessLine {
  public:
    // The machine's phase, radians.
    float phase() const { return cosVal; }

    void Start() override;
    void Update() override;

  private:
    // The machine's moving parts and where they start, in their parents' space.
    engine::Node* boxMakerWheel = nullptr;  // "box_maker_machine_wheel"
    engine::Node* mixer = nullptr;          // "mixer"
    engine::Node* wheel = nullptr;          // "wheel"
    engine::Node* movingPart = nullptr;     // "moving_machine_part"
    engine::Vec3 boxMakerWheelPos{0.f};
    engine::Vec3 mixerPos{0.f};
    engine::Vec3 wheelPos{0.f};
    engine::Vec3 movingPartPos{0.f};
    float cosVal = 0.f;
};

}  // namespace game
