#include "game/factory/thief_route.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace game {

void ThiefRoute::Reflect(engine::FieldVisitor& v) {
    v.Ref("route", route);
}

void ThiefRoute::Awake() {
    // A point the scene names but does not have cannot be walked to: the route goes without it.
    const auto missing = std::remove(route.begin(), route.end(), nullptr);
    if (missing != route.end()) {
        engine::log::Warn("thief route {}: {} of its points are missing", node().PathName(),
                          std::distance(missing, route.end()));
        route.erase(missing, route.end());
    }
    if (route.size() < 2) {
        engine::log::Warn("thief route {} has {} points; a thief needs at least two", node().PathName(),
                          route.size());
    }
}

engine::Vec3 ThiefRoute::Point(int i) const {
    return route[static_cast<std::size_t>(i)]->position();
}

}  // namespace game
