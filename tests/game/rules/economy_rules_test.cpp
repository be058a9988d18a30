// The economy's plain rules (price ladders, package value, output estimate), without a world: the
// cases where a slip would show only far up a ladder or at its ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/rules/factory_smart_data.h"
#include "game/rules/factory_upgrade_data.h"
#include "game/rules/game_data.h"
#include "game/rules/output_estimate.h"
#include "game/rules/package_value.h"
#include "game/rules/price_ladder.h"

namespace {

using game::BigInteger;
namespace rules = game::rules;

// A restored kind offers what buying level after level from the start offers: at every level of
// every growing kind, the initial steps plus one advance equal the advances of a player who bought
// each level in turn.
TEST(PriceLadderTest, ARestoredLadderOffersWhatBuyingUpToItOffers) {
    game::GameData data;
    data.Product_CostImpact = 0.35f;
    data.TruckCap_CostImpact = 0.2f;
    data.TruckCap_Count = 25;
    game::FactorySmartData smart;
    smart.Product_BaseCost = 4320;
    smart.FactorySpeed_BaseCost = 2430;
    smart.WorkerLoading_BaseCost = 1215;
    smart.WorkerCapacity_BaseCost = 10800;
    smart.TruckCount_BaseCost = 1620;
    smart.TruckLoad_BaseCost = 1890;
    smart.TruckCap_BaseCost = 405;
    for (const rules::GrowingKind kind : rules::kGrowingKinds) {
        const rules::PriceGrowth g = rules::GrowthOf(kind, data, smart);
        const int first = kind == rules::GrowingKind::kProduct ? 0 : 1;
        BigInteger boughtNext;
        BigInteger boughtPrev = rules::Grown(g.base, rules::InitialSteps(kind, first, g.count), g.rate);
        for (int level = first; level <= g.count + 1; ++level) {
            rules::AdvanceGrowing(boughtNext, boughtPrev, level, g.count, g.rate);
            BigInteger restoredPrev = rules::Grown(g.base, rules::InitialSteps(kind, level, g.count), g.rate);
            BigInteger restoredNext;
            rules::AdvanceGrowing(restoredNext, restoredPrev, level, g.count, g.rate);
            EXPECT_EQ(restoredNext, boughtNext) << "kind " << static_cast<int>(kind) << " level " << level;
            EXPECT_EQ(boughtNext.IsZero(), level >= g.count);
        }
    }
}

TEST(PriceLadderTest, TableProductSubStepsClimbAQuarterOfTheGapAndEndWithTheTable) {
    game::FactoryUpgradeData table;
    table.ProdCostMult = {1, 2, 3};
    table.ProdUpgrade = {"1000", "2000", "9223372036854775807"};
    EXPECT_EQ(rules::TableSubProductPrice(table, 0, 1), BigInteger(1250));
    EXPECT_EQ(rules::TableSubProductPrice(table, 0, 3), BigInteger(1750));
    // The gap to the last entry in single precision: 2000 + 0.25 x float(2^63 - 2001), truncated.
    EXPECT_EQ(rules::TableSubProductPrice(table, 1, 1),
              BigInteger(2000) + BigInteger(static_cast<double>(0.25f * 9223372036854773806.f)));
    EXPECT_EQ(rules::TableSubProductPrice(table, 2, 1), BigInteger());  // no next level
    table.ProdUpgrade = {"-9223372036854775808", "9223372036854775807", "0"};
    // A gap beyond the 64-bit range is taken in extended precision, not wrapped: -2^63 plus
    // 0.75 x 2^64 is 2^62.
    EXPECT_EQ(rules::TableSubProductPrice(table, 0, 3), BigInteger(std::int64_t{1} << 62));
    table.ProdUpgrade = {"1000", "lots", "0"};
    EXPECT_FALSE(rules::TableSubProductPrice(table, 0, 1).has_value());
}

TEST(PackageValueTest, TableMultiplierBlendsUpToLevelNineOnly) {
    const std::vector<int> mult = {1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 45};
    EXPECT_EQ(rules::CostMultiplier(mult, 0, 1), 2);
    EXPECT_EQ(rules::CostMultiplier(mult, 9, 3), 37 + 3);
    EXPECT_EQ(rules::CostMultiplier(mult, 10, 3), 41);  // level 10 keeps its own entry
    EXPECT_EQ(rules::CostMultiplier(mult, 11, 2), 45);  // the last entry has no next one
    EXPECT_FALSE(rules::CostMultiplier(mult, 12, 1).has_value());
    EXPECT_FALSE(rules::CostMultiplier(mult, -1, 1).has_value());
    // Multipliers beyond 2^24 are added exactly; only the step is single precision.
    EXPECT_EQ(rules::CostMultiplier({16777217, 16777221}, 0, 1), 16777218);
}

TEST(PackageValueTest, FormulaValueRoundsHalfToEven) {
    // 10 x (1 + 0.25 x 0.25 x s): 10.625 for s = 1 rounds to 11; 2 x (1 + 0.25 x 1 x 1) = 2.5 to 2.
    EXPECT_EQ(rules::ProductValue(10.0, 0.25f, 1), 11.0);
    EXPECT_EQ(rules::ProductValue(2.0, 1.0f, 1), 2.0);
    EXPECT_EQ(rules::ProductValue(rules::ProductLevelValue(65.0, 0.25f, 2), 0.25f, 1), 108.0);
    EXPECT_EQ(rules::FormulaPackageValue(1e300 * 1e300, 2), BigInteger());
}

TEST(OutputEstimateTest, SpeedsAndLoadTimesFollowTheirLevels) {
    game::GameData data;
    data.FactorySpeed_StartVal = 7;
    data.FactorySpeed_FeatureImpact = 0.1f;
    EXPECT_EQ(rules::ProductInterval(data, 1), 8.f);  // 60 / 7 in whole numbers
    EXPECT_EQ(rules::ProductInterval(data, 3), (8.f - 8.f * 0.1f) - (8.f - 8.f * 0.1f) * 0.1f);
    EXPECT_EQ(rules::PackageSpeed(data, 1), rules::kStartPackageSpeed);
    data.FactorySpeed_StartVal = 0;
    EXPECT_FALSE(rules::HasProductInterval(data));
    EXPECT_EQ(rules::ProductInterval(data, 1), 60.f);
    data.TruckLoad_StartVal = 8;
    data.TruckLoad_FeatureImpact = 0.1f;
    EXPECT_EQ(rules::TruckLoadTime(data, 2), 8.f - 8.f * 0.1f);
}

TEST(OutputEstimateTest, MaxTrucksStepAtEachLoadTimeBound) {
    const struct {
        float loadTime;
        int trucks;
    } cases[] = {{0.f, 4}, {1.49f, 4}, {1.5f, 5}, {2.f, 6},  {2.5f, 7},
                 {3.f, 8}, {4.49f, 8}, {4.5f, 9}, {5.f, 10}, {30.f, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(rules::MaxTrucksForLoadTime(c.loadTime), c.trucks) << c.loadTime;
    }
}

TEST(OutputEstimateTest, TableOutputIsZeroBelowOneTripAMinuteAndWithoutTrucks) {
    game::GameData data;
    data.TruckLoad_StartVal = 8;
    // t = 2, cycle = 40 / 2 + 8 / 8 = 21 s: 60 / 21 x 1 line = 2.857 trips, truncated to 2.
    EXPECT_EQ(rules::TableOutput(data, BigInteger(100), 2, 8.f, 1.f, 1), BigInteger(200));
    EXPECT_EQ(rules::TableOutput(data, BigInteger(100), 0, 8.f, 1.f, 1), BigInteger());
    data.TruckLoad_StartVal = 2000;  // cycle 270 s: below one trip a minute
    EXPECT_EQ(rules::TableOutput(data, BigInteger(100), 2, 8.f, 1.f, 1), BigInteger());
}

}  // namespace
