#pragma once

// A stage of the game written as a small JSON file, so a run can start from it instead of a new
// game: the factories' saved levels, the credit and how many factories are open. It is put into
// the preference store as the save layer keeps a game, before the save layer reads it.
//
// The file: {"factoryUnlocked": 1..6, "credit": "decimal text", and any of the level arrays
// "managerCount", "managerVideoCount", "currProduct", "currSubProduct", "processLinesUnlocked",
// "processUnitSpeed", "workerCount", "workerSpeed", "workerCapacity", "trucksCount",
// "truckLoadSpeed", "truckCapacity" (1 to 7 whole numbers, 0 or more, by factory index; a shorter
// array repeats its last entry), "tutorialState" (a whole number) and "angryCustTut" (0 or 1: the
// last lesson of the tutorial was given)}. Every key is optional but the file must name at least
// one; unknown keys are an error, so a misspelt level is not ignored.
//
// A stage that names levels, credit or the factory count is a game already under way: when it
// leaves both tutorial keys out its tutorial is over (state 16, "AngryCustTut" 1). A stage that
// names only tutorial keys starts a new game at that point of the tutorial.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "game/rules/big_integer.h"
#include "game/rules/player_data.h"

namespace services {
class PreferenceStore;
}

namespace game {

class FactoryScenario {
  public:
    // The levels as read; arrays the file leaves out stay unset.
    std::optional<int> factoryUnlocked;
    std::optional<BigInteger> credit;
    std::optional<int> tutorialState;
    std::optional<int> angryCustTut;
    struct Array {
        std::string_view key;
        std::optional<PlayerData::Levels> levels;
    };
    static constexpr std::size_t kArrays = 12;
    std::array<Array, kArrays> arrays{};

    // Longest stage file read, far above any real one.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;

    FactoryScenario();

    // Reads the JSON text; false with the reason in `error`, naming the key (the scenario is then
    // unchanged). A text longer than kMaxFileBytes or a credit longer than
    // BigInteger::kMaxOutsideTextBytes is refused too.
    static bool Parse(std::string_view text, FactoryScenario& out, std::string& error);
    // Writes the scenario into the store under the save layer's keys, as a game that exists (a
    // new one when it names only tutorial keys), and saves the store. False when the store could
    // not save.
    bool WriteTo(services::PreferenceStore& store) const;

  private:
    // The stage names levels, the credit or the factory count.
    bool NamesGameState() const;
};

}  // namespace game
