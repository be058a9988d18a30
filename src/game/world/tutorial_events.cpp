/*
 * Falls back to searching the current world when no tutorial has registered, and keeps what it
 * finds.
 */
#include "game/world/tutorial_events.h"

#include "engine/scene/world.h"

namespace game {

TutorialEvents* TutorialEvents::instance() {
    if (s_instance == nullptr) {
        if (engine::World* world = engine::World::Current()) {
            s_instance = world->FindComponent<TutorialEvents>(true);
        }
    }
    return s_instance;
}

}  // namespace game
