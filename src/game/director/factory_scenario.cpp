/*
 * Reads a stage from JSON text and writes it into a preference store under the save layer's keys.
 * Parse checks everything into a local scenario and hands it over only when the whole text is
 * good; WriteTo then sets a key for each value that was given, adds the first-time and tutorial
 * values a game under way needs, and saves once. The optionals carry the difference between "not
 * named" and "named as 0" from one step to the other. The table kArrayKeys ties both together: a
 * row's position is also the index into the scenario's arrays.
 */
#include "game/director/factory_scenario.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "game/director/local_data_manager.h"
#include "game/tutorial/tutorial_manager.h"
#include "services/prefs/preference_store.h"

namespace game {

namespace {

// The file's array names (the saved record's fields) and the save layer's keys, in one order.
struct ArrayKey {
    // Views only, so a row must point at text that lives as long as the program, as literals do.
    std::string_view file;
    std::string_view store;
};
// Parse finds a row by its file name and WriteTo uses the same position for the store key, so a
// row moves as a whole. A new array needs a row here and a higher kArrays.
constexpr std::array<ArrayKey, FactoryScenario::kArrays> kArrayKeys{{
    {"managerCount", LocalDataManager::kManagerCountKey},
    {"managerVideoCount", LocalDataManager::kManagerVideoCountKey},
    {"currProduct", LocalDataManager::kCurrentProductKey},
    {"currSubProduct", LocalDataManager::kCurrentSubProductKey},
    {"processLinesUnlocked", LocalDataManager::kProcessLinesUnlockedKey},
    {"processUnitSpeed", LocalDataManager::kProcessUnitSpeedKey},
    {"workerCount", LocalDataManager::kWorkerCountKey},
    {"workerSpeed", LocalDataManager::kWorkerSpeedKey},
    {"workerCapacity", LocalDataManager::kWorkerCapacityKey},
    {"trucksCount", LocalDataManager::kTruckCountKey},
    {"truckLoadSpeed", LocalDataManager::kTruckLoadSpeedKey},
    {"truckCapacity", LocalDataManager::kTruckCapacityKey},
}};

// One less than the entries of a level array: 7 entries give 6 factories. The error texts in Parse
// spell out 6 and 7 and must follow a change of kEntries.
constexpr int kFactories = static_cast<int>(PlayerData::kEntries) - 1;

// Takes JSON integers only: 3 passes, while 3.0, "3" and true do not. On failure `out` keeps its
// value.
bool WholeNumber(const nlohmann::json& v, int lowest, int& out) {
    if (!v.is_number_integer()) {
        return false;
    }
    const auto n = v.get<long long>();
    // Compared as long long before narrowing, so 3000000000 is refused and not wrapped. An
    // unsigned value too large for long long turns negative and fails the lower bound, which is 0
    // or 1 for the callers here.
    if (n < lowest || n > std::numeric_limits<int>::max()) {
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

}  // namespace

// Gives each array its file name, so a scenario is labelled even before anything is parsed.
FactoryScenario::FactoryScenario() {
    for (std::size_t i = 0; i < kArrays; ++i) {
        arrays[i].key = kArrayKeys[i].file;
    }
}

bool FactoryScenario::Parse(std::string_view text, FactoryScenario& out, std::string& error) {
    if (text.size() > kMaxFileBytes) {
        error = "longer than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    // With exceptions switched off, malformed text comes back as a discarded value, which the next
    // test turns into an ordinary error.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    if (j.empty()) {
        error = "names no level, credit or factory count";
        return false;
    }
    // Filled in place of `out`, so a bad key late in the file leaves the caller's scenario as it
    // was.
    FactoryScenario s;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        if (key == "factoryUnlocked") {
            int n = 0;
            if (!WholeNumber(v, 1, n) || n > kFactories) {
                error = "factoryUnlocked must be a whole number from 1 to 6";
                return false;
            }
            s.factoryUnlocked = n;
        } else if (key == "credit") {
            BigInteger credit;
            // The order matters: get<std::string> throws on a value that is not a string. A bare
            // number such as 1500 is therefore refused; it has to be "1500".
            if (!v.is_string() || !BigInteger::TryParseOutside(v.get<std::string>(), credit) ||
                credit.IsNegative()) {
                error = "credit must be a decimal text of 0 or more, such as \"1500\", of at most " +
                        std::to_string(BigInteger::kMaxOutsideTextBytes) + " characters";
                return false;
            }
            s.credit = credit;
        } else if (key == "tutorialState") {
            int n = 0;
            if (!WholeNumber(v, 0, n)) {
                error = "tutorialState must be a whole number, 0 or more";
                return false;
            }
            s.tutorialState = n;
        } else if (key == "angryCustTut") {
            int n = 0;
            if (!WholeNumber(v, 0, n) || n > 1) {
                error = "angryCustTut must be 0 or 1";
                return false;
            }
            s.angryCustTut = n;
        } else {
            std::size_t a = 0;
            // Ends at the matching row, or at kArrays when no row has this name.
            while (a < kArrays && kArrayKeys[a].file != key) {
                ++a;
            }
            if (a == kArrays) {
                error = "unknown key \"" + key + "\"";
                return false;
            }
            // An empty list must be stopped here, because v.size() - 1 below would wrap around.
            if (!v.is_array() || v.empty() || v.size() > PlayerData::kEntries) {
                error = key + " must be a list of 1 to 7 levels";
                return false;
            }
            PlayerData::Levels levels{};
            for (std::size_t i = 0; i < PlayerData::kEntries; ++i) {
                // Past the end the last entry is repeated: [2,5] has last index 1, so i = 0 reads
                // 2 and i = 1 to 6 read 5.
                const nlohmann::json& e = v[std::min(i, v.size() - 1)];
                if (!WholeNumber(e, 0, levels[i])) {
                    error = key + " holds something that is not a whole number, 0 or more";
                    return false;
                }
            }
            s.arrays[a].levels = levels;
        }
    }
    out = s;
    return true;
}

// Tests whether a value was given, not what it is: a credit of "0" still makes this a game under
// way.
bool FactoryScenario::NamesGameState() const {
    if (factoryUnlocked || credit) {
        return true;
    }
    for (const Array& a : arrays) {
        if (a.levels) {
            return true;
        }
    }
    return false;
}

// Sets only what the scenario names or implies; for other keys no call is made, so whatever the
// store already holds for them stays.
bool FactoryScenario::WriteTo(services::PreferenceStore& store) const {
    const bool underWay = NamesGameState();
    // A stage with tutorial keys alone skips this and leaves the first-time key untouched.
    if (underWay) {
        store.SetInt(LocalDataManager::kFirstTimeKey, 0);
    }
    // A game under way that says nothing of its tutorial has finished it.
    const bool tutorialDone = underWay && !tutorialState && !angryCustTut;
    // {"credit":"1500"} gets both values. Adding "angryCustTut": 0 turns both defaults off, so the
    // tutorial state key is then not written at all.
    if (tutorialDone) {
        store.SetInt(LocalDataManager::kTutorialStateKey, TutorialManager::kDoneState);
        store.SetInt(TutorialManager::kAngryCustTutKey, 1);
    }
    if (angryCustTut) {
        store.SetInt(TutorialManager::kAngryCustTutKey, *angryCustTut);
    }
    if (factoryUnlocked) {
        store.SetInt(LocalDataManager::kFactoryUnlockedKey, *factoryUnlocked);
    }
    if (credit) {
        store.SetString(LocalDataManager::kPlayerCreditKey, credit->ToString());
    }
    if (tutorialState) {
        store.SetInt(LocalDataManager::kTutorialStateKey, *tutorialState);
    }
    for (std::size_t a = 0; a < kArrays; ++a) {
        if (arrays[a].levels) {
            // Parse has already padded the levels, so a short list in the file is stored at full
            // length.
            store.SetString(kArrayKeys[a].store, LocalDataManager::JoinLevels(*arrays[a].levels));
        }
    }
    return store.Save();
}

}  // namespace game
