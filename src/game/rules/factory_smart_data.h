#pragma once

// Formula-mode economy of one factory: its price, the value of its product and the base prices
// from which every upgrade price grows. One record per factory, read from JSON.
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct FactorySmartData {
    // Price of building this factory, plain decimal money text; empty when the JSON has none.
    std::string UnlockCost;
    double Product_StartVal = 0.0;
    int Product_BaseCost = 0;
    // Price of the next process line, indexed by the number of lines already open; empty when the
    // JSON has none (every index is then past the end: nothing to buy).
    std::vector<int> ProductUnit;
    int FactorySpeed_BaseCost = 0;
    // Price of the next worker, indexed by the current worker count; empty when the JSON has none.
    std::vector<int> WorkerUnit;
    int WorkerLoading_BaseCost = 0;
    int WorkerCapacity_BaseCost = 0;
    int TruckCap_BaseCost = 0;
    int TruckCount_BaseCost = 0;
    int TruckLoad_BaseCost = 0;

    // Reads the record from its JSON text: missing keys keep the defaults above, unknown keys are
    // ignored. Throws std::invalid_argument naming the key when the text is not a JSON object, a
    // value has the wrong type, or the money text is malformed.
    static FactorySmartData FromJson(std::string_view text);
    // The same without throwing: on failure `out` is left unchanged and `error` says why.
    static bool TryFromJson(std::string_view text, FactorySmartData& out, std::string& error);
};

}  // namespace game
