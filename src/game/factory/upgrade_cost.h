#pragma once

// A factory's price list: the price of building the factory and of the next step of each of its
// nine upgrade kinds, and whether anything of the production or the distribution group is
// affordable (the HUD markers). Prices come either from formulas (each price grows geometrically
// from a base) or from per-level tables, as the tuning data says. A price of zero means the kind
// has nothing more to sell.
//
// The factory on the same object raises its own levels and then asks for the matching next price.
#include "engine/scene/world.h"
#include "game/rules/big_integer.h"
#include "game/rules/factory_smart_data.h"
#include "game/rules/factory_upgrade_data.h"
#include "game/rules/price_ladder.h"

namespace game {

struct GameData;
class FactoryBase;

class UpgradeCost : public engine::Component {
  public:
    FactoryUpgradeData upgradeData;
    FactorySmartData smartData;
    int factoryIndex = 0;
    BigInteger m_factoryCost;
    BigInteger m_nextSubProductCost;
    BigInteger m_nextProductUpgradeCost;
    BigInteger m_nextProcessLineUnlockCost;
    BigInteger m_nextProcessLineUpgradeCost;
    BigInteger m_nextWorkerUnlockCost;
    BigInteger m_nextWorkerSpeedUpgradeCost;
    BigInteger m_nextWorkerCapacityUpgradeCost;
    BigInteger m_nextTruckCountUpgradeCost;
    BigInteger m_nextTruckLoadSpeedUpgradeCost;
    BigInteger m_nextTruckCapacityUpgradeCost;
    BigInteger m_prevProductUpgradeCost;
    BigInteger m_prevProcessLineUpgradeCost;
    BigInteger m_prevWorkerSpeedUpgradeCost;
    BigInteger m_prevWorkerCapacityUpgradeCost;
    BigInteger m_prevTruckCountUpgradeCost;
    BigInteger m_prevTruckLoadSpeedUpgradeCost;
    BigInteger m_prevTruckCapacityUpgradeCost;
    FactoryBase* thisBase = nullptr;
    int lastProductionCheckVal = 0;
    int lastTruckCheckVal = 0;

    // Finds the factory on the same object.
    void Awake() override;

    // The game manager's tuning record.
    static const GameData& GetGameData();

    // x grown by one step at `rate`: x + trunc(x as double * rate widened to double).
    static BigInteger GrowthStep(const BigInteger& x, float rate);

    // Takes this factory's tuning records (from the tuning loader) and sets the factory price.
    void SetTuningData(const FactorySmartData& smart, const FactoryUpgradeData& table);
    // Factory price from the record of the economy in use (formula: smartData.UnlockCost, table:
    // upgradeData.UnlockCost).
    void SetupFactoryPrice();

    // All next prices from the factory's current levels; at the end of the factory's start-up.
    void SetAllNextData();
    // Formula economy: rebuilds the previous prices from the saved levels.
    void SetInitNextCost();

    void SetNextSubCostIndex();
    void SetNextProcessLineUnlock();
    void SetNextProcessLineUpgrade();
    void SetNextWorkerCount();
    void SetNextWorkerSpeedUpgrade();
    void SetNextWorkerCapacityUpgrade();
    void SetNextTruckCount();
    void SetNextTruckLoadSpeedUpgrade();
    void SetNextTruckCapacityUpgrade();

    // The next price of upgrade kind `kind` (0 product step ... 8 truck capacity, the order of the
    // factory's purchase counters); zero at the last level.
    const BigInteger& NextCostOfKind(std::size_t kind) const;

    // 1: something of the group is affordable; 0: nothing affordable now; -1: nothing left to buy.
    // Without `isForced` a cached 1 stands (credit has only grown since); -1 is final.
    int OnCheckForUpdateForProduction(bool isForced);
    int OnCheckForUpdateForTruck(bool isForced);

    // After a purchase: true (and one log line) when every next price is zero, i.e. the factory
    // is complete.
    bool CheckForMaxUpgrade();

  private:
    // The next and previous price fields of a growing kind, and the factory's level of it.
    struct GrowingPrice {
        BigInteger& next;
        BigInteger& prev;
    };
    GrowingPrice PriceOf(rules::GrowingKind kind);
    int LevelOf(rules::GrowingKind kind) const;
    // The next price of a growing kind other than the product from the factory's level of it.
    void SetNextGrowing(rules::GrowingKind kind);
    static int CheckGroup(int& last, bool isForced, const BigInteger& a, const BigInteger& b,
                          const BigInteger& c);
    static bool Affordable(const BigInteger& price);
};

}  // namespace game
