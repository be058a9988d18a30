/*
 * Keeps the next price of every upgrade kind in step with the levels held by the factory on the
 * same object. GlobalClass::isSmartData is read anew on each call and picks formula prices or
 * table prices. The start-up pass fills all prices; after that, a level is raised first and the
 * matching setter then works out the price that follows. The group checks and the completion check
 * read only these stored prices, so a setter that was not called leaves them judging by an old
 * price. Zero stands for nothing left to sell throughout.
 */
#include "game/factory/upgrade_cost.h"

#include <algorithm>
#include <array>

#include "engine/core/log.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/rules/game_data.h"
#include "game/rules/price_ladder.h"
#include "game/world/analytic_manager.h"
#include "game/world/global_class.h"

namespace game {

// thisBase stays null when the object has no factory; the price setters then return early and
// leave their prices as they were.
void UpgradeCost::Awake() {
    thisBase = node().GetComponent<FactoryBase>();
}

const GameData& UpgradeCost::GetGameData() {
    if (const GameplayManager* manager = GameplayManager::instance()) {
        return manager->gameData;
    }
    // Static, so the returned reference stays valid after the call when there is no manager to
    // supply the record.
    static const GameData kDefaults{};
    return kDefaults;
}

BigInteger UpgradeCost::GrowthStep(const BigInteger& x, float rate) {
    return rules::GrowthStep(x, rate);
}

// Only the factory price is refreshed here; the upgrade prices keep their old values until
// SetAllNextData or their own setters run.
void UpgradeCost::SetTuningData(const FactorySmartData& smart, const FactoryUpgradeData& table) {
    smartData = smart;
    upgradeData = table;
    SetupFactoryPrice();
}

void UpgradeCost::SetupFactoryPrice() {
    m_factoryCost =
        rules::FactoryPrice(GlobalClass::isSmartData ? smartData.UnlockCost : upgradeData.UnlockCost);
}

void UpgradeCost::SetAllNextData() {
    // The formula economy must rebuild the previous prices before the setters below, because those
    // advance from the stored prices instead of starting again at the base.
    if (GlobalClass::isSmartData) {
        SetInitNextCost();
    } else {
        m_factoryCost = rules::FactoryPrice(upgradeData.UnlockCost);
    }
    SetNextSubCostIndex();
    SetNextProcessLineUnlock();
    SetNextProcessLineUpgrade();
    SetNextWorkerCount();
    SetNextWorkerSpeedUpgrade();
    SetNextWorkerCapacityUpgrade();
    SetNextTruckCount();
    SetNextTruckLoadSpeedUpgrade();
    SetNextTruckCapacityUpgrade();
}

// Returns references to the member fields, so assigning through the result changes this object's
// prices. The last kind leaves the switch and shares the final return, which gives every path a
// value.
UpgradeCost::GrowingPrice UpgradeCost::PriceOf(rules::GrowingKind kind) {
    using rules::GrowingKind;
    switch (kind) {
        case GrowingKind::kProduct:
            return {m_nextProductUpgradeCost, m_prevProductUpgradeCost};
        case GrowingKind::kProcessLineSpeed:
            return {m_nextProcessLineUpgradeCost, m_prevProcessLineUpgradeCost};
        case GrowingKind::kWorkerSpeed:
            return {m_nextWorkerSpeedUpgradeCost, m_prevWorkerSpeedUpgradeCost};
        case GrowingKind::kWorkerCapacity:
            return {m_nextWorkerCapacityUpgradeCost, m_prevWorkerCapacityUpgradeCost};
        case GrowingKind::kTruckCount:
            return {m_nextTruckCountUpgradeCost, m_prevTruckCountUpgradeCost};
        case GrowingKind::kTruckLoadSpeed:
            return {m_nextTruckLoadSpeedUpgradeCost, m_prevTruckLoadSpeedUpgradeCost};
        case GrowingKind::kTruckCapacity:
            break;
    }
    return {m_nextTruckCapacityUpgradeCost, m_prevTruckCapacityUpgradeCost};
}

// Dereferences thisBase without a check, so callers test it for null first.
int UpgradeCost::LevelOf(rules::GrowingKind kind) const {
    using rules::GrowingKind;
    const FactoryBase& f = *thisBase;
    switch (kind) {
        case GrowingKind::kProduct:
            return f.currProductIndex;
        case GrowingKind::kProcessLineSpeed:
            return f.currProcessLineSpeedUpgradeIndex;
        case GrowingKind::kWorkerSpeed:
            return f.currWorkerSpeedUpgrade;
        case GrowingKind::kWorkerCapacity:
            return f.currWorkerCapacityUpgrade;
        case GrowingKind::kTruckCount:
            return f.currTruckCountIndex;
        case GrowingKind::kTruckLoadSpeed:
            return f.currTruckLoadUpgradeIndex;
        case GrowingKind::kTruckCapacity:
            break;
    }
    return f.currTruckCapacityUpgrade;
}

// Works out each growing price from its base, applying the number of steps that InitialSteps gives
// for the saved level, so a loaded factory needs no stored prices.
void UpgradeCost::SetInitNextCost() {
    if (thisBase == nullptr) {
        return;
    }
    const GameData& g = GetGameData();
    for (const rules::GrowingKind kind : rules::kGrowingKinds) {
        const rules::PriceGrowth growth = rules::GrowthOf(kind, g, smartData);
        const GrowingPrice price = PriceOf(kind);
        price.prev =
            rules::Grown(growth.base, rules::InitialSteps(kind, LevelOf(kind), growth.count), growth.rate);
        // Both start equal, so the first advance works from the rebuilt price and not from a
        // leftover one.
        price.next = price.prev;
    }
}

// The level is read at the moment of the call, so the factory must raise it beforehand. Formula
// prices are advanced in place from the stored pair; table prices are looked up afresh and leave
// the previous price untouched.
void UpgradeCost::SetNextGrowing(rules::GrowingKind kind) {
    if (thisBase == nullptr) {
        return;
    }
    const GrowingPrice price = PriceOf(kind);
    if (GlobalClass::isSmartData) {
        const rules::PriceGrowth growth = rules::GrowthOf(kind, GetGameData(), smartData);
        rules::AdvanceGrowing(price.next, price.prev, LevelOf(kind), growth.count, growth.rate);
    } else {
        price.next = rules::TablePrice(rules::TableOf(kind, upgradeData), LevelOf(kind));
    }
}

// The product is sold in sub-steps. With formulas, the full product price advances first and the
// sub-step price is derived from it, so that order matters. With tables, the sub-step price comes
// straight from the product level and the sub-step index.
void UpgradeCost::SetNextSubCostIndex() {
    if (thisBase == nullptr) {
        return;
    }
    const int p = thisBase->currProductIndex;
    if (GlobalClass::isSmartData) {
        const GameData& g = GetGameData();
        rules::AdvanceGrowing(m_nextProductUpgradeCost, m_prevProductUpgradeCost, p, g.Product_Count,
                              g.Product_CostImpact);
        m_nextSubProductCost = rules::SubProductPrice(m_nextProductUpgradeCost);
        return;
    }
    // The table economy has no separate full product price. It has to be zero here, since
    // CheckForMaxUpgrade also waits for this field.
    m_nextProductUpgradeCost = BigInteger();
    if (const auto price = rules::TableSubProductPrice(upgradeData, p, thisBase->currCostSubIndex)) {
        m_nextSubProductCost = *price;
        return;
    }
    engine::log::Error(
        "UpgradeCost: product prices {} and {} of factory {} are not 64-bit whole numbers; the "
        "product counts as sold out",
        upgradeData.ProdUpgrade[static_cast<std::size_t>(p)],
        upgradeData.ProdUpgrade[static_cast<std::size_t>(p) + 1], factoryIndex);
    // Zero takes the product off sale, so an unreadable table entry does not keep the factory from
    // counting as complete.
    m_nextSubProductCost = BigInteger();
}

void UpgradeCost::SetNextProcessLineUnlock() {
    if (thisBase == nullptr) {
        return;
    }
    const int k = thisBase->currProcessLines;
    // Unit prices depend only on the current count, so unlike the growing kinds they keep no
    // previous price and can be recomputed at any time.
    m_nextProcessLineUnlockCost = GlobalClass::isSmartData ? rules::UnitPrice(smartData.ProductUnit, k)
                                                           : rules::TablePrice(upgradeData.UnitUnlock, k);
}

void UpgradeCost::SetNextProcessLineUpgrade() {
    SetNextGrowing(rules::GrowingKind::kProcessLineSpeed);
}

void UpgradeCost::SetNextWorkerCount() {
    if (thisBase == nullptr) {
        return;
    }
    const int k = thisBase->currWorkerCountUpgrade;
    m_nextWorkerUnlockCost = GlobalClass::isSmartData ? rules::UnitPrice(smartData.WorkerUnit, k)
                                                      : rules::TablePrice(upgradeData.WorkerCount, k);
}

void UpgradeCost::SetNextWorkerSpeedUpgrade() {
    SetNextGrowing(rules::GrowingKind::kWorkerSpeed);
}

void UpgradeCost::SetNextWorkerCapacityUpgrade() {
    SetNextGrowing(rules::GrowingKind::kWorkerCapacity);
}

void UpgradeCost::SetNextTruckCount() {
    SetNextGrowing(rules::GrowingKind::kTruckCount);
}

void UpgradeCost::SetNextTruckLoadSpeedUpgrade() {
    SetNextGrowing(rules::GrowingKind::kTruckLoadSpeed);
}

void UpgradeCost::SetNextTruckCapacityUpgrade() {
    SetNextGrowing(rules::GrowingKind::kTruckCapacity);
}

// Without a manager nothing is affordable, so a group that still has prices reports 0, not -1.
bool UpgradeCost::Affordable(const BigInteger& price) {
    const GameplayManager* manager = GameplayManager::instance();
    return manager != nullptr && manager->CheckForSufficientCredit(price);
}

// Judges three prices and remembers the answer in `last`, which each group keeps for itself. For
// prices 0, 500 and 0 the result is 1 if the manager finds the credit sufficient for 500,
// otherwise 0; with all three at zero it is -1.
int UpgradeCost::CheckGroup(int& last, bool isForced, const BigInteger& a, const BigInteger& b,
                            const BigInteger& c) {
    // Not even a forced check gets past -1. The prices must therefore be set before the first
    // check, as prices still at their initial zero would close the group for good.
    if (last == -1) {
        return -1;
    }
    // A purchase lowers the credit or changes a price, so the caller has to force the check
    // afterwards; a remembered 0 is worked out again on every call.
    if (last == 1 && !isForced) {
        return 1;
    }
    int result = 0;
    // Zero prices are skipped before the credit test, as a sold-out kind would otherwise pass for
    // something affordable.
    if ((!a.IsZero() && Affordable(a)) || (!b.IsZero() && Affordable(b)) || (!c.IsZero() && Affordable(c))) {
        result = 1;
    } else if (a.IsZero() && b.IsZero() && c.IsZero()) {
        result = -1;
    }
    last = result;
    return result;
}

// The worker prices belong to neither this group nor the truck group, so they do not affect the
// two results.
int UpgradeCost::OnCheckForUpdateForProduction(bool isForced) {
    return CheckGroup(lastProductionCheckVal, isForced, m_nextSubProductCost, m_nextProcessLineUnlockCost,
                      m_nextProcessLineUpgradeCost);
}

int UpgradeCost::OnCheckForUpdateForTruck(bool isForced) {
    return CheckGroup(lastTruckCheckVal, isForced, m_nextTruckCountUpgradeCost,
                      m_nextTruckLoadSpeedUpgradeCost, m_nextTruckCapacityUpgradeCost);
}

// Run this after the setter for the purchase, or the old price still counts. Each call on a
// complete factory logs and sends the event again.
bool UpgradeCost::CheckForMaxUpgrade() {
    const bool complete = m_nextTruckCapacityUpgradeCost.IsZero() && m_nextSubProductCost.IsZero() &&
                          m_nextProductUpgradeCost.IsZero() && m_nextProcessLineUnlockCost.IsZero() &&
                          m_nextProcessLineUpgradeCost.IsZero() && m_nextWorkerUnlockCost.IsZero() &&
                          m_nextWorkerSpeedUpgradeCost.IsZero() && m_nextWorkerCapacityUpgradeCost.IsZero() &&
                          m_nextTruckCountUpgradeCost.IsZero() && m_nextTruckLoadSpeedUpgradeCost.IsZero();
    if (complete) {
        const int index = thisBase != nullptr ? thisBase->factoryindex : factoryIndex;
        engine::log::Info("factory {} has every upgrade: factory_victory", index);
        if (AnalyticManager* analytics = AnalyticManager::instance()) {
            analytics->LogEventForFactoryID("factory_victory", index);
        }
    }
    return complete;
}

// A `kind` past the end is clamped to the last entry, so 12 gives the truck capacity price, as 8
// does. The array is local but holds pointers to members, so the returned reference outlives it.
const BigInteger& UpgradeCost::NextCostOfKind(std::size_t kind) const {
    const std::array<const BigInteger*, 9> prices = {
        &m_nextSubProductCost,        &m_nextProcessLineUnlockCost,     &m_nextProcessLineUpgradeCost,
        &m_nextWorkerUnlockCost,      &m_nextWorkerSpeedUpgradeCost,    &m_nextWorkerCapacityUpgradeCost,
        &m_nextTruckCountUpgradeCost, &m_nextTruckLoadSpeedUpgradeCost, &m_nextTruckCapacityUpgradeCost,
    };
    return *prices[std::min<std::size_t>(kind, prices.size() - 1)];
}

}  // namespace game
