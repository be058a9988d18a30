/*
 * Fills the global tuning record from JSON, giving nearly every number a range that suits its
 * role. Level counts and start values share the level cap, growth rates share the rate cap, and
 * timings use the local setting cap. Reading goes into a fresh record holding the header's
 * defaults, so a key absent from the text leaves its default in place, and the record reaches the
 * caller only after the last read.
 */
#include "game/rules/game_data.h"

#include <exception>

#include "game/rules/tuning_json.h"

namespace game {

namespace {

// Largest timing, speed or rate of the offers and the tutorial: about eleven days in seconds.
constexpr float kMaxSetting = 1'000'000.f;

}  // namespace

GameData GameData::FromJson(std::string_view text) {
    const TuningJson json(text, "GameData");
    GameData data;
    json.Read("UseSmartData", data.UseSmartData);
    json.ReadMoney("StartPlayerCredit", data.StartPlayerCredit);
    // Zero is within the range and is also the default here, so after reading, a missing key looks
    // the same as an explicit 0.
    json.Read("ProductUnit_StartVal", data.ProductUnit_StartVal, 0, TuningJson::kMaxLevels);
    json.Read("WorkerCount_StartVal", data.WorkerCount_StartVal, 0, TuningJson::kMaxLevels);
    // Rates are fractions with a lower bound of 0, so a cost rate can leave prices flat but cannot
    // make them shrink: the default 0.105 stands for 10.5 percent.
    json.Read("WorkerSpeed_CostImpact", data.WorkerSpeed_CostImpact, 0.f, TuningJson::kMaxRate);
    json.Read("WorkerSpeed_FeatureImpact", data.WorkerSpeed_FeatureImpact, 0.f, TuningJson::kMaxRate);
    json.Read("WorkerSpeed_Count", data.WorkerSpeed_Count, 0, TuningJson::kMaxLevels);
    json.Read("WorkerSpeed_StartVal", data.WorkerSpeed_StartVal, 0, TuningJson::kMaxLevels);
    json.Read("FactorySpeed_CostImpact", data.FactorySpeed_CostImpact, 0.f, TuningJson::kMaxRate);
    // This rate has a tighter ceiling than the other worker and product rates. At 0.99 the
    // remainder 1 - rate is still about 0.01, so it cannot reach zero or turn negative.
    json.Read("FactorySpeed_FeatureImpact", data.FactorySpeed_FeatureImpact, 0.f, 0.99f);
    json.Read("FactorySpeed_Count", data.FactorySpeed_Count, 0, TuningJson::kMaxLevels);
    json.Read("FactorySpeed_StartVal", data.FactorySpeed_StartVal, 0, TuningJson::kMaxLevels);
    json.Read("Product_CostImpact", data.Product_CostImpact, 0.f, TuningJson::kMaxRate);
    json.Read("Product_FeatureImpact", data.Product_FeatureImpact, 0.f, TuningJson::kMaxRate);
    json.Read("Product_Count", data.Product_Count, 0, TuningJson::kMaxLevels);
    json.Read("TruckCap_CostImpact", data.TruckCap_CostImpact, 0.f, TuningJson::kMaxRate);
    // This impact is a whole number, unlike the fractional ones above, so it takes the integer
    // level cap instead of the rate cap.
    json.Read("TruckCap_FeatureImpact", data.TruckCap_FeatureImpact, 0, TuningJson::kMaxLevels);
    json.Read("TruckCap_Count", data.TruckCap_Count, 0, TuningJson::kMaxLevels);
    json.Read("TruckCap_StartVal", data.TruckCap_StartVal, 0, TuningJson::kMaxLevels);
    json.Read("TruckCount_CostImpact", data.TruckCount_CostImpact, 0.f, TuningJson::kMaxRate);
    json.Read("TruckCount_FeatureImpact", data.TruckCount_FeatureImpact, 0, TuningJson::kMaxLevels);
    json.Read("TruckCount_Count", data.TruckCount_Count, 0, TuningJson::kMaxLevels);
    json.Read("TruckCount_StartVal", data.TruckCount_StartVal, 0, TuningJson::kMaxLevels);
    json.Read("TruckLoad_CostImpact", data.TruckLoad_CostImpact, 0.f, TuningJson::kMaxRate);
    // Held under 1 for the same reason as the factory speed impact: 1 - rate has to stay positive.
    json.Read("TruckLoad_FeatureImpact", data.TruckLoad_FeatureImpact, 0.f, 0.99f);
    json.Read("TruckLoad_Count", data.TruckLoad_Count, 0, TuningJson::kMaxLevels);
    json.Read("TruckLoad_StartVal", data.TruckLoad_StartVal, 0, TuningJson::kMaxLevels);
    json.Read("WorkerCapacity_CostImpact", data.WorkerCapacity_CostImpact, 0.f, TuningJson::kMaxRate);
    json.Read("WorkerCapacity_Count", data.WorkerCapacity_Count, 0, TuningJson::kMaxLevels);
    json.Read("WorkerCapacity_StartVal", data.WorkerCapacity_StartVal, 0, TuningJson::kMaxLevels);
    json.Read("Worker_Tap_Speed", data.Worker_Tap_Speed, 0.f, kMaxSetting);
    // The cap is a float constant, so integer fields need the cast to get bounds of their own
    // type. One million is exactly representable in a float, and the conversion loses nothing.
    json.Read("VIPTruck_Interval", data.VIPTruck_Interval, 0, static_cast<int>(kMaxSetting));
    json.Read("VIPTruck_Loading_Time", data.VIPTruck_Loading_Time, 0.f, kMaxSetting);
    json.Read("VIPTruck_Waiting_Time", data.VIPTruck_Waiting_Time, 0.f, kMaxSetting);
    json.Read("VIPTruck_SecondOffer_Timer", data.VIPTruck_SecondOffer_Timer, 0.f, kMaxSetting);
    json.Read("HireSecurity_Duration", data.HireSecurity_Duration, 0, static_cast<int>(kMaxSetting));
    json.Read("RateUsPopUpDelay", data.RateUsPopUpDelay, 0, static_cast<int>(kMaxSetting));
    json.Read("SuperWorker_Count", data.SuperWorker_Count, 0, TuningJson::kMaxLevels);
    json.Read("Factory_Upgrade_Tutorial_Delay", data.Factory_Upgrade_Tutorial_Delay, 0,
              static_cast<int>(kMaxSetting));
    json.Read("Thief_Entry_Tutorial_Delay", data.Thief_Entry_Tutorial_Delay, 0,
              static_cast<int>(kMaxSetting));
    // Bounded by the setting cap and not the rate cap, since its default of 20 is not a small
    // fraction like the growth rates.
    json.Read("offline_earnings_rate", data.offline_earnings_rate, 0.f, kMaxSetting);
    // The three offer texts are taken without a range; an empty text is also what a missing key
    // leaves.
    json.Read("vip_truck_offer", data.vip_truck_offer);
    json.Read("production_speed_offer", data.production_speed_offer);
    json.Read("hire_employees_offer", data.hire_employees_offer);
    json.Read("vip_customer_price_multiplier", data.vip_customer_price_multiplier, 0,
              static_cast<int>(kMaxSetting));
    return data;
}

// Shares its failure handling with the other records through one helper, so a change there affects
// them all.
bool GameData::TryFromJson(std::string_view text, GameData& out, std::string& error) {
    return TryRecordFromJson(text, out, error);
}

}  // namespace game
