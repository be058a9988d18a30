#include "game/rules/game_data.h"

#include <exception>

#include "game/rules/tuning_json.h"

namespace game {

GameData GameData::FromJson(std::string_view text) {
    const TuningJson json(text, "GameData");
    GameData data;
    json.Read("UseSmartData", data.UseSmartData);
    json.ReadMoney("StartPlayerCredit", data.StartPlayerCredit);
    json.Read("ProductUnit_StartVal", data.ProductUnit_StartVal);
    json.Read("WorkerCount_StartVal", data.WorkerCount_StartVal);
    json.Read("WorkerSpeed_CostImpact", data.WorkerSpeed_CostImpact);
    json.Read("WorkerSpeed_FeatureImpact", data.WorkerSpeed_FeatureImpact);
    json.Read("WorkerSpeed_Count", data.WorkerSpeed_Count);
    json.Read("WorkerSpeed_StartVal", data.WorkerSpeed_StartVal);
    json.Read("FactorySpeed_CostImpact", data.FactorySpeed_CostImpact);
    json.Read("FactorySpeed_FeatureImpact", data.FactorySpeed_FeatureImpact);
    json.Read("FactorySpeed_Count", data.FactorySpeed_Count);
    json.Read("FactorySpeed_StartVal", data.FactorySpeed_StartVal);
    json.Read("Product_CostImpact", data.Product_CostImpact);
    json.Read("Product_FeatureImpact", data.Product_FeatureImpact);
    json.Read("Product_Count", data.Product_Count);
    json.Read("TruckCap_CostImpact", data.TruckCap_CostImpact);
    json.Read("TruckCap_FeatureImpact", data.TruckCap_FeatureImpact);
    json.Read("TruckCap_Count", data.TruckCap_Count);
    json.Read("TruckCap_StartVal", data.TruckCap_StartVal);
    json.Read("TruckCount_CostImpact", data.TruckCount_CostImpact);
    json.Read("TruckCount_FeatureImpact", data.TruckCount_FeatureImpact);
    json.Read("TruckCount_Count", data.TruckCount_Count);
    json.Read("TruckCount_StartVal", data.TruckCount_StartVal);
    json.Read("TruckLoad_CostImpact", data.TruckLoad_CostImpact);
    json.Read("TruckLoad_FeatureImpact", data.TruckLoad_FeatureImpact);
    json.Read("TruckLoad_Count", data.TruckLoad_Count);
    json.Read("TruckLoad_StartVal", data.TruckLoad_StartVal);
    json.Read("WorkerCapacity_CostImpact", data.WorkerCapacity_CostImpact);
    json.Read("WorkerCapacity_Count", data.WorkerCapacity_Count);
    json.Read("WorkerCapacity_StartVal", data.WorkerCapacity_StartVal);
    json.Read("Worker_Tap_Speed", data.Worker_Tap_Speed);
    json.Read("VIPTruck_Interval", data.VIPTruck_Interval);
    json.Read("VIPTruck_Loading_Time", data.VIPTruck_Loading_Time);
    json.Read("VIPTruck_Waiting_Time", data.VIPTruck_Waiting_Time);
    json.Read("VIPTruck_SecondOffer_Timer", data.VIPTruck_SecondOffer_Timer);
    json.Read("HireSecurity_Duration", data.HireSecurity_Duration);
    json.Read("RateUsPopUpDelay", data.RateUsPopUpDelay);
    json.Read("SuperWorker_Count", data.SuperWorker_Count);
    json.Read("Factory_Upgrade_Tutorial_Delay", data.Factory_Upgrade_Tutorial_Delay);
    json.Read("Thief_Entry_Tutorial_Delay", data.Thief_Entry_Tutorial_Delay);
    json.Read("offline_earnings_rate", data.offline_earnings_rate);
    json.Read("vip_truck_offer", data.vip_truck_offer);
    json.Read("production_speed_offer", data.production_speed_offer);
    json.Read("hire_employees_offer", data.hire_employees_offer);
    json.Read("vip_customer_price_multiplier", data.vip_customer_price_multiplier);
    return data;
}

bool GameData::TryFromJson(std::string_view text, GameData& out, std::string& error) {
    return TryRecordFromJson(text, out, error);
}

}  // namespace game
