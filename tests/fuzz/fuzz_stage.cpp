// The stage file (--scenario): parsed, and when it reads, written into a store as the save layer
// keeps a game.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/director/factory_scenario.h"
#include "services/prefs/memory_preference_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    game::FactoryScenario scenario;
    std::string error;
    if (!game::FactoryScenario::Parse(text, scenario, error)) {
        if (error.empty()) {
            std::abort();  // a refusal always says why
        }
        return 0;
    }
    services::MemoryPreferenceStore store;
    if (!scenario.WriteTo(store)) {
        std::abort();
    }
    return 0;
}
