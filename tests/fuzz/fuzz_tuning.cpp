// The tuning records as a remote service or a packaged text gives them: the first byte picks the
// record, the rest is its JSON text. A record reads or is refused; it never throws past TryFromJson.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/rules/factory_smart_data.h"
#include "game/rules/factory_upgrade_data.h"
#include "game/rules/game_data.h"
#include "game/rules/game_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    switch (data[0] % 4) {
        case 0: {
            game::GameData record;
            (void)game::GameData::TryFromJson(text, record, error);
            break;
        }
        case 1: {
            game::GameSettings record;
            (void)game::GameSettings::TryFromJson(text, record, error);
            break;
        }
        case 2: {
            game::FactorySmartData record;
            (void)game::FactorySmartData::TryFromJson(text, record, error);
            break;
        }
        default: {
            game::FactoryUpgradeData record;
            (void)game::FactoryUpgradeData::TryFromJson(text, record, error);
            break;
        }
    }
    return 0;
}
