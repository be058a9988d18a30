// Developer tools link only the services layer, so the tuning records and the money type the
// simulator plays with are compiled into it here, from the game's own sources.
#include "game/core/big_integer.cpp"
#include "game/core/factory_smart_data.cpp"
#include "game/core/factory_upgrade_data.cpp"
#include "game/core/game_data.cpp"
#include "game/core/game_settings.cpp"
#include "game/core/tuning_json.cpp"
