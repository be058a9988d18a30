#pragma once

// The candy process line: a mixer and a wheel turning, a piston pushing along z and the box maker's piston
// turning and bobbing, at the factory's animation speed.
#include "engine/core/math.h"
#include "game/factory/process_line.h"

namespace game {

class ProcessLineCandy : public ProcessLine {
  public:
    // The machine's phase, radians.
    float phase() const { return cosVal; }

    void Start() override;
    void Update() override;

  private:
    // The machine's moving parts and where they start, in their parents' space.
    engine::Node* mixer = nullptr;           // "mixer"
    engine::Node* wheel = nullptr;           // "wheel"
    engine::Node* piston = nullptr;          // "piston"
    engine::Node* boxMakerPiston = nullptr;  // "candy_box_maker_piston"
    engine::Vec3 mixerPos{0.f};
    engine::Vec3 wheelPos{0.f};
    engine::Vec3 pistonPos{0.f};
    engine::Vec3 boxMakerPistonPos{0.f};
    float cosVal = 0.f;
};

}  // namespace game
