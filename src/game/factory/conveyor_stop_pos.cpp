/*
 * Gives a worker's standing place beside a belt: the scene's marker, or the object itself when
 * none is set.
 */
#include "game/factory/conveyor_stop_pos.h"

namespace game {

void ConveyorStopPos::Awake() {
    if (posTrans == nullptr) {
        posTrans = &node();
    }
}

engine::Vec3 ConveyorStopPos::StandPosition() const {
    return posTrans != nullptr ? posTrans->position() : node().position();
}

void ConveyorStopPos::Reflect(engine::FieldVisitor& v) {
    v.Ref("posTrans", posTrans);
}

}  // namespace game
