#pragma once

// One point of a truck route, placed in the scene. Points chain through `nextWaypoint` from the
// route's entry to its end; the VIP branch is a chain of its own that joins the main one again.
#include "engine/scene/component.h"

namespace game {

class Waypoint : public engine::Component {
  public:
    // Tutorial marker: a truck reaching it while the tutorial shows truck arrival slows down.
    bool isTruckArriveWP = false;
    // A VIP truck that is about to drive to this point turns off into the route's VIP branch.
    bool isVIPDeviateWP = false;
    // The next point; null at the end of the route.
    Waypoint* nextWaypoint = nullptr;
    // Grouping tag of the scene; no route or truck logic reads it.
    int groupId = 0;
    // The point's own transform, cached at creation.
    engine::Node* thisTrans = nullptr;

    engine::Vec3 position() const { return node().position(); }

    void Awake() override;
    // Turns to face the next point.
    void Start() override;
    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
