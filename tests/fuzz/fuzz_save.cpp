// The save as the store hands it back: the input is split at line feeds into the values of the
// save's text keys (credit, the level arrays, the moments), and the first bytes give its integer
// keys; the save layer then loads it and measures the time away, as at start-up.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/scene/world.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/prefs/memory_preference_store.h"

namespace {

using LDM = game::LocalDataManager;

constexpr std::string_view kTextKeys[] = {
    LDM::kPlayerCreditKey,      LDM::kManagerCountKey,   LDM::kManagerVideoCountKey,
    LDM::kCurrentSubProductKey, LDM::kCurrentProductKey, LDM::kProcessLinesUnlockedKey,
    LDM::kProcessUnitSpeedKey,  LDM::kWorkerCountKey,    LDM::kWorkerSpeedKey,
    LDM::kWorkerCapacityKey,    LDM::kTruckCountKey,     LDM::kTruckLoadSpeedKey,
    LDM::kTruckCapacityKey,     LDM::kPauseTimeKey,      LDM::kLastSaveDateKey,
};
constexpr std::string_view kIntKeys[] = {LDM::kFactoryUnlockedKey, LDM::kConsecutiveDaysKey,
                                         LDM::kTutorialStateKey, LDM::kMusicVolKey};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    services::PrefMap saved;
    saved.emplace(std::string(LDM::kFirstTimeKey), services::PrefValue(int32_t{0}));
    std::size_t used = 0;
    for (std::string_view key : kIntKeys) {
        if (size - used < sizeof(int32_t)) {
            break;
        }
        int32_t value = 0;
        std::memcpy(&value, data + used, sizeof value);
        used += sizeof value;
        saved.insert_or_assign(std::string(key), services::PrefValue(value));
    }
    std::string_view rest(reinterpret_cast<const char*>(data) + used, size - used);
    for (std::string_view key : kTextKeys) {
        if (rest.empty()) {
            break;
        }
        const std::size_t end = rest.find('\n');
        saved.insert_or_assign(std::string(key), services::PrefValue(std::string(rest.substr(0, end))));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }

    engine::World world(1);
    world.MakeCurrent();  // the services and flags below are this world's own
    services::MemoryPreferenceStore store(std::move(saved));
    game::GameServices::Get().prefs = &store;
    world.CreateNode("GameplayManager")->AddComponent<game::GameplayManager>();
    auto* save = world.CreateNode("LocalDataManager")->AddComponent<game::LocalDataManager>();
    const auto now = std::chrono::sys_days(std::chrono::year(2030) / 3 / 14) + std::chrono::hours(9);
    save->SetClock([now] { return now; });
    save->OnApplicationPause(false);
    save->Load();
    save->SaveUpgrades();
    return 0;
}
