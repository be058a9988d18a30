#pragma once

// The mobile phone process line: two box stampers a little out of step, a slide along z and a press, at the
// factory's animation speed.
#include "engine/core/math.h"
#include "game/factory/process_line.h"

namespace game {

class ProcessLineMobile : public ProcessLine {
  public:
    // The machine's phase, radians.
    float phase() const { return cosVal; }

    void Start() override;
    void Update() override;

  private:
    // The machine's moving parts and where they start, in their parents' space.
    engine::Node* boxPart1 = nullptr;     // "box_making_moving_part_1"
    engine::Node* boxPart2 = nullptr;     // "box_making_moving_part_2"
    engine::Node* mobilePart1 = nullptr;  // "mobile_making_moving_part_1"
    engine::Node* mobilePart2 = nullptr;  // "mobile_making_moving_part_2"
    engine::Vec3 boxPart1Pos{0.f};
    engine::Vec3 boxPart2Pos{0.f};
    engine::Vec3 mobilePart1Pos{0.f};
    engine::Vec3 mobilePart2Pos{0.f};
    float cosVal = 0.f;
};

}  // namespace game
