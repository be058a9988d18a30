#include "game/game_components.h"

#include "engine/scene/component_registry.h"
#include "game/core/local_data_manager.h"
#include "game/core/r_config_manager.h"

namespace game {

void RegisterGameComponents(engine::ComponentRegistry& registry) {
    registry.Add<RConfigManager>("RConfigManager");
    registry.Add<LocalDataManager>("LocalDataManager");
}

}  // namespace game
