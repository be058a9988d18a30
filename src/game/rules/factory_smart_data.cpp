/*
 * Builds one factory's formula-mode record by reading each key into a local copy that starts with
 * the header's defaults, so a throw part-way never hands a half-filled record to the caller.
 */
#include "game/rules/factory_smart_data.h"

#include <exception>
#include <limits>

#include "game/rules/tuning_json.h"

namespace game {

FactorySmartData FactorySmartData::FromJson(std::string_view text) {
    const TuningJson json(text, "FactorySmartData");
    FactorySmartData data;
    json.ReadRequiredMoney("UnlockCost", data.UnlockCost);
    // The ceiling lies well under the largest double, about 1.8e308, which leaves later
    // multiplication some headroom before it reaches infinity.
    json.Read("Product_StartVal", data.Product_StartVal, 0.0, 1e300);
    json.Read("Product_BaseCost", data.Product_BaseCost, 0, std::numeric_limits<int>::max());
    // The level cap limits the length of the table, while the two numbers after it bound each
    // price in it.
    json.Read("ProductUnit", data.ProductUnit, static_cast<std::size_t>(TuningJson::kMaxLevels), 0,
              std::numeric_limits<int>::max());
    json.Read("FactorySpeed_BaseCost", data.FactorySpeed_BaseCost, 0, std::numeric_limits<int>::max());
    json.Read("WorkerUnit", data.WorkerUnit, static_cast<std::size_t>(TuningJson::kMaxLevels), 0,
              std::numeric_limits<int>::max());
    json.Read("WorkerLoading_BaseCost", data.WorkerLoading_BaseCost, 0, std::numeric_limits<int>::max());
    json.Read("WorkerCapacity_BaseCost", data.WorkerCapacity_BaseCost, 0, std::numeric_limits<int>::max());
    json.Read("TruckCap_BaseCost", data.TruckCap_BaseCost, 0, std::numeric_limits<int>::max());
    json.Read("TruckCount_BaseCost", data.TruckCount_BaseCost, 0, std::numeric_limits<int>::max());
    json.Read("TruckLoad_BaseCost", data.TruckLoad_BaseCost, 0, std::numeric_limits<int>::max());
    return data;
}

bool FactorySmartData::TryFromJson(std::string_view text, FactorySmartData& out, std::string& error) {
    return TryRecordFromJson(text, out, error);
}

}  // namespace game
