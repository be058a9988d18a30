#pragma once

// Price ladders of a factory's upgrade kinds, shared by the game's price list (UpgradeCost) and the
// economy tools. Two economies: formula mode, where the price of each growing kind starts at a base
// cost and grows one step per level, and table mode, where every price is an entry of a per-level
// table. A price of zero means the kind has nothing more to sell.
#include <optional>
#include <string>
#include <vector>

#include "game/rules/big_integer.h"

namespace game {

struct GameData;
struct FactorySmartData;
struct FactoryUpgradeData;

namespace rules {

// The seven kinds whose formula-mode price grows from a base cost, in the order a factory
// rebuilds them. Process lines and workers are not among them: their prices are listed per unit.
enum class GrowingKind {
    kProduct,
    kProcessLineSpeed,
    kWorkerSpeed,
    kWorkerCapacity,
    kTruckCount,
    kTruckLoadSpeed,
    kTruckCapacity,
};
inline constexpr GrowingKind kGrowingKinds[] = {
    GrowingKind::kProduct,        GrowingKind::kProcessLineSpeed, GrowingKind::kWorkerSpeed,
    GrowingKind::kWorkerCapacity, GrowingKind::kTruckCount,       GrowingKind::kTruckLoadSpeed,
    GrowingKind::kTruckCapacity,
};

// How one growing kind grows: its base cost (FactorySmartData), its single-precision rate and its
// number of levels (GameData).
struct PriceGrowth {
    int base = 0;
    float rate = 0.f;
    int count = 0;
};
PriceGrowth GrowthOf(GrowingKind kind, const GameData& data, const FactorySmartData& smart);

// The table-mode ladder of a kind, indexed by its level (the product's is ProdUpgrade, which is
// priced by TableSubProductPrice instead).
const std::vector<std::string>& TableOf(GrowingKind kind, const FactoryUpgradeData& table);

// x grown by one step at `rate`: x + trunc(x as double * rate widened to double).
BigInteger GrowthStep(const BigInteger& x, float rate);
// `base` grown `steps` times.
BigInteger Grown(int base, int steps, float rate);

// Growth steps that rebuild a kind's previous price from a saved level: the product level P
// itself, any other level L less one, never below 0 and never above the kind's count (a kind at
// its count offers 0 anyway).
int InitialSteps(GrowingKind kind, int level, int count);

// One formula-mode advance of a growing kind: below `count` the previous price grows one step and
// is offered (and kept as the previous price); at or above it the kind offers 0.
void AdvanceGrowing(BigInteger& next, BigInteger& prev, int level, int count, float rate);

// Formula mode: a product level is sold in sub-steps of a quarter of its price, truncated.
BigInteger SubProductPrice(const BigInteger& levelPrice);

// Formula mode, process lines and workers: entry `index` of the unit price list, 0 past its end.
BigInteger UnitPrice(const std::vector<int>& prices, int index);

// A money text of the tuning records as a price. The records are checked when they are read, so a
// text that is not a whole number means a record built by hand: it is logged and counts as 0,
// nothing to sell.
BigInteger ParsePrice(const std::string& text);
// The price of building a factory from its record's text; none given is 0.
BigInteger FactoryPrice(const std::string& unlockCost);

// Table mode: entry `level` of the table, 0 past its end. An entry that is not a whole number
// (only a record built by hand has one) is logged and counts as nothing to sell.
BigInteger TablePrice(const std::vector<std::string>& table, int level);

// Table mode, product: ProdUpgrade[P] plus the sub-step's share of the gap to the next level's
// price, s x 0.25 x (ProdUpgrade[P + 1] - ProdUpgrade[P]) in single precision, truncated. 0 when
// the table ends (the gap needs the next level's price as well). Entries that are not 64-bit whole
// numbers give no price at all (std::nullopt); the caller logs it and treats it as sold out.
std::optional<BigInteger> TableSubProductPrice(const FactoryUpgradeData& table, int productLevel,
                                               int subStep);

}  // namespace rules
}  // namespace game
