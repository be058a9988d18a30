#pragma once

// The occupancy sensor on a truck route's entry stretch: a trigger volume (a BoxCollider with
// isTrigger on the same object) that tells the route whether anything stands where a new truck
// would enter. The route lets a truck in only while `isInTrigger` is false.
#include "engine/scene/component.h"

namespace game {

class TruckCheckTrigger : public engine::Component {
  public:
    // Set when a collider enters the volume and at every physics step one stays inside; cleared
    // when one leaves (the physics delivers a step's exits before its stays, so the flag stays set
    // while anything is still inside).
    bool isInTrigger = false;

    void OnTriggerEnter(engine::Node& other) override;
    void OnTriggerStay(engine::Node& other) override;
    void OnTriggerExit(engine::Node& other) override;
};

}  // namespace game
