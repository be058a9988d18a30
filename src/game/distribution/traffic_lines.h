#pragma once

// One lane of the ambient traffic, placed in the scene. Cars appear at its child "StartPos",
// facing the way that child faces, drive straight on and disappear once their local z in the lane
// passes the local z of its child "EndPos". A lane opens when enough factories are open.
//
// Scene field: "minFactory" (the lane opens once this many factories are open; 1 by default).
#include "engine/scene/component.h"

namespace game {

class TrafficLines : public engine::Component {
  public:
    // Cars a lane makes room for ahead: more than a lane ever carries at once.
    static constexpr int kCarReserve = 24;

    int minFactory = 1;
    engine::Node* startPos = nullptr;
    engine::Node* endPos = nullptr;

    // Sends one car from the traffic pool down this lane.
    void SpawnTraffic();

    void Awake() override;
    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
