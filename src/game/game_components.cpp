/*
 * Binds text names to component classes in the registry it is given, so the scene side can refer
 * to a component by name; a component added to the game needs its own entry here.
 */
#include "game/game_components.h"

#include "engine/scene/component_registry.h"
#include "game/core/gameplay_manager.h"
#include "game/core/loading_screen.h"
#include "game/core/local_data_manager.h"
#include "game/core/main_director.h"
#include "game/core/number_handler_component.h"
#include "game/core/preloader_screen.h"
#include "game/core/r_config_manager.h"

namespace game {

void RegisterGameComponents(engine::ComponentRegistry& registry) {
    registry.Add<RConfigManager>("RConfigManager");
    registry.Add<LocalDataManager>("LocalDataManager");
    registry.Add<PreloaderScreen>("PreloaderScreen");
    registry.Add<MainDirector>("MainDirector");
    registry.Add<GameplayManager>("GameplayManager");
    registry.Add<LoadingScreen>("LoadingScreen");
    // The registered name is shorter than the class name, so renaming one does not call for
    // renaming the other.
    registry.Add<NumberHandlerComponent>("NumberHandler");
}

}  // namespace game
