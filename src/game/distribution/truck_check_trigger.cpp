/*
 * Keeps one occupancy flag current from the physics trigger callbacks: enter and stay set it, exit
 * clears it.
 */
#include "game/distribution/truck_check_trigger.h"

namespace game {

void TruckCheckTrigger::OnTriggerEnter(engine::Node& /*other*/) {
    isInTrigger = true;
}

void TruckCheckTrigger::OnTriggerStay(engine::Node& /*other*/) {
    isInTrigger = true;
}

void TruckCheckTrigger::OnTriggerExit(engine::Node& /*other*/) {
    isInTrigger = false;
}

}  // namespace game
