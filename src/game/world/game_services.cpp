#include "game/world/game_services.h"

namespace game {

GameServices& GameServices::Get() {
    static GameServices services;
    return services;
}

void GameServices::Reset() {
    Get() = GameServices{};
}

}  // namespace game
