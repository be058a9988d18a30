/*
 * Keeps one set of service pointers per world, found through this thread's current state table.
 */
#include "game/world/game_services.h"

#include "engine/core/state_table.h"

namespace game {

GameServices& GameServices::Get() {
    return engine::StateTable::Current().Get<GameServices>();
}

void GameServices::Reset() {
    Get() = GameServices{};
}

}  // namespace game
