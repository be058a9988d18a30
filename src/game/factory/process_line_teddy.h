#pragma once

// The teddy bear process line: the box maker's slide, the stuffing press and three pistons in a ripple, at
// the factory's animation speed.
#include "engine/core/math.h"
#include "game/factory/process_line.h"

namespace game {

class ProcessLineTeddy : public ProcessLine {
  public:
    // The machine's phase, radians.
    float phase() const { return cosVal; }

    void Start() override;
    void Update() override;

  private:
    // The machine's moving parts and where they start, in their parents' space.
    engine::Node* boxPart = nullptr;    // "box_maker_machine_moving_part"
    engine::Node* teddyPart = nullptr;  // "teddy_making_machine_moving_part"
    engine::Node* piston = nullptr;     // "teddy_making_machine_piston"
    engine::Node* piston1 = nullptr;    // "teddy_making_machine_piston (1)"
    engine::Node* piston2 = nullptr;    // "teddy_making_machine_piston (2)"
    engine::Vec3 boxPartPos{0.f};
    engine::Vec3 teddyPartPos{0.f};
    engine::Vec3 pistonPos{0.f};
    engine::Vec3 piston1Pos{0.f};
    engine::Vec3 piston2Pos{0.f};
    float cosVal = 0.f;
};

}  // namespace game
