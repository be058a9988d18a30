#pragma once

// What the open factories have done, for the headless run's report: one entry per open factory
// with its levels, its package counts, its income estimate and the value of one package.
#include <nlohmann/json.hpp>

#include "game/rules/big_integer.h"

namespace game {

class FactoryBase;
class GameplayManager;
struct AdsCounters;

class FactoryReport {
  public:
    FactoryReport() = delete;

    // One factory: index, product, levels, packages_made, packages_stored, packages_delivered,
    // packages_lost, packages_stolen, trucks_served, output_per_min and package_value (money as
    // decimal text).
    static nlohmann::json Factory(const FactoryBase& factory);
    // Every open factory, in opening order.
    static nlohmann::json Factories(const GameplayManager& manager);
    // What trucks have paid for the open factories' packages.
    static BigInteger CreditEarned(const GameplayManager& manager);
    // Per open factory (index) the upgrades bought or earned, by kind.
    static nlohmann::json UpgradesBought(const GameplayManager& manager);
    // The offers of all open factories: VIP trucks, guards and the two expedite boosts started and
    // ended, manager videos and managers hired.
    static nlohmann::json Offers(const GameplayManager& manager);
    // Interstitials shown and skipped; rewarded videos started, ended, rewarded and not.
    static nlohmann::json Ads(const AdsCounters& counters);
    // The tutorial's step (0 to 16) and whether it has nothing left to teach (a scene without a
    // tutorial has nothing to teach).
    static int TutorialState();
    static bool TutorialDone();
};

}  // namespace game
