/*
 * Turns the game's current levels and counters into JSON for the report. The per-factory methods
 * walk the manager's openFactorys in order, skip null entries and read each factory's counters;
 * nothing is changed or kept between calls, so a second call simply reads the values again.
 * Factories strings together the entries Factory builds, while CreditEarned and Offers fold all
 * open factories into one result. The two tutorial methods take no manager: they ask the global
 * TutorialManager instance and have an answer ready for when there is none.
 */
#include "game/director/factory_report.h"

#include "game/director/ads_manager.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_area.h"
#include "game/tutorial/tutorial_manager.h"
#include "game/world/global_class.h"

namespace game {

// Levels come straight from the factory's fields and totals from its counters. The level keys are
// not the ones UpgradesBought uses ("workers" here, "worker_count" there), so the two lists cannot
// be matched by key name.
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
    // The stored count is the loading area's current index, not a counter; a factory without a
    // loading area reports 0 instead of dereferencing null.
    entry["packages_stored"] = f.GetLoadingArea() != nullptr ? f.GetLoadingArea()->currStorageIndex : 0;
    entry["packages_delivered"] = c.packagesDelivered;
    entry["packages_lost"] = c.packagesLost;
    entry["packages_stolen"] = c.packagesStolen;
    entry["trucks_served"] = c.trucksServed;
    entry["truck_taps"] = c.truckTaps;
    // Money goes out as text because a BigInteger can outgrow what a JSON number keeps exactly in
    // most readers.
    entry["output_per_min"] = f.currOutput.ToString();
    entry["package_value"] = f.packageOutput.ToString();
    return entry;
}

nlohmann::json FactoryReport::Factories(const GameplayManager& manager) {
    // Made an array up front, so that no open factory gives [] and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const FactoryBase* factory : manager.openFactorys) {
        if (factory != nullptr) {
            list.push_back(Factory(*factory));
        }
    }
    return list;
}

// Covers only factories in openFactorys at the time of the call. The sum stays a BigInteger;
// callers turn it into text themselves.
BigInteger FactoryReport::CreditEarned(const GameplayManager& manager) {
    BigInteger total;
    for (const FactoryBase* factory : manager.openFactorys) {
        if (factory != nullptr) {
            total += factory->counters.creditEarned;
        }
    }
    return total;
}

namespace {

// Report names of the upgrade kinds, by feature number - 1.
constexpr const char* kUpgradeNames[] = {
    "product",         "process_line", "process_line_speed", "worker_count",   "worker_speed",
    "worker_capacity", "truck_count",  "truck_load_speed",   "truck_capacity",
};

// Both braces hold a string and a value, which makes the JSON library build an object here, not a
// list of pairs.
nlohmann::json StartedEnded(std::int64_t started, std::int64_t ended) {
    return {{"started", started}, {"ended", ended}};
}

}  // namespace

nlohmann::json FactoryReport::UpgradesBought(const GameplayManager& manager) {
    nlohmann::json list = nlohmann::json::array();
    for (const FactoryBase* factory : manager.openFactorys) {
        if (factory == nullptr) {
            continue;
        }
        nlohmann::json entry;
        entry["index"] = factory->factoryindex;
        std::int64_t total = 0;
        // The counter's position picks the name: k = 3 is "worker_count", feature number 4. The
        // counter array must therefore have no more entries than kUpgradeNames, and both must keep
        // the same order.
        for (std::size_t k = 0; k < factory->counters.upgradesBought.size(); ++k) {
            entry[kUpgradeNames[k]] = factory->counters.upgradesBought[k];
            total += factory->counters.upgradesBought[k];
        }
        // Counts of 2, 0 and 1 with the rest at 0 give a total of 3; kinds at 0 are still written,
        // so every entry has the same keys.
        entry["total"] = total;
        list.push_back(std::move(entry));
    }
    return list;
}

nlohmann::json FactoryReport::Offers(const GameplayManager& manager) {
    // A FactoryCounters serves as the accumulator, but only the offer fields added below are
    // filled in. A new kind of offer needs its line in this loop and its key in the result.
    FactoryCounters sum;
    for (const FactoryBase* factory : manager.openFactorys) {
        if (factory == nullptr) {
            continue;
        }
        const FactoryCounters& c = factory->counters;
        sum.vipTrucks += c.vipTrucks;
        sum.vipTrucksLeft += c.vipTrucksLeft;
        sum.guardsHired += c.guardsHired;
        sum.guardsEnded += c.guardsEnded;
        sum.loadingBoostsStarted += c.loadingBoostsStarted;
        sum.loadingBoostsEnded += c.loadingBoostsEnded;
        sum.productionBoostsStarted += c.productionBoostsStarted;
        sum.productionBoostsEnded += c.productionBoostsEnded;
        sum.managerVideos += c.managerVideos;
        sum.managersHired += c.managersHired;
    }
    return {
        {"vip_trucks", StartedEnded(sum.vipTrucks, sum.vipTrucksLeft)},
        {"guards", StartedEnded(sum.guardsHired, sum.guardsEnded)},
        {"loading_boosts", StartedEnded(sum.loadingBoostsStarted, sum.loadingBoostsEnded)},
        {"production_boosts", StartedEnded(sum.productionBoostsStarted, sum.productionBoostsEnded)},
        {"manager_videos", sum.managerVideos},
        {"managers_hired", sum.managersHired},
    };
}

nlohmann::json FactoryReport::Ads(const AdsCounters& c) {
    return {
        {"interstitials_shown", c.interstitialsShown}, {"interstitials_skipped", c.interstitialsSkipped},
        {"rewarded_started", c.rewardedStarted},       {"rewarded_completed", c.rewardedCompleted},
        {"rewarded_rewarded", c.rewardedRewarded},     {"rewarded_no_reward", c.rewardedNoReward},
    };
}

// Without a tutorial manager the step comes from the static GlobalClass::tutorialStep.
int FactoryReport::TutorialState() {
    const TutorialManager* tutorial = TutorialManager::instance();
    return tutorial != nullptr ? tutorial->currState : GlobalClass::tutorialStep;
}

// No manager counts as done, so a caller waiting for the tutorial to end does not wait forever in
// a scene without one.
bool FactoryReport::TutorialDone() {
    const TutorialManager* tutorial = TutorialManager::instance();
    return tutorial == nullptr || tutorial->IsTutorialDone();
}

}  // namespace game
