#include "game/factory/upgrade_cost.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/core/log.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/rules/game_data.h"
#include "game/world/global_class.h"

namespace game {

namespace {

// A money text of the tuning tables; the records are checked when they are read, so a bad entry
// here means a record built by hand. It counts as nothing to sell.
BigInteger ParsePrice(const std::string& text) {
    BigInteger value;
    if (!BigInteger::TryParse(text, value)) {
        engine::log::Error("UpgradeCost: price \"{}\" is not a whole number; the kind counts as sold out",
                           text);
        return BigInteger();
    }
    return value;
}

// A table entry as a signed 64-bit integer (surrounding white space and a leading '+' allowed).
bool ParseInt64(std::string_view text, std::int64_t& out) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Initial growth steps of a kind at level L with N levels: L - 1, never below 0. A saved level
// above the count grows no further than the count, which is enough: such a kind offers 0.
int InitSteps(int level, int count) {
    return std::clamp(level - 1, 0, std::max(count, 0));
}

BigInteger Grown(int base, int steps, float rate) {
    BigInteger value(base);
    for (int i = 0; i < steps; ++i) {
        value = UpgradeCost::GrowthStep(value, rate);
    }
    return value;
}

}  // namespace

void UpgradeCost::Awake() {
    thisBase = node().GetComponent<FactoryBase>();
}

const GameData& UpgradeCost::GetGameData() {
    if (const GameplayManager* manager = GameplayManager::instance()) {
        return manager->gameData;
    }
    static const GameData kDefaults{};
    return kDefaults;
}

BigInteger UpgradeCost::GrowthStep(const BigInteger& x, float rate) {
    const double step = x.ToDouble() * static_cast<double>(rate);
    if (std::isfinite(step) || !std::isfinite(rate)) {
        return x + BigInteger::FromDoubleTrunc(std::isfinite(step) ? step : 0.0);
    }
    // Past the double range the step is worked out exactly rather than lost.
    return x + BigInteger::MultiplyTruncated(x, rate);
}

void UpgradeCost::SetTuningData(const FactorySmartData& smart, const FactoryUpgradeData& table) {
    smartData = smart;
    upgradeData = table;
    SetupFactoryPrice();
}

void UpgradeCost::SetupFactoryPrice() {
    const std::string& text = GlobalClass::isSmartData ? smartData.UnlockCost : upgradeData.UnlockCost;
    m_factoryCost = text.empty() ? BigInteger() : ParsePrice(text);
}

void UpgradeCost::SetAllNextData() {
    if (GlobalClass::isSmartData) {
        SetInitNextCost();
    } else {
        m_factoryCost = upgradeData.UnlockCost.empty() ? BigInteger() : ParsePrice(upgradeData.UnlockCost);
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

void UpgradeCost::SetInitNextCost() {
    if (thisBase == nullptr) {
        return;
    }
    const GameData& g = GetGameData();
    const FactoryBase& f = *thisBase;
    m_prevProductUpgradeCost =
        Grown(smartData.Product_BaseCost, std::clamp(f.currProductIndex, 0, std::max(g.Product_Count, 0)),
              g.Product_CostImpact);
    m_nextProductUpgradeCost = m_prevProductUpgradeCost;
    m_prevProcessLineUpgradeCost =
        Grown(smartData.FactorySpeed_BaseCost,
              InitSteps(f.currProcessLineSpeedUpgradeIndex, g.FactorySpeed_Count), g.FactorySpeed_CostImpact);
    m_nextProcessLineUpgradeCost = m_prevProcessLineUpgradeCost;
    m_prevWorkerSpeedUpgradeCost =
        Grown(smartData.WorkerLoading_BaseCost, InitSteps(f.currWorkerSpeedUpgrade, g.WorkerSpeed_Count),
              g.WorkerSpeed_CostImpact);
    m_nextWorkerSpeedUpgradeCost = m_prevWorkerSpeedUpgradeCost;
    m_prevWorkerCapacityUpgradeCost =
        Grown(smartData.WorkerCapacity_BaseCost,
              InitSteps(f.currWorkerCapacityUpgrade, g.WorkerCapacity_Count), g.WorkerCapacity_CostImpact);
    m_nextWorkerCapacityUpgradeCost = m_prevWorkerCapacityUpgradeCost;
    m_prevTruckCountUpgradeCost =
        Grown(smartData.TruckCount_BaseCost, InitSteps(f.currTruckCountIndex, g.TruckCount_Count),
              g.TruckCount_CostImpact);
    m_nextTruckCountUpgradeCost = m_prevTruckCountUpgradeCost;
    m_prevTruckLoadSpeedUpgradeCost =
        Grown(smartData.TruckLoad_BaseCost, InitSteps(f.currTruckLoadUpgradeIndex, g.TruckLoad_Count),
              g.TruckLoad_CostImpact);
    m_nextTruckLoadSpeedUpgradeCost = m_prevTruckLoadSpeedUpgradeCost;
    m_prevTruckCapacityUpgradeCost =
        Grown(smartData.TruckCap_BaseCost, InitSteps(f.currTruckCapacityUpgrade, g.TruckCap_Count),
              g.TruckCap_CostImpact);
    m_nextTruckCapacityUpgradeCost = m_prevTruckCapacityUpgradeCost;
}

void UpgradeCost::AdvanceGrowing(BigInteger& next, BigInteger& prev, int level, int count, float rate) {
    if (level < count) {
        next = GrowthStep(prev, rate);
        prev = next;
    } else {
        next = BigInteger();
    }
}

BigInteger UpgradeCost::TablePrice(const std::vector<std::string>& table, int level) {
    if (level < 0 || level >= static_cast<int>(table.size())) {
        return BigInteger();
    }
    return ParsePrice(table[static_cast<std::size_t>(level)]);
}

void UpgradeCost::SetNextSubCostIndex() {
    if (thisBase == nullptr) {
        return;
    }
    const int p = thisBase->currProductIndex;
    if (GlobalClass::isSmartData) {
        const GameData& g = GetGameData();
        if (p < g.Product_Count) {
            m_nextProductUpgradeCost = GrowthStep(m_prevProductUpgradeCost, g.Product_CostImpact);
            m_prevProductUpgradeCost = m_nextProductUpgradeCost;
            const double quarter = m_nextProductUpgradeCost.ToDouble() * 0.25;
            m_nextSubProductCost = std::isfinite(quarter)
                                       ? BigInteger::FromDoubleTrunc(quarter)
                                       : BigInteger::MultiplyTruncated(m_nextProductUpgradeCost, 0.25f);
        } else {
            m_nextProductUpgradeCost = BigInteger();
            m_nextSubProductCost = BigInteger();
        }
        return;
    }
    m_nextProductUpgradeCost = BigInteger();
    const int levels = static_cast<int>(upgradeData.ProdCostMult.size());
    const int prices = static_cast<int>(upgradeData.ProdUpgrade.size());
    // The gap needs the next level's price as well; a table that ends early has nothing more to sell.
    if (p < 0 || p >= levels - 1 || p + 1 >= prices) {
        m_nextSubProductCost = BigInteger();
        return;
    }
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    const std::string& loText = upgradeData.ProdUpgrade[static_cast<std::size_t>(p)];
    const std::string& hiText = upgradeData.ProdUpgrade[static_cast<std::size_t>(p) + 1];
    if (!ParseInt64(loText, lo) || !ParseInt64(hiText, hi)) {
        engine::log::Error(
            "UpgradeCost: product prices {} and {} of factory {} are not 64-bit whole numbers; the "
            "product counts as sold out",
            loText, hiText, factoryIndex);
        m_nextSubProductCost = BigInteger();
        return;
    }
    // The gap as a 64-bit difference made float; one that leaves the 64-bit range is taken in
    // extended precision instead of wrapping.
    std::int64_t diff = 0;
    const float gap = __builtin_sub_overflow(hi, lo, &diff)
                          ? static_cast<float>(static_cast<long double>(hi) - static_cast<long double>(lo))
                          : static_cast<float>(diff);
    const float d = static_cast<float>(thisBase->currCostSubIndex) * 0.25f * gap;
    m_nextSubProductCost = BigInteger(lo) + BigInteger::FromDoubleTrunc(static_cast<double>(d));
}

void UpgradeCost::SetNextProcessLineUnlock() {
    if (thisBase == nullptr) {
        return;
    }
    const int k = thisBase->currProcessLines;
    if (GlobalClass::isSmartData) {
        const auto& units = smartData.ProductUnit;
        m_nextProcessLineUnlockCost = (k >= 0 && k < static_cast<int>(units.size()))
                                          ? BigInteger(units[static_cast<std::size_t>(k)])
                                          : BigInteger();
    } else {
        m_nextProcessLineUnlockCost = TablePrice(upgradeData.UnitUnlock, k);
    }
}

void UpgradeCost::SetNextProcessLineUpgrade() {
    if (thisBase == nullptr) {
        return;
    }
    const int level = thisBase->currProcessLineSpeedUpgradeIndex;
    if (GlobalClass::isSmartData) {
        const GameData& g = GetGameData();
        AdvanceGrowing(m_nextProcessLineUpgradeCost, m_prevProcessLineUpgradeCost, level,
                       g.FactorySpeed_Count, g.FactorySpeed_CostImpact);
    } else {
        m_nextProcessLineUpgradeCost = TablePrice(upgradeData.UnitUpgrade, level);
    }
}

void UpgradeCost::SetNextWorkerCount() {
    if (thisBase == nullptr) {
        return;
    }
    const int k = thisBase->currWorkerCountUpgrade;
    if (GlobalClass::isSmartData) {
        const auto& units = smartData.WorkerUnit;
        m_nextWorkerUnlockCost = (k >= 0 && k < static_cast<int>(units.size()))
                                     ? BigInteger(units[static_cast<std::size_t>(k)])
                                     : BigInteger();
    } else {
        m_nextWorkerUnlockCost = TablePrice(upgradeData.WorkerCount, k);
    }
}

void UpgradeCost::SetNextWorkerSpeedUpgrade() {
    if (thisBase == nullptr) {
        return;
    }
    const int level = thisBase->currWorkerSpeedUpgrade;
    if (GlobalClass::isSmartData) {
        const GameData& g = GetGameData();
        AdvanceGrowing(m_nextWorkerSpeedUpgradeCost, m_prevWorkerSpeedUpgradeCost, level, g.WorkerSpeed_Count,
                       g.WorkerSpeed_CostImpact);
    } else {
        m_nextWorkerSpeedUpgradeCost = TablePrice(upgradeData.WorkerSpeed, level);
    }
}

void UpgradeCost::SetNextWorkerCapacityUpgrade() {
    if (thisBase == nullptr) {
        return;
    }
    const int level = thisBase->currWorkerCapacityUpgrade;
    if (GlobalClass::isSmartData) {
        const GameData& g = GetGameData();
        AdvanceGrowing(m_nextWorkerCapacityUpgradeCost, m_prevWorkerCapacityUpgradeCost, level,
                       g.WorkerCapacity_Count, g.WorkerCapacity_CostImpact);
    } else {
        m_nextWorkerCapacityUpgradeCost = TablePrice(upgradeData.WorkerCapacity, level);
    }
}

void UpgradeCost::SetNextTruckCount() {
    if (thisBase == nullptr) {
        return;
    }
    const int level = thisBase->currTruckCountIndex;
    if (GlobalClass::isSmartData) {
        const GameData& g = GetGameData();
        AdvanceGrowing(m_nextTruckCountUpgradeCost, m_prevTruckCountUpgradeCost, level, g.TruckCount_Count,
                       g.TruckCount_CostImpact);
    } else {
        m_nextTruckCountUpgradeCost = TablePrice(upgradeData.TruckCount, level);
    }
}

void UpgradeCost::SetNextTruckLoadSpeedUpgrade() {
    if (thisBase == nullptr) {
        return;
    }
    const int level = thisBase->currTruckLoadUpgradeIndex;
    if (GlobalClass::isSmartData) {
        const GameData& g = GetGameData();
        AdvanceGrowing(m_nextTruckLoadSpeedUpgradeCost, m_prevTruckLoadSpeedUpgradeCost, level,
                       g.TruckLoad_Count, g.TruckLoad_CostImpact);
    } else {
        m_nextTruckLoadSpeedUpgradeCost = TablePrice(upgradeData.TruckLoading, level);
    }
}

void UpgradeCost::SetNextTruckCapacityUpgrade() {
    if (thisBase == nullptr) {
        return;
    }
    const int level = thisBase->currTruckCapacityUpgrade;
    if (GlobalClass::isSmartData) {
        const GameData& g = GetGameData();
        AdvanceGrowing(m_nextTruckCapacityUpgradeCost, m_prevTruckCapacityUpgradeCost, level,
                       g.TruckCap_Count, g.TruckCap_CostImpact);
    } else {
        m_nextTruckCapacityUpgradeCost = TablePrice(upgradeData.TruckCapacity, level);
    }
}

bool UpgradeCost::Affordable(const BigInteger& price) {
    const GameplayManager* manager = GameplayManager::instance();
    return manager != nullptr && manager->CheckForSufficientCredit(price);
}

int UpgradeCost::CheckGroup(int& last, bool isForced, const BigInteger& a, const BigInteger& b,
                            const BigInteger& c) {
    if (last == -1) {
        return -1;
    }
    if (last == 1 && !isForced) {
        return 1;
    }
    int result = 0;
    if ((!a.IsZero() && Affordable(a)) || (!b.IsZero() && Affordable(b)) || (!c.IsZero() && Affordable(c))) {
        result = 1;
    } else if (a.IsZero() && b.IsZero() && c.IsZero()) {
        result = -1;
    }
    last = result;
    return result;
}

int UpgradeCost::OnCheckForUpdateForProduction(bool isForced) {
    return CheckGroup(lastProductionCheckVal, isForced, m_nextSubProductCost, m_nextProcessLineUnlockCost,
                      m_nextProcessLineUpgradeCost);
}

int UpgradeCost::OnCheckForUpdateForTruck(bool isForced) {
    return CheckGroup(lastTruckCheckVal, isForced, m_nextTruckCountUpgradeCost,
                      m_nextTruckLoadSpeedUpgradeCost, m_nextTruckCapacityUpgradeCost);
}

bool UpgradeCost::CheckForMaxUpgrade() {
    const bool complete = m_nextTruckCapacityUpgradeCost.IsZero() && m_nextSubProductCost.IsZero() &&
                          m_nextProductUpgradeCost.IsZero() && m_nextProcessLineUnlockCost.IsZero() &&
                          m_nextProcessLineUpgradeCost.IsZero() && m_nextWorkerUnlockCost.IsZero() &&
                          m_nextWorkerSpeedUpgradeCost.IsZero() && m_nextWorkerCapacityUpgradeCost.IsZero() &&
                          m_nextTruckCountUpgradeCost.IsZero() && m_nextTruckLoadSpeedUpgradeCost.IsZero();
    if (complete) {
        const int index = thisBase != nullptr ? thisBase->factoryindex : factoryIndex;
        engine::log::Info("factory {} has every upgrade: factory_victory", index);
    }
    return complete;
}

}  // namespace game
