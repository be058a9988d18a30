#include "game/rules/factory_upgrade_data.h"

#include <exception>

#include "game/rules/tuning_json.h"

namespace game {

FactoryUpgradeData FactoryUpgradeData::FromJson(std::string_view text) {
    const TuningJson json(text, "FactoryUpgradeData");
    FactoryUpgradeData data;
    json.Read("FactoryNo", data.FactoryNo);
    json.ReadMoney("UnlockCost", data.UnlockCost);
    json.Read("BaseCost", data.BaseCost);
    json.Read("ProdCostMult", data.ProdCostMult);
    json.ReadMoneyArray("ProdUpgrade", data.ProdUpgrade);
    json.ReadMoneyArray("UnitUnlock", data.UnitUnlock);
    json.ReadMoneyArray("UnitUpgrade", data.UnitUpgrade);
    json.ReadMoneyArray("WorkerCount", data.WorkerCount);
    json.ReadMoneyArray("WorkerSpeed", data.WorkerSpeed);
    json.ReadMoneyArray("WorkerCapacity", data.WorkerCapacity);
    json.ReadMoneyArray("TruckCount", data.TruckCount);
    json.ReadMoneyArray("TruckLoading", data.TruckLoading);
    json.ReadMoneyArray("TruckCapacity", data.TruckCapacity);
    return data;
}

bool FactoryUpgradeData::TryFromJson(std::string_view text, FactoryUpgradeData& out, std::string& error) {
    return TryRecordFromJson(text, out, error);
}

}  // namespace game
