#include "game/director/factory_report.h"

#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_area.h"

namespace game {

nlohmann::json FactoryReport::Factory(const FactoryBase& f) {
    nlohmann::json entry;
    entry["index"] = f.factoryindex;
    entry["product"] = f.factoryId;
    entry["levels"] = {
        {"product", f.currProductIndex},
        {"sub_product", f.currCostSubIndex},
        {"process_lines", f.currProcessLines},
        {"process_line_speed", f.currProcessLineSpeedUpgradeIndex},
        {"workers", f.currWorkerCountUpgrade},
        {"worker_speed", f.currWorkerSpeedUpgrade},
        {"worker_capacity", f.currWorkerCapacityUpgrade},
        {"trucks", f.currTruckCountIndex},
        {"truck_load_speed", f.currTruckLoadUpgradeIndex},
        {"truck_capacity", f.currTruckCapacityUpgrade},
        {"managers", f.managerMultiplier - 1},
    };
    const FactoryCounters& c = f.counters;
    entry["packages_made"] = c.packagesMade;
    entry["packages_stored"] = f.GetLoadingArea() != nullptr ? f.GetLoadingArea()->currStorageIndex : 0;
    entry["packages_delivered"] = c.packagesDelivered;
    entry["packages_lost"] = c.packagesLost;
    entry["packages_stolen"] = c.packagesStolen;
    entry["trucks_served"] = c.trucksServed;
    entry["truck_taps"] = c.truckTaps;
    entry["output_per_min"] = f.currOutput.ToString();
    entry["package_value"] = f.packageOutput.ToString();
    return entry;
}

nlohmann::json FactoryReport::Factories(const GameplayManager& manager) {
    nlohmann::json list = nlohmann::json::array();
    for (const FactoryBase* factory : manager.openFactorys) {
        if (factory != nullptr) {
            list.push_back(Factory(*factory));
        }
    }
    return list;
}

BigInteger FactoryReport::CreditEarned(const GameplayManager& manager) {
    BigInteger total;
    for (const FactoryBase* factory : manager.openFactorys) {
        if (factory != nullptr) {
            total += factory->counters.creditEarned;
        }
    }
    return total;
}

}  // namespace game
