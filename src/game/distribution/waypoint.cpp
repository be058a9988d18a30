#include "game/distribution/waypoint.h"

#include "engine/scene/node.h"

namespace game {

void Waypoint::Awake() {
    thisTrans = &node();
}

void Waypoint::Start() {
    if (nextWaypoint != nullptr) {
        // LookAt leaves the rotation alone when both points coincide.
        node().LookAt(nextWaypoint->node().position());
    }
}

void Waypoint::Reflect(engine::FieldVisitor& v) {
    v.Field("isTruckArriveWP", isTruckArriveWP);
    v.Field("isVIPDeviateWP", isVIPDeviateWP);
    v.Ref("nextWaypoint", nextWaypoint);
    v.Field("groupId", groupId);
}

}  // namespace game
