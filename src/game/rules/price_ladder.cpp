/*
 * Works out what the next level of a factory upgrade costs, in two separate ways. For the formula
 * economy, GrowthOf gives base, rate and count, Grown replays the growth up to a saved level, and
 * AdvanceGrowing moves a pair of prices held by the caller on by one step. For the table economy,
 * TableOf picks a list of texts, and TablePrice or TableSubProductPrice reads an entry from it. No
 * state is kept between calls.
 */
#include "game/rules/price_ladder.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/core/log.h"
#include "game/rules/factory_smart_data.h"
#include "game/rules/factory_upgrade_data.h"
#include "game/rules/game_data.h"

namespace game::rules {

namespace {

// A table entry as a signed 64-bit integer (surrounding white space and a leading '+' allowed).
bool ParseInt64(std::string_view text, std::int64_t& out) {
    // The cast matters because isspace is undefined for a negative char, which a byte above 127
    // can be.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    // from_chars accepts a leading '-' but not a '+', so the plus has to go first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // Requiring ptr == end turns down trailing characters, as in "12a", and ec reports a number
    // outside 64 bits.
    return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

// Only the base comes from the factory's own record; rate and count come from the shared game
// data.
PriceGrowth GrowthOf(GrowingKind kind, const GameData& data, const FactorySmartData& smart) {
    switch (kind) {
        case GrowingKind::kProduct:
            return {smart.Product_BaseCost, data.Product_CostImpact, data.Product_Count};
        case GrowingKind::kProcessLineSpeed:
            return {smart.FactorySpeed_BaseCost, data.FactorySpeed_CostImpact, data.FactorySpeed_Count};
        case GrowingKind::kWorkerSpeed:
            return {smart.WorkerLoading_BaseCost, data.WorkerSpeed_CostImpact, data.WorkerSpeed_Count};
        case GrowingKind::kWorkerCapacity:
            return {smart.WorkerCapacity_BaseCost, data.WorkerCapacity_CostImpact, data.WorkerCapacity_Count};
        case GrowingKind::kTruckCount:
            return {smart.TruckCount_BaseCost, data.TruckCount_CostImpact, data.TruckCount_Count};
        case GrowingKind::kTruckLoadSpeed:
            return {smart.TruckLoad_BaseCost, data.TruckLoad_CostImpact, data.TruckLoad_Count};
        case GrowingKind::kTruckCapacity:
            return {smart.TruckCap_BaseCost, data.TruckCap_CostImpact, data.TruckCap_Count};
    }
    // Reached only for a value outside the enumerators; its count of 0 makes AdvanceGrowing offer
    // 0 at level 0 and above.
    return {};
}

const std::vector<std::string>& TableOf(GrowingKind kind, const FactoryUpgradeData& table) {
    switch (kind) {
        case GrowingKind::kProduct:
            return table.ProdUpgrade;
        case GrowingKind::kProcessLineSpeed:
            return table.UnitUpgrade;
        case GrowingKind::kWorkerSpeed:
            return table.WorkerSpeed;
        case GrowingKind::kWorkerCapacity:
            return table.WorkerCapacity;
        case GrowingKind::kTruckCount:
            return table.TruckCount;
        case GrowingKind::kTruckLoadSpeed:
            return table.TruckLoading;
        case GrowingKind::kTruckCapacity:
            return table.TruckCapacity;
    }
    return table.ProdUpgrade;
}

// The float rate is widened as it stands, so its rounding shows in the price: 10 at 0.7f adds
// 6.9999999, truncated to 6, and gives 16, not 17. An infinite or NaN rate returns x unchanged.
BigInteger GrowthStep(const BigInteger& x, float rate) {
    const double step = x.ToDouble() * static_cast<double>(rate);
    BigInteger grown(x);
    if (std::isfinite(step)) {
        grown.AddTruncated(step);
    } else if (std::isfinite(rate)) {
        // Past the double range the step is worked out exactly rather than thrown.
        grown += BigInteger::MultiplyTruncated(x, rate);
    }
    return grown;
}

// The loop can't be replaced by a power, because each step truncates: 10 at 0.5 goes 15, 22, 33,
// 49, while 10 x 1.5^4 truncates to 50. Zero or negative steps return the base.
BigInteger Grown(int base, int steps, float rate) {
    BigInteger value(base);
    for (int i = 0; i < steps; ++i) {
        value = GrowthStep(value, rate);
    }
    return value;
}

int InitialSteps(GrowingKind kind, int level, int count) {
    const int steps = kind == GrowingKind::kProduct ? level : level - 1;
    // With count 5, level 3 gives 3 steps for the product and 2 for another kind. The inner max
    // keeps clamp's bounds in order, which it requires, when count is negative.
    return std::clamp(steps, 0, std::max(count, 0));
}

void AdvanceGrowing(BigInteger& next, BigInteger& prev, int level, int count, float rate) {
    if (level < count) {
        next = GrowthStep(prev, rate);
        prev = next;
    } else {
        next = BigInteger();
    }
}

BigInteger SubProductPrice(const BigInteger& levelPrice) {
    const double quarter = levelPrice.ToDouble() * 0.25;
    return std::isfinite(quarter) ? BigInteger::FromDoubleTrunc(quarter)
                                  : BigInteger::MultiplyTruncated(levelPrice, 0.25f);
}

BigInteger UnitPrice(const std::vector<int>& prices, int index) {
    if (index < 0 || index >= static_cast<int>(prices.size())) {
        return BigInteger();
    }
    return BigInteger(prices[static_cast<std::size_t>(index)]);
}

BigInteger ParsePrice(const std::string& text) {
    BigInteger value;
    if (!BigInteger::TryParse(text, value)) {
        engine::log::Error("UpgradeCost: price \"{}\" is not a whole number; the kind counts as sold out",
                           text);
        return BigInteger();
    }
    return value;
}

// Empty text is caught first, so a factory with no price gives 0 without ParsePrice logging an
// error.
BigInteger FactoryPrice(const std::string& unlockCost) {
    return unlockCost.empty() ? BigInteger() : ParsePrice(unlockCost);
}

BigInteger TablePrice(const std::vector<std::string>& table, int level) {
    if (level < 0 || level >= static_cast<int>(table.size())) {
        return BigInteger();
    }
    return ParsePrice(table[static_cast<std::size_t>(level)]);
}

std::optional<BigInteger> TableSubProductPrice(const FactoryUpgradeData& table, int productLevel,
                                               int subStep) {
    const int p = productLevel;
    const int levels = static_cast<int>(table.ProdCostMult.size());
    const int prices = static_cast<int>(table.ProdUpgrade.size());
    // ProdCostMult counts only by its size: with 5 entries the last level that has a price is 3,
    // provided ProdUpgrade also holds entry 4.
    if (p < 0 || p >= levels - 1 || p + 1 >= prices) {
        return BigInteger();
    }
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    if (!ParseInt64(table.ProdUpgrade[static_cast<std::size_t>(p)], lo) ||
        !ParseInt64(table.ProdUpgrade[static_cast<std::size_t>(p) + 1], hi)) {
        return std::nullopt;
    }
    // The gap as a 64-bit difference made float; one that leaves the 64-bit range is taken in
    // extended precision instead of wrapping.
    std::int64_t diff = 0;
    const float gap = __builtin_sub_overflow(hi, lo, &diff)
                          ? static_cast<float>(static_cast<long double>(hi) - static_cast<long double>(lo))
                          : static_cast<float>(diff);
    // With entries 100 and 200, sub-step 2 gives 0.5 x 100 = 50 and a price of 150. Only this
    // share is rounded to single precision; lo is added as a whole number and stays exact.
    const float d = static_cast<float>(subStep) * 0.25f * gap;
    return BigInteger(lo) + BigInteger::FromDoubleTrunc(static_cast<double>(d));
}

}  // namespace game::rules
