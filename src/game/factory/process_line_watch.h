#pragma once

// The watch process line: the watch press and the box press moving up and down together, at the factory's
// animation speed.
#include "engine/core/math.h"
#include "game/factory/process_line.h"

namespace game {

class ProcessLineWatch : public ProcessLine {
  public:
    // The machine's phase, radians.
    float phase() const { return cosVal; }

    void Start() override;
    void Update() override;

  private:
    // The machine's moving parts and where they start, in their parents' space.
    engine::Node* watchPart = nullptr;  // "watch_making_machine_moving_part"
    engine::Node* boxPart = nullptr;    // "watch_box_making_machine_moving_part"
    engine::Vec3 watchPartPos{0.f};
    engine::Vec3 boxPartPos{0.f};
    float cosVal = 0.f;
};

}  // namespace game
