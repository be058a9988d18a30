/*
 * Passes each call to the base factory and, after an upgrade or purchase, reports the player's
 * progress as an attribution event. Five handlers send a numbered name through SendNumbered; the
 * two speed handlers send a fixed name, and only when no next upgrade cost is left. The base
 * handler runs first in each, so the event reads the state it leaves behind.
 */
#include "game/factory/factory_candy.h"

#include "engine/core/fixed_text.h"

#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "game/factory/upgrade_cost.h"
#include "game/world/analytic_manager.h"

namespace game {

namespace {

// Joins prefix and number, so "candy_total_workers_" with 5 is sent as "candy_total_workers_5".
void SendNumbered(std::string_view prefix, int n) {
    engine::FixedText<AnalyticManager::kEventNameRoom> name;
    name << prefix << n;
    AnalyticManager::Attribution(name);
}

}  // namespace

void FactoryCandy::Awake() {
    FactoryBase::Awake();
}

void FactoryCandy::Update() {
    FactoryBase::Update();
}

void FactoryCandy::OnProductUpgrade() {
    FactoryBase::OnProductUpgrade();
    // Three sub-levels a product level here, where the unit level of the analytics counts four.
    const int n = currCostSubIndex + currProductIndex * 3;
    // Product index 2 with sub-level 1 gives 1 + 2 x 3 = 7.
    engine::log::Debug("upgrade Index : {}", n);
    SendNumbered("candy_product_value_", n);
}

void FactoryCandy::OnProcessLineSpeedUpgrade() {
    FactoryBase::OnProcessLineSpeedUpgrade();
    // A next cost of zero is taken as the top level; without an upgrades object nothing is sent.
    if (thisUpgrades != nullptr && thisUpgrades->m_nextProcessLineUpgradeCost.IsZero()) {
        AnalyticManager::Attribution("candy_production_speed_max");
    }
}

void FactoryCandy::OnWorkerCountPurchase() {
    FactoryBase::OnWorkerCountPurchase();
    SendNumbered("candy_total_workers_", currWorkerCountUpgrade);
}

void FactoryCandy::OnWorkerSpeedPurchase() {
    FactoryBase::OnWorkerSpeedPurchase();
    if (thisUpgrades != nullptr && thisUpgrades->m_nextWorkerSpeedUpgradeCost.IsZero()) {
        AnalyticManager::Attribution("candy_worker_speed_max");
    }
}

void FactoryCandy::OnWorkerCapacityPurchase() {
    FactoryBase::OnWorkerCapacityPurchase();
    SendNumbered("candy_worker_capacity_", currWorkerCapacityUpgrade);
}

void FactoryCandy::TruckCountUpgrade() {
    FactoryBase::TruckCountUpgrade();
    SendNumbered("candy_total_trucks_", currTruckCountIndex);
}

void FactoryCandy::TruckCapacityUpgrade() {
    FactoryBase::TruckCapacityUpgrade();
    SendNumbered("candy_truck_capacity_", currTruckCapacityUpgrade);
}

}  // namespace game
