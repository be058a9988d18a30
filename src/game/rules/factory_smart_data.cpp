#include "game/rules/factory_smart_data.h"

#include <exception>

#include "game/rules/tuning_json.h"

namespace game {

FactorySmartData FactorySmartData::FromJson(std::string_view text) {
    const TuningJson json(text, "FactorySmartData");
    FactorySmartData data;
    json.ReadMoney("UnlockCost", data.UnlockCost);
    json.Read("Product_StartVal", data.Product_StartVal);
    json.Read("Product_BaseCost", data.Product_BaseCost);
    json.Read("ProductUnit", data.ProductUnit);
    json.Read("FactorySpeed_BaseCost", data.FactorySpeed_BaseCost);
    json.Read("WorkerUnit", data.WorkerUnit);
    json.Read("WorkerLoading_BaseCost", data.WorkerLoading_BaseCost);
    json.Read("WorkerCapacity_BaseCost", data.WorkerCapacity_BaseCost);
    json.Read("TruckCap_BaseCost", data.TruckCap_BaseCost);
    json.Read("TruckCount_BaseCost", data.TruckCount_BaseCost);
    json.Read("TruckLoad_BaseCost", data.TruckLoad_BaseCost);
    return data;
}

bool FactorySmartData::TryFromJson(std::string_view text, FactorySmartData& out, std::string& error) {
    return TryRecordFromJson(text, out, error);
}

}  // namespace game
