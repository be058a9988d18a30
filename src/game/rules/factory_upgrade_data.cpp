/*
 * Builds one factory's table-mode record from JSON, reading prices as decimal text and multipliers
 * as plain integers, and returns it only once every key has been read.
 */
#include "game/rules/factory_upgrade_data.h"

#include <exception>
#include <limits>

#include "game/rules/tuning_json.h"

namespace game {

FactoryUpgradeData FactoryUpgradeData::FromJson(std::string_view text) {
    const TuningJson json(text, "FactoryUpgradeData");
    // One length cap is shared by all ten tables below, because each is indexed by a level.
    constexpr auto kTable = static_cast<std::size_t>(TuningJson::kMaxLevels);
    FactoryUpgradeData data;
    json.Read("FactoryNo", data.FactoryNo);
    json.ReadRequiredMoney("UnlockCost", data.UnlockCost);
    json.Read("BaseCost", data.BaseCost, 0, std::numeric_limits<int>::max());
    json.Read("ProdCostMult", data.ProdCostMult, kTable, 0, std::numeric_limits<int>::max());
    // Money tables take a length cap but no numeric range: the entries stay text, so a price may
    // be larger than an int can hold.
    json.ReadMoneyArray("ProdUpgrade", data.ProdUpgrade, kTable);
    json.ReadMoneyArray("UnitUnlock", data.UnitUnlock, kTable);
    json.ReadMoneyArray("UnitUpgrade", data.UnitUpgrade, kTable);
    json.ReadMoneyArray("WorkerCount", data.WorkerCount, kTable);
    json.ReadMoneyArray("WorkerSpeed", data.WorkerSpeed, kTable);
    json.ReadMoneyArray("WorkerCapacity", data.WorkerCapacity, kTable);
    json.ReadMoneyArray("TruckCount", data.TruckCount, kTable);
    json.ReadMoneyArray("TruckLoading", data.TruckLoading, kTable);
    json.ReadMoneyArray("TruckCapacity", data.TruckCapacity, kTable);
    return data;
}

bool FactoryUpgradeData::TryFromJson(std::string_view text, FactoryUpgradeData& out, std::string& error) {
    return TryRecordFromJson(text, out, error);
}

}  // namespace game
