#pragma once

// Global tuning of the game: start values of a new game, growth rates and level counts of the nine
// upgrade kinds, timings of the offers and the tutorial, offer texts. One record, read from JSON.
#include <string>
#include <string_view>

namespace game {

struct GameData {
    // true: prices and values come from the per-factory formulas (FactorySmartData); false: from the
    // per-factory tables (FactoryUpgradeData).
    bool UseSmartData = false;
    // Credit of a new player, plain decimal money text; empty when the JSON has none.
    std::string StartPlayerCredit;
    int ProductUnit_StartVal = 0;
    int WorkerCount_StartVal = 0;
    float WorkerSpeed_CostImpact = 0.105f;
    float WorkerSpeed_FeatureImpact = 0.1f;
    int WorkerSpeed_Count = 10;
    int WorkerSpeed_StartVal = 20;
    float FactorySpeed_CostImpact = 0.105f;
    float FactorySpeed_FeatureImpact = 0.1f;
    int FactorySpeed_Count = 10;
    int FactorySpeed_StartVal = 30;
    float Product_CostImpact = 0.105f;
    float Product_FeatureImpact = 0.1f;
    int Product_Count = 10;
    float TruckCap_CostImpact = 0.105f;
    int TruckCap_FeatureImpact = 1;
    int TruckCap_Count = 10;
    int TruckCap_StartVal = 6;
    float TruckCount_CostImpact = 0.105f;
    int TruckCount_FeatureImpact = 1;
    int TruckCount_Count = 10;
    int TruckCount_StartVal = 1;
    float TruckLoad_CostImpact = 0.105f;
    float TruckLoad_FeatureImpact = 0.1f;
    int TruckLoad_Count = 10;
    int TruckLoad_StartVal = 8;
    float WorkerCapacity_CostImpact = 0.105f;
    int WorkerCapacity_Count = 10;
    int WorkerCapacity_StartVal = 5;
    float Worker_Tap_Speed = 10.0f;
    int VIPTruck_Interval = 2;
    float VIPTruck_Loading_Time = 5.0f;
    float VIPTruck_Waiting_Time = 20.0f;
    float VIPTruck_SecondOffer_Timer = 0.25f;
    int HireSecurity_Duration = 120;
    int RateUsPopUpDelay = 0;
    int SuperWorker_Count = 4;
    int Factory_Upgrade_Tutorial_Delay = 4;
    int Thief_Entry_Tutorial_Delay = 4;
    float offline_earnings_rate = 20.0f;
    // Offer texts of the HUD; empty when the JSON has none.
    std::string vip_truck_offer;
    std::string production_speed_offer;
    std::string hire_employees_offer;
    int vip_customer_price_multiplier = 2;

    // Reads the record from its JSON text: missing keys keep the defaults above, unknown keys are
    // ignored. Throws std::invalid_argument naming the key when the text is not a JSON object, a
    // value has the wrong type, or the money text is malformed.
    static GameData FromJson(std::string_view text);
    // The same without throwing: on failure `out` is left unchanged and `error` says why.
    static bool TryFromJson(std::string_view text, GameData& out, std::string& error);
};

}  // namespace game
