#pragma once

// What the open factories have done, for the headless run's report: one entry per open factory
// with its levels, its package counts, its income estimate and the value of one package.
#include <nlohmann/json.hpp>

#include "game/rules/big_integer.h"

namespace game {

class FactoryBase;
class GameplayManager;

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
};

}  // namespace game
