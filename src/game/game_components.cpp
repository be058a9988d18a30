#include "game/game_components.h"

#include "engine/scene/component_registry.h"

namespace game {

void RegisterGameComponents(engine::ComponentRegistry& registry) {
    (void)registry;
}

}  // namespace game
