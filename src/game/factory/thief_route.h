#pragma once

// One way a thief comes to a loading bay and leaves it. Point 0 is where the thief comes into
// play, point 1 where it first walks to, and the last point where it disappears after the theft;
// points in between only hold the thief a moment longer at each target. At least two points.
//
// Scene field: "route" (the points, in walking order, as objects placed in the scene).
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace game {

class ThiefRoute : public engine::Component {
  public:
    std::vector<engine::Node*> route;

    // Number of points and point `i` in world space (i in 0 .. PointCount() - 1).
    int PointCount() const { return static_cast<int>(route.size()); }
    engine::Vec3 Point(int i) const;

    void Awake() override;
    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
