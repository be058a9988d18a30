/*
 * Checks the prices that the UpgradeCost component offers for a factory's next purchases, in the
 * formula economy and in the table economy. A test selects the economy through the static flag
 * GlobalClass::isSmartData, writes levels into the FactoryBase component on the same node, runs
 * one or more setters and reads the m_next... prices back. The order matters, because a setter
 * works from the levels and the flag as they stand when it is called. A price of zero means sold
 * out, and the affordability and victory checks at the end build on that meaning. The flag and the
 * service pointers are process-wide, so the tests that compute prices set the economy first.
 */
#include "game/factory/upgrade_cost.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/support/log_capture.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/world/analytic_manager.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/analytics/analytics_client.h"
#include "services/analytics/memory_event_sink.h"

namespace {

using game::BigInteger;
using game::FactoryBase;
using game::GameplayManager;
using game::GlobalClass;
using game::UpgradeCost;

// A factory object with its cost component and a game manager holding the default tuning values
// (every rate 0.105 in single precision, every level count 10).
class UpgradeCostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world.MakeCurrent();
        manager = world.CreateNode("GameplayManager")->AddComponent<GameplayManager>();
        // The factory and the cost component must share one node. The assertion below proves that
        // they are linked; without the link, levels written through `factory` would not reach the
        // prices under test.
        engine::Node* node = world.CreateNode("Factory");
        factory = node->AddComponent<FactoryBase>();
        cost = node->AddComponent<UpgradeCost>();
        ASSERT_EQ(cost->thisBase, factory);
    }
    // Formula economy, every base cost 1,000.
    void UseFormulas() {
        // The flag is static and keeps its value after a test ends, so it has to be set again
        // wherever formula prices are expected.
        GlobalClass::isSmartData = true;
        auto& s = cost->smartData;
        s.UnlockCost = "5000";
        s.Product_BaseCost = 1000;
        s.FactorySpeed_BaseCost = 1000;
        s.WorkerLoading_BaseCost = 1000;
        s.WorkerCapacity_BaseCost = 1000;
        s.TruckCount_BaseCost = 1000;
        s.TruckLoad_BaseCost = 1000;
        s.TruckCap_BaseCost = 1000;
        // These two lists hold one price per unit, not a base that grows. Their lengths limit the
        // purchases: index 3 for lines and index 2 for workers lie past the end and give a price
        // of zero.
        s.ProductUnit = {100, 200, 300};
        s.WorkerUnit = {50, 60};
    }

    // Writes the levels alone; the stored prices stay as they were until a setter runs. The ten
    // arguments are plain integers, so the compiler cannot catch two of them being swapped.
    void SetLevels(int product, int sub, int lines, int lineSpeed, int workers, int workerSpeed,
                   int workerCap, int trucks, int truckLoad, int truckCap) {
        factory->currProductIndex = product;
        factory->currCostSubIndex = sub;
        factory->currProcessLines = lines;
        factory->currProcessLineSpeedUpgradeIndex = lineSpeed;
        factory->currWorkerCountUpgrade = workers;
        factory->currWorkerSpeedUpgrade = workerSpeed;
        factory->currWorkerCapacityUpgrade = workerCap;
        factory->currTruckCountIndex = trucks;
        factory->currTruckLoadUpgradeIndex = truckLoad;
        factory->currTruckCapacityUpgrade = truckCap;
    }

    // The growth step applied n times, worked out independently in double arithmetic on integers
    // that stay far below 2^53.
    static long long GrownRef(long long base, int n) {
        // The rate must pass through single precision first. 0.105f widens to about 0.1049999967,
        // so 1000 times the rate is just under 105 and truncates to 104.
        const double rate = static_cast<double>(0.105f);
        for (int i = 0; i < n; ++i) {
            // The increment is truncated at each step, not once at the end. From 1000 the ladder
            // runs 1104, 1219, 1346, 1487, 1643, while truncating only after two steps would give
            // 1221 instead of 1219.
            base += static_cast<long long>(static_cast<double>(base) * rate);
        }
        return base;
    }

    // The three pointers below refer to components created in this world, and no test deletes them
    // itself.
    engine::World world{7};
    GameplayManager* manager = nullptr;
    FactoryBase* factory = nullptr;
    UpgradeCost* cost = nullptr;
};

// Past the double range the step is exact: x + x * 0.35f, where 0.35f is 11744051 / 2^25.
TEST_F(UpgradeCostTest, GrowthStepPastTheDoubleRangeIsExactNotThrown) {
    // This number has 401 digits, far above the largest double of about 1.8e308, so the step
    // cannot get its result by converting the price to a double.
    const BigInteger x = BigInteger::Parse("1" + std::string(400, '0'));
    BigInteger grown;
    ASSERT_NO_THROW(grown = UpgradeCost::GrowthStep(x, 0.35f));
    // 10^400 is divisible by 2^25, so the product has no fraction to truncate. The sum keeps 401
    // digits: the 26 written here and 375 zeros.
    EXPECT_EQ(grown.ToString(), "13499999940395355224609375" + std::string(375, '0'));
    // A price that grows past 1.8e308 on the way keeps growing.
    BigInteger price(1000);
    // A step adds about 0.13 decimal digits, so a price starting at 1000 leaves the double range
    // near level 2340. 2600 steps therefore cross the border and go on for a while, ending at
    // roughly 340 digits.
    for (int level = 0; level < 2600; ++level) {
        ASSERT_NO_THROW(price = UpgradeCost::GrowthStep(price, 0.35f)) << level;
    }
    EXPECT_GT(price.ToString().size(), 330u);
}

TEST_F(UpgradeCostTest, GrowthStepUsesTheSinglePrecisionRate) {
    EXPECT_EQ(UpgradeCost::GrowthStep(BigInteger(1000), 0.105f), BigInteger(1104));
    EXPECT_EQ(UpgradeCost::GrowthStep(BigInteger(1104), 0.105f), BigInteger(1219));
    // Truncation leaves very small prices unchanged: 9 x 0.105f is about 0.94 and adds nothing, so
    // this price would stay at 9 forever. 10 is the smallest price that moves, by 1.
    EXPECT_EQ(UpgradeCost::GrowthStep(BigInteger(9), 0.105f), BigInteger(9));
    EXPECT_EQ(UpgradeCost::GrowthStep(BigInteger(10), 0.105f), BigInteger(11));
    // Far beyond 64 bits the step still grows by the double product, truncated.
    const BigInteger big = BigInteger::Parse("1000000000000000000000000000000");
    const BigInteger grown = UpgradeCost::GrowthStep(big, 0.5f);
    EXPECT_EQ(grown, big + BigInteger::FromDoubleTrunc(big.ToDouble() * 0.5));
}

// One row: levels of the factory and the price every growing kind then offers.
struct GrowingCase {
    const char* name;
    int level;                  // the level of every growing kind but the product
    long long expectedUpgrade;  // the price offered at that level
};

// At level L, below the count of 10, the price is the base grown L times: L - 1 steps to rebuild
// the current level and one more for the offer. Level 5 gives 1643 and level 9 gives 2447.
TEST_F(UpgradeCostTest, FormulaPricesOfTheGrowingKindsFollowTheLadder) {
    const std::vector<GrowingCase> cases = {
        {"level 1: no initial step, one advance", 1, 1104},
        {"level 2: one initial step, one advance", 2, 1219},
        {"level 5", 5, GrownRef(1000, 5)},
        {"level 9, the last one to buy", 9, GrownRef(1000, 9)},
        {"level 10 equals the count: sold out", 10, 0},
        {"a saved level past the count stays sold out", 40, 0},
    };
    UseFormulas();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLevels(0, 1, 0, c.level, 0, c.level, c.level, c.level, c.level, c.level);
        // One component serves all the rows, so the full recalculation has to start from the base
        // cost again. Growth left over from the previous row would show up as a price that is too
        // high.
        cost->SetAllNextData();
        const BigInteger expected(c.expectedUpgrade);
        EXPECT_EQ(cost->m_nextProcessLineUpgradeCost, expected);
        EXPECT_EQ(cost->m_nextWorkerSpeedUpgradeCost, expected);
        EXPECT_EQ(cost->m_nextWorkerCapacityUpgradeCost, expected);
        EXPECT_EQ(cost->m_nextTruckCountUpgradeCost, expected);
        EXPECT_EQ(cost->m_nextTruckLoadSpeedUpgradeCost, expected);
        EXPECT_EQ(cost->m_nextTruckCapacityUpgradeCost, expected);
    }
}

// Prices reached by buying step by step must equal those rebuilt from saved levels. If the two
// paths rounded differently, a player would see other prices after loading the game.
TEST_F(UpgradeCostTest, BuyingUpLevelByLevelOffersWhatARestoredFactoryOffers) {
    UseFormulas();
    SetLevels(0, 1, 0, 1, 0, 1, 1, 1, 1, 1);
    cost->SetAllNextData();
    // Buy every growing kind up to level 7 and the product up to level 4, one step at a time.
    for (int level = 2; level <= 7; ++level) {
        // The level goes up before the matching setter runs, because the setter prices the
        // purchase that follows the level it finds. The other five kinds repeat the same pair of
        // steps.
        factory->currProcessLineSpeedUpgradeIndex = level;
        cost->SetNextProcessLineUpgrade();
        factory->currWorkerSpeedUpgrade = level;
        cost->SetNextWorkerSpeedUpgrade();
        factory->currWorkerCapacityUpgrade = level;
        cost->SetNextWorkerCapacityUpgrade();
        factory->currTruckCountIndex = level;
        cost->SetNextTruckCount();
        factory->currTruckLoadUpgradeIndex = level;
        cost->SetNextTruckLoadSpeedUpgrade();
        factory->currTruckCapacityUpgrade = level;
        cost->SetNextTruckCapacityUpgrade();
    }
    // The product starts at level 0, so four calls bring it to level 4 while the sub index stays
    // at 1. The restored factory below is given the same pair.
    for (int product = 1; product <= 4; ++product) {
        factory->currProductIndex = product;
        cost->SetNextSubCostIndex();
    }
    // The order of this list must match `fresh` below, since the vectors are compared element by
    // element. The two unit prices are left out, so the restored factory needs no line or worker
    // count.
    const std::vector<BigInteger> bought = {cost->m_nextSubProductCost,
                                            cost->m_nextProductUpgradeCost,
                                            cost->m_nextProcessLineUpgradeCost,
                                            cost->m_nextWorkerSpeedUpgradeCost,
                                            cost->m_nextWorkerCapacityUpgradeCost,
                                            cost->m_nextTruckCountUpgradeCost,
                                            cost->m_nextTruckLoadSpeedUpgradeCost,
                                            cost->m_nextTruckCapacityUpgradeCost};

    engine::Node* other = world.CreateNode("Restored");
    auto* restoredFactory = other->AddComponent<FactoryBase>();
    auto* restored = other->AddComponent<UpgradeCost>();
    restored->smartData = cost->smartData;
    restoredFactory->currProductIndex = 4;
    restoredFactory->currCostSubIndex = 1;
    restoredFactory->currProcessLineSpeedUpgradeIndex = 7;
    restoredFactory->currWorkerSpeedUpgrade = 7;
    restoredFactory->currWorkerCapacityUpgrade = 7;
    restoredFactory->currTruckCountIndex = 7;
    restoredFactory->currTruckLoadUpgradeIndex = 7;
    restoredFactory->currTruckCapacityUpgrade = 7;
    // Runs after the tuning data and the levels are in place; both feed the recalculation.
    restored->SetAllNextData();
    const std::vector<BigInteger> fresh = {restored->m_nextSubProductCost,
                                           restored->m_nextProductUpgradeCost,
                                           restored->m_nextProcessLineUpgradeCost,
                                           restored->m_nextWorkerSpeedUpgradeCost,
                                           restored->m_nextWorkerCapacityUpgradeCost,
                                           restored->m_nextTruckCountUpgradeCost,
                                           restored->m_nextTruckLoadSpeedUpgradeCost,
                                           restored->m_nextTruckCapacityUpgradeCost};
    EXPECT_EQ(bought, fresh);
    // Equality alone would also hold if both paths were wrong in the same way, so two prices are
    // pinned to the independent reference: 2005 here and 1643 for the product.
    EXPECT_EQ(cost->m_nextProcessLineUpgradeCost, BigInteger(GrownRef(1000, 7)));
    // The product level price at level P is the base grown P + 1 times.
    EXPECT_EQ(cost->m_nextProductUpgradeCost, BigInteger(GrownRef(1000, 5)));
}

// The sub-step is a quarter of the level price, truncated: 1346 gives 336 and 2703 gives 675. The
// product level counts from 0, so level P needs P + 1 growth steps, one more than the other kinds
// need at the same number.
TEST_F(UpgradeCostTest, FormulaProductPriceAndItsQuarterSubStep) {
    struct Case {
        int product;
        long long level;
        long long sub;
    };
    const std::vector<Case> cases = {
        {0, 1104, 276},                                   // base grown once
        {2, GrownRef(1000, 3), GrownRef(1000, 3) / 4},    // base grown three times
        {9, GrownRef(1000, 10), GrownRef(1000, 10) / 4},  // the last product level
        {10, 0, 0},                                       // level = Product_Count: sold out
    };
    UseFormulas();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        // The sub index is 2 here, yet the expected sub-step is still one plain quarter. In the
        // table economy the same index multiplies the quarter.
        SetLevels(c.product, 2, 0, 1, 0, 1, 1, 1, 1, 1);
        cost->SetAllNextData();
        EXPECT_EQ(cost->m_nextProductUpgradeCost, BigInteger(c.level));
        EXPECT_EQ(cost->m_nextSubProductCost, BigInteger(c.sub));
    }
    // A level price of 1,105 gives a sub-step of 276 (a quarter, truncated).
    cost->m_prevProductUpgradeCost = BigInteger(1000);
    // The last row left the product at level 10, where it is sold out, so it has to go back to 0
    // before a price can appear.
    factory->currProductIndex = 0;
    manager->gameData.Product_CostImpact = 0.105000005f;  // 1000 x this is just above 105
    // This setter grows the previous price set above by one step: 1000 x 0.105000005f is about
    // 105.000004, which truncates to 105 and gives 1105. A quarter of that is 276.25, so the
    // sub-step becomes 276.
    cost->SetNextSubCostIndex();
    EXPECT_EQ(cost->m_nextProductUpgradeCost, BigInteger(1105));
    EXPECT_EQ(cost->m_nextSubProductCost, BigInteger(276));
}

TEST_F(UpgradeCostTest, UnitPricesAreIndexedInBothEconomies) {
    struct Case {
        bool formula;
        int lines;
        int workers;
        long long linePrice;
        long long workerPrice;
    };
    // Indexes are zero-based: two lines owned means the third entry, 300. An index equal to the
    // list length and a negative one both give zero instead of reading outside the list.
    const std::vector<Case> cases = {
        {true, 0, 0, 100, 50}, {true, 2, 1, 300, 60}, {true, 3, 2, 0, 0},  {true, -1, -1, 0, 0},
        {false, 0, 0, 7, 70},  {false, 1, 1, 8, 80},  {false, 2, 2, 0, 0},
    };
    UseFormulas();
    cost->upgradeData.UnitUnlock = {"7", "8"};
    cost->upgradeData.WorkerCount = {"70", "80"};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.formula << " " << c.lines << " " << c.workers);
        // Both price sources are filled in beforehand and the flag alone decides which one the
        // next two setters read, so the rows can switch economy without new data.
        GlobalClass::isSmartData = c.formula;
        factory->currProcessLines = c.lines;
        factory->currWorkerCountUpgrade = c.workers;
        cost->SetNextProcessLineUnlock();
        cost->SetNextWorkerCount();
        EXPECT_EQ(cost->m_nextProcessLineUnlockCost, BigInteger(c.linePrice));
        EXPECT_EQ(cost->m_nextWorkerUnlockCost, BigInteger(c.workerPrice));
    }
}

TEST_F(UpgradeCostTest, TablePricesComeFromTheLevelsEntries) {
    GlobalClass::isSmartData = false;
    auto& t = cost->upgradeData;
    // Thirty digits do not fit into 64 bits, so the unlock price has to be parsed as a big
    // integer.
    t.UnlockCost = "123456789012345678901234567890";
    // The length of this list sets the last product level. With three entries, level 2 is the last
    // and has no further sub-step to sell.
    t.ProdCostMult = {1, 2, 3};
    t.ProdUpgrade = {"1000", "2000", "5000"};
    t.UnitUpgrade = {"0", "11", "12"};
    t.WorkerSpeed = {"0", "21"};
    t.WorkerCapacity = {"0", "31"};
    t.TruckCount = {"0", "41"};
    t.TruckLoading = {"0", "51"};
    t.TruckCapacity = {"0", "61"};
    struct Case {
        int product;
        int sub;
        int level;
        long long subPrice;
        long long lineSpeed;  // the other kinds: their table's entry at `level`, 0 past the end
    };
    const std::vector<Case> cases = {
        {0, 1, 1, 1250, 11},  // 1000 + 1 x 0.25 x 1000
        {0, 3, 1, 1750, 11},
        {1, 2, 2, 3500, 12},  // 2000 + 2 x 0.25 x 3000
        {2, 1, 3, 0, 0},      // the last multiplier level: nothing more; tables end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        SetLevels(c.product, c.sub, 0, c.level, 0, c.level, c.level, c.level, c.level, c.level);
        cost->SetAllNextData();
        EXPECT_EQ(cost->m_factoryCost, BigInteger::Parse("123456789012345678901234567890"));
        EXPECT_EQ(cost->m_nextSubProductCost, BigInteger(c.subPrice));
        // In the table economy the sub-steps carry the product's price, so the level price stays
        // zero in all the rows.
        EXPECT_TRUE(cost->m_nextProductUpgradeCost.IsZero());
        EXPECT_EQ(cost->m_nextProcessLineUpgradeCost, BigInteger(c.lineSpeed));
        // The line speed table has three entries and the other five have two. At level 2 the line
        // speed therefore still costs 12 while the others are sold out.
        const bool inside = c.level < 2;
        EXPECT_EQ(cost->m_nextWorkerSpeedUpgradeCost, BigInteger(inside ? 21 : 0));
        EXPECT_EQ(cost->m_nextWorkerCapacityUpgradeCost, BigInteger(inside ? 31 : 0));
        EXPECT_EQ(cost->m_nextTruckCountUpgradeCost, BigInteger(inside ? 41 : 0));
        EXPECT_EQ(cost->m_nextTruckLoadSpeedUpgradeCost, BigInteger(inside ? 51 : 0));
        EXPECT_EQ(cost->m_nextTruckCapacityUpgradeCost, BigInteger(inside ? 61 : 0));
    }
}

TEST_F(UpgradeCostTest, TableSubStepGapIsSinglePrecision) {
    GlobalClass::isSmartData = false;
    cost->upgradeData.ProdCostMult = {1, 2};
    // 16,777,217 is not a float: it becomes 16,777,216 before the quarter is taken.
    cost->upgradeData.ProdUpgrade = {"0", "16777217"};
    SetLevels(0, 1, 0, 1, 0, 1, 1, 1, 1, 1);
    cost->SetNextSubCostIndex();
    EXPECT_EQ(cost->m_nextSubProductCost, BigInteger(4194304));
    // A falling table gives a smaller price, truncated toward zero.
    cost->upgradeData.ProdUpgrade = {"1000", "999"};
    // The gap is now -1, and a quarter of it truncates to 0. Rounding down instead would give 999.
    cost->SetNextSubCostIndex();
    EXPECT_EQ(cost->m_nextSubProductCost, BigInteger(1000));  // 1000 + trunc(-0.25)
}

TEST_F(UpgradeCostTest, TableEntriesBeyondSixtyFourBitsSellNothingAndSaySo) {
    // The capture has to exist before the setter runs, so that the message it logs is caught.
    testsupport::LogCapture log;
    GlobalClass::isSmartData = false;
    cost->upgradeData.ProdCostMult = {1, 2};
    cost->upgradeData.ProdUpgrade = {"1", "99999999999999999999"};
    // At product 0 the next price is the twenty-digit entry, which exceeds the 64-bit range. The
    // price becomes zero, the same as sold out.
    SetLevels(0, 1, 0, 1, 0, 1, 1, 1, 1, 1);
    cost->SetNextSubCostIndex();
    EXPECT_TRUE(cost->m_nextSubProductCost.IsZero());
    EXPECT_TRUE(log.Contains("64-bit"));
    // A multiplier table longer than the price table: the missing next price ends the product.
    cost->upgradeData.ProdCostMult = {1, 2, 3};
    cost->upgradeData.ProdUpgrade = {"1", "2"};
    // Level 1 is not the last by the multiplier table, which has three entries, but the price
    // table has no entry 2 for the gap.
    factory->currProductIndex = 1;
    cost->SetNextSubCostIndex();
    EXPECT_TRUE(cost->m_nextSubProductCost.IsZero());
}

TEST_F(UpgradeCostTest, FactoryPriceFollowsTheEconomyInUse) {
    game::FactorySmartData smart;
    smart.UnlockCost = "500";
    game::FactoryUpgradeData table;
    table.UnlockCost = "700";
    GlobalClass::isSmartData = true;
    // SetTuningData refreshes the factory price by itself, with no call to SetAllNextData. It
    // reads the flag during the call, so it is called again after the flag changes.
    cost->SetTuningData(smart, table);
    EXPECT_EQ(cost->m_factoryCost, BigInteger(500));
    GlobalClass::isSmartData = false;
    cost->SetTuningData(smart, table);
    EXPECT_EQ(cost->m_factoryCost, BigInteger(700));
}

// The production check over its three prices, as a table: prices (0 = sold out), credit, the
// cached value before the call, whether it is forced, and the answer.
TEST_F(UpgradeCostTest, AffordabilityChecksAndTheirCache) {
    struct Case {
        const char* name;
        long long sub, line, speed;
        long long credit;
        int last;
        bool forced;
        int expected;
    };
    // The answers are 1 for something affordable, 0 for nothing affordable yet and -1 for
    // everything sold out. A zero price has to be skipped in the comparison, otherwise a credit of
    // 50 would seem to cover a line that is sold out. The second row also shows that a cached 0 is
    // evaluated again without force.
    const std::vector<Case> cases = {
        {"nothing affordable", 100, 200, 300, 50, 0, false, 0},
        {"the cheapest equals the credit", 100, 200, 300, 100, 0, false, 1},
        {"lines sold out, product unaffordable: 0, not -1", 500, 0, 0, 50, 0, true, 0},
        {"lines sold out, speed affordable", 500, 0, 40, 50, 0, true, 1},
        {"everything sold out", 0, 0, 0, 1000000, 0, true, -1},
        {"a cached 1 stands without force", 100, 200, 300, 0, 1, false, 1},
        {"a cached 1 is re-evaluated when forced", 100, 200, 300, 0, 1, true, 0},
        {"-1 is final even with prices back", 100, 200, 300, 1000, -1, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cost->m_nextSubProductCost = BigInteger(c.sub);
        cost->m_nextProcessLineUnlockCost = BigInteger(c.line);
        cost->m_nextProcessLineUpgradeCost = BigInteger(c.speed);
        // The truck group gets the same three numbers in the same order, so one expected answer
        // serves both checks.
        cost->m_nextTruckCountUpgradeCost = BigInteger(c.sub);
        cost->m_nextTruckLoadSpeedUpgradeCost = BigInteger(c.line);
        cost->m_nextTruckCapacityUpgradeCost = BigInteger(c.speed);
        manager->playerCredit = BigInteger(c.credit);
        // Both caches are set for each row, because the calls below overwrite them with their
        // answers.
        cost->lastProductionCheckVal = c.last;
        cost->lastTruckCheckVal = c.last;
        EXPECT_EQ(cost->OnCheckForUpdateForProduction(c.forced), c.expected);
        EXPECT_EQ(cost->lastProductionCheckVal, c.expected);
        EXPECT_EQ(cost->OnCheckForUpdateForTruck(c.forced), c.expected);
        EXPECT_EQ(cost->lastTruckCheckVal, c.expected);
    }
}

// The other prices of a new component are zero, so both groups count as sold out although two
// worker purchases would be affordable.
TEST_F(UpgradeCostTest, WorkerPricesBelongToNeitherGroup) {
    cost->m_nextWorkerUnlockCost = BigInteger(1);
    cost->m_nextWorkerSpeedUpgradeCost = BigInteger(1);
    manager->playerCredit = BigInteger(10);
    EXPECT_EQ(cost->OnCheckForUpdateForProduction(true), -1);
    EXPECT_EQ(cost->OnCheckForUpdateForTruck(true), -1);
}

TEST_F(UpgradeCostTest, VictoryComesWithTheLastPurchaseOnly) {
    services::MemoryEventSink sink;
    services::AnalyticsClient analytics(sink);
    // The client has to be registered before the purchase check sends its event. It and the sink
    // are locals of this test, so the global pointer must not outlive them.
    game::GameServices::Get().analytics = &analytics;
    game::AnalyticManager::ClearInstance();
    world.CreateNode("AnalyticManager")->AddComponent<game::AnalyticManager>();
    testsupport::LogCapture log;
    UseFormulas();
    // With empty unit lists, index 0 is already past the end, so both unit purchases are sold out
    // and cannot hold back the victory.
    cost->smartData.ProductUnit = {};
    cost->smartData.WorkerUnit = {};
    // Nine of the ten values leave nothing to buy. The truck capacity at level 9 still has one
    // purchase open, at 2447.
    SetLevels(10, 1, 0, 10, 0, 10, 10, 10, 10, 9);
    cost->SetAllNextData();
    ASSERT_FALSE(cost->m_nextTruckCapacityUpgradeCost.IsZero());
    EXPECT_FALSE(cost->CheckForMaxUpgrade());
    EXPECT_FALSE(log.Contains("factory_victory"));
    EXPECT_TRUE(sink.Events().empty());
    factory->currTruckCapacityUpgrade = 10;
    // The setter has to follow the raised level so that the last open price drops to zero before
    // the check.
    cost->SetNextTruckCapacityUpgrade();
    EXPECT_TRUE(cost->CheckForMaxUpgrade());
    // The line for people and the analytics line naming the event.
    EXPECT_EQ(log.lines(), 2);
    EXPECT_TRUE(log.Contains("factory_victory"));
    EXPECT_TRUE(log.Contains("analytics event factory_victory_1"));
    EXPECT_EQ(sink.Names(services::EventService::Analytics), std::vector<std::string>{"factory_victory_1"});
    // The manager instance and the service pointers are static, so they are cleared while the
    // local client and sink still exist; a later test would otherwise reach destroyed objects.
    game::AnalyticManager::ClearInstance();
    game::GameServices::Reset();
}

}  // namespace
