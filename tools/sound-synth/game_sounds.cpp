/*
 * Builds the table that ties each clip name to the function that makes it, once, on the first
 * call; listing the sounds synthesizes nothing, since a caller must run an entry's make pointer.
 */
#include "game_sounds.h"

namespace soundsynth {

const std::vector<GameSound>& GameSounds() {
    static const std::vector<GameSound> kSounds{
        {"music/background", "background music, a 32 s loop", &MakeBackgroundMusic},
        {"sfx/button_click", "button click", &MakeButtonClick},
        {"sfx/money_transaction", "money earned from a loaded package", &MakeMoneyTransaction},
        {"sfx/factory_unlock", "a factory finished building", &MakeFactoryUnlock},
        {"sfx/thief_alarm", "a thief stealing", &MakeThiefAlarm},
        {"sfx/package_placed", "a package placed in a loading bay", &MakePackagePlaced},
    };
    return kSounds;
}

}  // namespace soundsynth
