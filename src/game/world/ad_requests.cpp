/*
 * Returns the registered ads manager, or searches the current world for one and keeps what it
 * finds.
 */
#include "game/world/ad_requests.h"

#include "engine/scene/world.h"

namespace game {

AdRequests* AdRequests::instance() {
    if (s_instance == nullptr) {
        if (engine::World* world = engine::World::Current()) {
            s_instance = world->FindComponent<AdRequests>(true);
        }
    }
    return s_instance;
}

}  // namespace game
