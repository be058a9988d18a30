#pragma once

// Table-mode economy of one factory: its price, the package value and a price table per upgrade
// kind. Every table is indexed by the current level of its kind; an index past the end means the
// kind has nothing more to sell. One record per factory, read from JSON.
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct FactoryUpgradeData {
    // The record has no defaults of its own: numbers start at 0, texts and tables empty.
    int FactoryNo = 0;
    // Price of building this factory, plain decimal money text.
    std::string UnlockCost;
    // Base package value of the factory.
    int BaseCost = 0;
    // Package-value multiplier per product level.
    std::vector<int> ProdCostMult;
    // Price tables, plain decimal money texts.
    std::vector<std::string> ProdUpgrade;
    std::vector<std::string> UnitUnlock;
    std::vector<std::string> UnitUpgrade;
    std::vector<std::string> WorkerCount;
    std::vector<std::string> WorkerSpeed;
    std::vector<std::string> WorkerCapacity;
    std::vector<std::string> TruckCount;
    std::vector<std::string> TruckLoading;
    std::vector<std::string> TruckCapacity;

    // Reads the record from its JSON text: missing keys keep the defaults above, unknown keys are
    // ignored. Throws std::invalid_argument naming the key (and the index for a table entry) when
    // the text is not a JSON object, a value has the wrong type, or a money text is malformed.
    static FactoryUpgradeData FromJson(std::string_view text);
    // The same without throwing: on failure `out` is left unchanged and `error` says why.
    static bool TryFromJson(std::string_view text, FactoryUpgradeData& out, std::string& error);
};

}  // namespace game
