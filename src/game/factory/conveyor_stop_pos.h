#pragma once

// A place beside a conveyor where one worker stands and waits for packages. A worker claims it
// (isOccupied) on its way to the belt and frees it when it leaves with its load.
//
// Scene field: "posTrans", the object marking where the worker stands (this object by default).
#include "engine/scene/component.h"

namespace game {

class ConveyorStopPos : public engine::Component {
  public:
    bool isOccupied = false;
    engine::Node* posTrans = nullptr;

    // Where the worker stands, in world space.
    engine::Vec3 StandPosition() const;

    void Awake() override;
    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
