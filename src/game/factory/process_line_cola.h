#pragma once

// The soda process line: the two halves of the box maker closing and opening along z and the filling piston,
// at the factory's animation speed.
#include "engine/core/math.h"
#include "game/factory/process_line.h"

namespace game {

class ProcessLineCola : public ProcessLine {
  public:
    // The machine's phase, radians.
    float phase() const { return cosVal; }

    void Start() override;
    void Update() override;

  private:
    // The machine's moving parts and where they start, in their parents' space.
    engine::Node* boxPart = nullptr;   // "box_making_moving_part"
    engine::Node* boxPart1 = nullptr;  // "box_making_moving_part_1"
    engine::Node* piston = nullptr;    // "cola_machine_piston"
    engine::Vec3 boxPartPos{0.f};
    engine::Vec3 boxPart1Pos{0.f};
    engine::Vec3 pistonPos{0.f};
    float cosVal = 0.f;
};

}  // namespace game
