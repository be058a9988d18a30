// The factory's upgrade handlers and offers on the real main scene, headless: each handler's
// level, effect, next price, save and analytics, the pending lines, the manager videos, and the
// VIP truck, guard and expedite offers with their ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/scene/world.h"
#include "game/director/ads_manager.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/main_director.h"
#include "game/distribution/truck.h"
#include "game/distribution/truck_route.h"
#include "game/factory/factory_base.h"
#include "game/factory/factory_conveyor.h"
#include "game/factory/loading_area.h"
#include "game/factory/loading_worker.h"
#include "game/factory/package.h"
#include "game/factory/process_line.h"
#include "game/factory/upgrade_cost.h"
#include "game/rules/factory_upgrade_data.h"
#include "game/rules/player_data.h"
#include "game/support/main_scene_run.h"
#include "game/world/global_class.h"
#include "services/ads/scripted_ad_mediation.h"
#include "services/analytics/analytics_client.h"
#include "services/analytics/attribution_client.h"
#include "services/analytics/memory_event_sink.h"

namespace {

using game::BigInteger;
using game::FactoryBase;
using game::GameplayManager;
using game::LocalDataManager;
using game::PlayerData;
using game::UpgradeCost;
using game::UpgradeKind;
using services::EventService;

// The main scene of a new game, started and past its loading screen, with the analytics and
// attribution events kept in memory and the scripted ad SDK.
class UpgradeRun {
  public:
    // The members are built in declaration order, so the ad mediation can take the queue of
    // `run.world` and both clients can take `sink`. The services are registered before `Start()`,
    // so that events sent during start-up already go to this run's fakes.
    UpgradeRun() : ads(run.world.mainQueue()), analytics(sink), attribution(sink, "KEY") {
        game::GameServices& s = game::GameServices::Get();
        s.ads = &ads;
        s.analytics = &analytics;
        s.attribution = &attribution;
        EXPECT_TRUE(run.Start());
        // Five seconds of game time carry the run past the loading screen; the tests read
        // factories and prices that count on a finished initialisation.
        run.runner.RunFor(5.0);
        manager = run.manager();
        EXPECT_TRUE(manager != nullptr && manager->isInitCompleted);
        candy = manager->factories[0];
        EXPECT_FALSE(candy->isRapidFill());
        // Drops the events of start-up, so that the exact counts and name lists in the tests begin
        // at zero.
        sink.Clear();
    }

    int Analytics(std::string_view name) const { return sink.Count(EventService::Analytics, name); }
    int Attribution(std::string_view name) const { return sink.Count(EventService::Attribution, name); }
    // "upgrade_feature" events with this unlock type and factory 0.
    int UnitEvents(const std::string& type) const {
        // The match is strict: exactly two parameters, first `unlock_type` as a string, then
        // `factory_id` as a 64-bit integer. An event with the two swapped, or with another type in
        // either place, is not counted.
        int n = 0;
        for (const auto& e : sink.Events()) {
            if (e.service != EventService::Analytics || e.name != "upgrade_feature" ||
                e.parameters.size() != 2) {
                continue;
            }
            // `std::get_if` gives null when the value holds another type, which is why both
            // pointers are tested before they are read.
            const auto* unit = std::get_if<std::string>(&e.parameters[0].value);
            const auto* factory = std::get_if<std::int64_t>(&e.parameters[1].value);
            if (e.parameters[0].name == "unlock_type" && unit != nullptr && *unit == type &&
                e.parameters[1].name == "factory_id" && factory != nullptr && *factory == 0) {
                ++n;
            }
        }
        return n;
    }
    // The player data in memory. `Stored()` reads the store instead, so a test that checks both
    // can tell a changed level from a saved one.
    PlayerData& data() { return LocalDataManager::instance()->GetPlayerData(); }
    // The saved array under `key` as the store holds it now.
    std::string Stored(std::string_view key) const { return run.store.GetString(key); }

    // Must stay ahead of `ads`, whose constructor takes the queue of this run's world. In the same
    // way `sink` stays ahead of the two clients that write to it.
    gametest::MainSceneRun run;
    services::ScriptedAdMediation ads;
    services::MemoryEventSink sink;
    services::AnalyticsClient analytics;
    services::AttributionClient attribution;
    GameplayManager* manager = nullptr;
    // Factory 0, borrowed from the manager's list. It is the factory that `UnitEvents()` filters
    // for, and saved arrays are read at index 0 for it.
    FactoryBase* candy = nullptr;
};

// Table-driven: each case names one upgrade and how to read its level, saved level, store key,
// event names and price. One loop then runs the same checks on all of them, so a new upgrade kind
// needs a row here and an entry in the key list of the loop.
TEST(FactoryUpgradesTest, EachHandlerRaisesItsLevelTakesItsNextPriceSavesAndLogs) {
    struct Case {
        UpgradeKind kind;
        // Reads the live level on the factory, while `saved` reads the level of factory 0 in the
        // player data. Both must show the same new number after a purchase.
        std::function<int(const FactoryBase&)> level;
        std::function<int(const PlayerData&)> saved;
        std::string_view key;
        const char* unit;
        // Returns a reference into the cost component, so the same accessor shows the new offer
        // once the handler has run.
        std::function<const BigInteger&(const UpgradeCost&)> price;
        // The price the next level is offered at, from the cost component before the purchase.
        std::function<BigInteger(const UpgradeCost&, const game::GameData&)> expected;
        const char* attribution;  // the candy factory's event (followed by the new level), or null
    };
    // Builds the `expected` function for prices that grow by a rate. It takes pointers to members,
    // one for the previous cost and one for the rate, and applies a single growth step. Both
    // pointers are captured by value, so the returned lambda does not depend on this call's
    // arguments.
    auto grown = [](auto prev, auto rate) {
        return [prev, rate](const UpgradeCost& c, const game::GameData& g) {
            return UpgradeCost::GrowthStep(c.*prev, g.*rate);
        };
    };
    // For the product the expected price is the present one, because a new game goes from
    // sub-level 1 to 2 and sub-levels of one product level cost the same. Lines and workers take
    // their prices from tables, the other kinds from a growth step.
    const std::vector<Case> cases = {
        {UpgradeKind::Product, [](const FactoryBase& f) { return f.currCostSubIndex; },
         [](const PlayerData& d) { return d.currSubProduct[0]; }, LocalDataManager::kCurrentSubProductKey,
         "product_upgrade", [](const UpgradeCost& c) -> const BigInteger& { return c.m_nextSubProductCost; },
         [](const UpgradeCost& c, const game::GameData&) { return c.m_nextSubProductCost; },
         "candy_product_value_"},
        {UpgradeKind::ProcessLine, [](const FactoryBase& f) { return f.currProcessLines; },
         [](const PlayerData& d) { return d.processLinesUnlocked[0]; },
         LocalDataManager::kProcessLinesUnlockedKey, "process_line_buy",
         [](const UpgradeCost& c) -> const BigInteger& { return c.m_nextProcessLineUnlockCost; },
         [](const UpgradeCost& c, const game::GameData&) {
             // Evaluated before the purchase, so the + 1 stands for the level about to be reached.
             // With one line owned the entry read is `ProductUnit[2]`, the price offered once the
             // second line is bought. `at()` throws if the table is too short.
             return BigInteger(
                 c.smartData.ProductUnit.at(static_cast<std::size_t>(c.thisBase->currProcessLines) + 1));
         },
         nullptr},
        {UpgradeKind::ProcessLineSpeed,
         [](const FactoryBase& f) { return f.currProcessLineSpeedUpgradeIndex; },
         [](const PlayerData& d) { return d.processUnitSpeed[0]; }, LocalDataManager::kProcessUnitSpeedKey,
         "process_line_upgrade",
         [](const UpgradeCost& c) -> const BigInteger& { return c.m_nextProcessLineUpgradeCost; },
         grown(&UpgradeCost::m_prevProcessLineUpgradeCost, &game::GameData::FactorySpeed_CostImpact),
         nullptr},
        {UpgradeKind::WorkerCount, [](const FactoryBase& f) { return f.currWorkerCountUpgrade; },
         [](const PlayerData& d) { return d.workerCount[0]; }, LocalDataManager::kWorkerCountKey,
         "worker_count_buy",
         [](const UpgradeCost& c) -> const BigInteger& { return c.m_nextWorkerUnlockCost; },
         [](const UpgradeCost& c, const game::GameData&) {
             // The same indexing as for lines: one worker owned before the purchase means that
             // `WorkerUnit[2]` is the offer after it.
             return BigInteger(
                 c.smartData.WorkerUnit.at(static_cast<std::size_t>(c.thisBase->currWorkerCountUpgrade) + 1));
         },
         "candy_total_workers_"},
        {UpgradeKind::WorkerSpeed, [](const FactoryBase& f) { return f.currWorkerSpeedUpgrade; },
         [](const PlayerData& d) { return d.workerSpeed[0]; }, LocalDataManager::kWorkerSpeedKey,
         "worker_speed_buy",
         [](const UpgradeCost& c) -> const BigInteger& { return c.m_nextWorkerSpeedUpgradeCost; },
         grown(&UpgradeCost::m_prevWorkerSpeedUpgradeCost, &game::GameData::WorkerSpeed_CostImpact), nullptr},
        {UpgradeKind::WorkerCapacity, [](const FactoryBase& f) { return f.currWorkerCapacityUpgrade; },
         [](const PlayerData& d) { return d.workerCapacity[0]; }, LocalDataManager::kWorkerCapacityKey,
         "worker_capacity_buy",
         [](const UpgradeCost& c) -> const BigInteger& { return c.m_nextWorkerCapacityUpgradeCost; },
         grown(&UpgradeCost::m_prevWorkerCapacityUpgradeCost, &game::GameData::WorkerCapacity_CostImpact),
         "candy_worker_capacity_"},
        {UpgradeKind::TruckCount, [](const FactoryBase& f) { return f.currTruckCountIndex; },
         [](const PlayerData& d) { return d.trucksCount[0]; }, LocalDataManager::kTruckCountKey,
         "truck_count",
         [](const UpgradeCost& c) -> const BigInteger& { return c.m_nextTruckCountUpgradeCost; },
         grown(&UpgradeCost::m_prevTruckCountUpgradeCost, &game::GameData::TruckCount_CostImpact),
         "candy_total_trucks_"},
        {UpgradeKind::TruckLoadSpeed, [](const FactoryBase& f) { return f.currTruckLoadUpgradeIndex; },
         [](const PlayerData& d) { return d.truckLoadSpeed[0]; }, LocalDataManager::kTruckLoadSpeedKey,
         "truck_load_speed",
         [](const UpgradeCost& c) -> const BigInteger& { return c.m_nextTruckLoadSpeedUpgradeCost; },
         grown(&UpgradeCost::m_prevTruckLoadSpeedUpgradeCost, &game::GameData::TruckLoad_CostImpact),
         nullptr},
        {UpgradeKind::TruckCapacity, [](const FactoryBase& f) { return f.currTruckCapacityUpgrade; },
         [](const PlayerData& d) { return d.truckCapacity[0]; }, LocalDataManager::kTruckCapacityKey,
         "truck_capacity",
         [](const UpgradeCost& c) -> const BigInteger& { return c.m_nextTruckCapacityUpgradeCost; },
         grown(&UpgradeCost::m_prevTruckCapacityUpgradeCost, &game::GameData::TruckCap_CostImpact), nullptr},
    };
    for (const Case& c : cases) {
        // The enum value is part of the event name and counts from 1, so renumbering `UpgradeKind`
        // would change the analytics names as well as the counter index below.
        const int feature = static_cast<int>(c.kind);
        SCOPED_TRACE(c.unit);
        // A new run for each case, so that levels, prices and event counts of one upgrade can't
        // leak into the next.
        UpgradeRun r;
        FactoryBase& f = *r.candy;
        // A reference on purpose: it is read before the purchase for the expected price and after
        // it for the actual one.
        const UpgradeCost& cost = *f.thisUpgrades;
        const int before = c.level(f);
        // Has to be worked out before `BuyUpgrade()`, since it reads the previous costs and levels
        // that the purchase moves on.
        const BigInteger expectedPrice = c.expected(cost, r.manager->gameData);
        // A copy of the credit. No frame runs between here and the checks, so no truck income can
        // change it and exact equality holds.
        const BigInteger credit = r.manager->playerCredit;
        f.BuyUpgrade(c.kind);
        EXPECT_EQ(c.level(f), before + 1);
        EXPECT_EQ(c.price(cost), expectedPrice);
        EXPECT_EQ(c.saved(r.data()), before + 1);
        // Saved at once, with the credit: the store holds the new array.
        EXPECT_EQ(r.Stored(c.key),
                  LocalDataManager::JoinLevels([&] {
                      // The lambda picks the array that belongs to the case's key and joins it the
                      // way the store does. A key absent from the list leaves `levels` at zero, so
                      // the comparison would fail for a level of 1 or more.
                      PlayerData::Levels levels{};
                      PlayerData copy = r.data();
                      const std::vector<std::pair<std::string_view, PlayerData::Levels*>> arrays = {
                          {LocalDataManager::kCurrentSubProductKey, &copy.currSubProduct},
                          {LocalDataManager::kProcessLinesUnlockedKey, &copy.processLinesUnlocked},
                          {LocalDataManager::kProcessUnitSpeedKey, &copy.processUnitSpeed},
                          {LocalDataManager::kWorkerCountKey, &copy.workerCount},
                          {LocalDataManager::kWorkerSpeedKey, &copy.workerSpeed},
                          {LocalDataManager::kWorkerCapacityKey, &copy.workerCapacity},
                          {LocalDataManager::kTruckCountKey, &copy.trucksCount},
                          {LocalDataManager::kTruckLoadSpeedKey, &copy.truckLoadSpeed},
                          {LocalDataManager::kTruckCapacityKey, &copy.truckCapacity},
                      };
                      for (const auto& [key, array] : arrays) {
                          if (key == c.key) {
                              levels = *array;
                          }
                      }
                      return levels;
                  }())
                      .view());
        // The handler writes the credit along with the level. As nothing was charged, the stored
        // text is the amount held before the purchase.
        EXPECT_EQ(r.Stored(LocalDataManager::kPlayerCreditKey), credit.ToString());
        // The handler charges nothing: its caller pays.
        EXPECT_EQ(r.manager->playerCredit, credit);
        // The factory number in this name counts from 1, while the `factory_id` parameter checked
        // by `UnitEvents()` counts from 0.
        EXPECT_EQ(r.Analytics("upgrade_" + std::to_string(feature) + "_unlocked_factory_1"), 1);
        EXPECT_EQ(r.UnitEvents(c.unit), 1);
        // A null name leaves attribution unchecked for that case. Otherwise the new level is
        // appended: a second worker gives `candy_total_workers_2`.
        if (c.attribution != nullptr) {
            EXPECT_EQ(r.Attribution(c.attribution + std::to_string(before + 1)), 1);
        }
        // The counters start at index 0 and the kinds at 1, hence the shift by one.
        EXPECT_EQ(f.counters.upgradesBought[static_cast<std::size_t>(feature - 1)], 1);
    }
}

// Uses index 3 because factory 0 could not tell the two ways of counting apart as clearly: here
// the name must say 4 and the parameter must say 3.
TEST(FactoryUpgradesTest, TheFeatureEventCountsTheFactoryFromOneAndTheUnitFromZero) {
    UpgradeRun r;
    FactoryBase& f = *r.manager->factories[3];
    r.manager->DebugUnlockFactory(1);
    r.manager->DebugUnlockFactory(2);
    r.manager->DebugUnlockFactory(3);
    r.run.runner.RunFor(1.0);
    // Unlocking may log events of its own; clearing after the wait lets the next check compare the
    // complete list of names.
    r.sink.Clear();
    f.BuyUpgrade(UpgradeKind::WorkerSpeed);
    // Compares the whole list, so it also fixes the order: the numbered event first, then
    // `upgrade_feature`. The code below relies on this when it takes the last event.
    EXPECT_EQ(r.sink.Names(EventService::Analytics),
              (std::vector<std::string>{"upgrade_5_unlocked_factory_4", "upgrade_feature"}));
    const auto& unit = r.sink.Events().back().parameters;
    ASSERT_EQ(unit.size(), 2u);
    EXPECT_EQ(unit[0].value, services::EventValue{std::string("worker_speed_buy")});
    // The comparison covers the type held as well as the number, so the value is spelled as a
    // 64-bit integer.
    EXPECT_EQ(unit[1].value, services::EventValue{std::int64_t{3}});
    EXPECT_TRUE(r.sink.Names(EventService::Attribution).empty())
        << "only the candy factory sends attribution";
}

// Sub-levels run from 1 to 3. Starting at 0/1, two purchases reach 0/3, the third wraps to 1/1,
// and the fourth goes on to 1/2, which shows that counting resumes normally after the wrap.
TEST(FactoryUpgradesTest, ProductSubLevelsWrapIntoTheNextProductLevel) {
    UpgradeRun r;
    FactoryBase& f = *r.candy;
    ASSERT_EQ(f.currProductIndex, 0);
    ASSERT_EQ(f.currCostSubIndex, 1);
    const double impact = r.manager->gameData.Product_FeatureImpact;
    const double start = f.prevProductCost;
    // Copies of the starting offers. The loop compares later prices with them, so references would
    // follow the changes and prove nothing.
    const BigInteger subPrice = f.thisUpgrades->m_nextSubProductCost;
    const BigInteger levelPrice = f.thisUpgrades->m_nextProductUpgradeCost;
    struct Step {
        int product;
        int sub;
        double base;  // prevProductCost after the purchase
        const char* attribution;
    };
    // The base value grows only on the wrap, by the impact as a fraction. With an impact of 0.2, a
    // base of 10 would become 12 and stay there for all sub-levels of product level 1.
    const double grownBase = start + start * impact;
    // The attribution number keeps rising through the wrap: it equals three times the product
    // level plus the sub-level, so 0/3 gives 3 and 1/1 gives 4.
    const std::vector<Step> steps = {
        {0, 2, start, "candy_product_value_2"},
        {0, 3, start, "candy_product_value_3"},
        {1, 1, grownBase, "candy_product_value_4"},  // the wrap: one growth step of the value
        {1, 2, grownBase, "candy_product_value_5"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.product << "/" << s.sub);
        f.OnProductUpgrade();
        EXPECT_EQ(f.currProductIndex, s.product);
        EXPECT_EQ(f.currCostSubIndex, s.sub);
        EXPECT_DOUBLE_EQ(f.prevProductCost, s.base);
        // Each sub-level adds a quarter of the impact to the base. For a base of 100, an impact of
        // 0.2 and sub-level 2 that is 100 + 100 x 0.2 x 0.25 x 2 = 110. `nearbyint` sends exact
        // halves to the even neighbour in the default rounding mode, so `round` could differ by
        // one.
        EXPECT_DOUBLE_EQ(f.currProductCost, std::nearbyint(s.base + s.base * impact * 0.25 * s.sub));
        EXPECT_EQ(f.packageOutput, BigInteger::FromDoubleTrunc(f.currProductCost));
        EXPECT_EQ(r.Attribution(s.attribution), 1);
        EXPECT_EQ(r.data().currProduct[0], s.product);
        EXPECT_EQ(r.data().currSubProduct[0], s.sub);
        if (s.product == 0) {
            // Within a level every sub-level costs the same quarter of the level's price.
            EXPECT_EQ(f.thisUpgrades->m_nextSubProductCost, subPrice);
        } else {
            // Grown from the price at the start of the test, not from the last one, because both
            // steps at product level 1 must show the same single growth.
            const BigInteger next =
                UpgradeCost::GrowthStep(levelPrice, r.manager->gameData.Product_CostImpact);
            EXPECT_EQ(f.thisUpgrades->m_nextProductUpgradeCost, next);
            // The quarter is cut off, not rounded: a level price of 1250 gives 312.5 and so a
            // sub-level price of 312.
            EXPECT_EQ(f.thisUpgrades->m_nextSubProductCost,
                      BigInteger::FromDoubleTrunc(next.ToDouble() * 0.25));
        }
    }
    EXPECT_EQ(r.UnitEvents("product_upgrade"), 4);
    // The stored array lists the factories in order, separated by bars, so its first entry is the
    // candy factory's product level.
    EXPECT_EQ(r.Stored(LocalDataManager::kCurrentProductKey).substr(0, 2), "1|");
}

// The table economy: a purchase offers and pays what a restart at the new sub-level would.
TEST(FactoryUpgradesTest, TableEconomyProductUpgradesNeverLowerThePackageValue) {
    UpgradeRun r;
    FactoryBase& f = *r.candy;
    // Switched after the scene has started with the other economy, so the values already derived
    // are stale until the three recalculations below have run.
    game::GlobalClass::isSmartData = false;
    game::FactoryUpgradeData table;
    table.BaseCost = 10;
    table.ProdCostMult = {1, 5, 21, 85};
    table.ProdUpgrade = {"100", "500", "2500", "12500"};
    // The factory and its cost component each hold their own copy of the table. Setting just one
    // would make values and prices come from different tables.
    f.upgradeData = table;
    f.thisUpgrades->upgradeData = table;
    // Assigning the tables recomputes nothing by itself. These calls refresh the multiplier, the
    // offers and the package value, which the first step checks before anything is bought.
    f.CalculateCostMultiplier();
    f.thisUpgrades->SetAllNextData();
    f.UpdateOutput();
    struct Step {
        int product;
        int sub;
        std::int64_t multiplier;  // ProdCostMult[P] + trunc(s x 0.25 x gap)
        int price;                // ProdUpgrade[P] + trunc(s x 0.25 x price gap)
    };
    // Level 0 has a multiplier gap of 5 - 1 = 4 and a price gap of 400, so a sub-level adds 1 and
    // 100. Level 1 has gaps of 16 and 2000, so a sub-level adds 4 and 500.
    const std::vector<Step> steps = {
        {0, 1, 1 + 1, 100 + 100},  // start: sub-level 1 of level 0
        {0, 2, 1 + 2, 100 + 200}, {0, 3, 1 + 3, 100 + 300},
        {1, 1, 5 + 4, 500 + 500}, {1, 2, 5 + 8, 500 + 1000},
    };
    BigInteger value;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(testing::Message() << s.product << "/" << s.sub);
        // The first step checks the state before any purchase, so four purchases cover five steps.
        if (i > 0) {
            f.OnProductUpgrade();
        }
        EXPECT_EQ(f.currProductIndex, s.product);
        EXPECT_EQ(f.currCostSubIndex, s.sub);
        EXPECT_EQ(f.currCostMultiplier, s.multiplier);
        EXPECT_EQ(f.packageOutput, BigInteger(s.multiplier * table.BaseCost));
        // Compares with the value of the step before. With a base cost of 10 the values are 20,
        // 30, 40, 90 and 130, so the value also rises across the wrap from 0/3 to 1/1.
        EXPECT_GT(f.packageOutput, value);
        value = f.packageOutput;
        EXPECT_EQ(f.thisUpgrades->m_nextSubProductCost, BigInteger(s.price));
    }
}

TEST(FactoryUpgradesTest, LinesBoughtInOneVisitAreBuiltThreeAndAHalfSecondsApartInOrder) {
    UpgradeRun r;
    FactoryBase& f = *r.candy;
    ASSERT_EQ(f.currProcessLines, 1);
    const BigInteger output = f.currOutput;
    // A purchase only queues the line. Nothing is built until `CheckPendingProcessLines()` is
    // started as a routine, as the hidden render objects below confirm.
    f.OnProcessLinePurchase();
    f.OnProcessLinePurchase();
    ASSERT_EQ(f.currProcessLines, 3);
    // Pending entries are indexes into `processLines`, so 1 and 2 mean the second and third line.
    EXPECT_EQ(f.PendingLines(), (std::vector<int>{1, 2}));
    // The estimate counts the lines at once, and the second belt runs before its line exists.
    EXPECT_EQ(f.currOutput, output * BigInteger(3));
    EXPECT_TRUE(f.converyorBeltArray[1]->isActive);
    game::ProcessLine* second = f.processLines[1];
    game::ProcessLine* third = f.processLines[2];
    EXPECT_FALSE(second->renderObj->activeSelf());
    EXPECT_FALSE(third->renderObj->activeSelf());

    // The player leaves the screen (the routine runs on the screen's object), and once more a
    // second later: every line is built once.
    engine::Component* screen = r.manager;
    screen->StartRoutine(f.CheckPendingProcessLines());
    // A negative time means that the line has not been seen yet, so only the first frame that
    // shows it is recorded.
    double secondShown = -1;
    double thirdShown = -1;
    int secondBuilds = 0;
    bool wasBuilt = false;
    const double start = r.run.world.time().time();
    while (r.run.world.time().time() - start < 12.0) {
        r.run.runner.RunFrame();
        const double t = r.run.world.time().time() - start;
        // The window is as wide as one frame at 60 frames per second, so that the second routine
        // is started once and not on every later frame.
        if (t >= 1.0 && t < 1.0 + 1.0 / 60.0) {
            screen->StartRoutine(f.CheckPendingProcessLines());
        }
        if (secondShown < 0 && second->renderObj->activeSelf()) {
            secondShown = t;
        }
        if (thirdShown < 0 && third->renderObj->activeSelf()) {
            thirdShown = t;
        }
        // Counts changes from not built to built, not frames. A line that was reset and built
        // again by the second routine would raise the count to 2.
        if (second->isUnlocked && !wasBuilt) {
            ++secondBuilds;
        }
        wasBuilt = second->isUnlocked;
    }
    EXPECT_NEAR(secondShown, 0.0, 0.05);
    // The second run took the third line at once; nothing was built twice.
    EXPECT_NEAR(thirdShown, 1.0, 0.05);
    // Two routines shared one pending list, and still the line was built once: an entry taken by
    // one routine is not built again by the other.
    EXPECT_EQ(secondBuilds, 1);
    EXPECT_TRUE(second->isUnlocked);
    EXPECT_TRUE(third->isUnlocked);
    EXPECT_TRUE(f.PendingLines().empty());
}

// The counterpart to the test before: with a single routine the 3.5 second gap between lines
// shows, where a second routine would have shortened it.
TEST(FactoryUpgradesTest, OneRunBuildsTheLinesOfAVisitInPurchaseOrder) {
    UpgradeRun r;
    FactoryBase& f = *r.candy;
    f.OnProcessLinePurchase();
    f.OnProcessLinePurchase();
    f.OnProcessLinePurchase();
    r.manager->StartRoutine(f.CheckPendingProcessLines());
    // Lines 1, 2, 3 at 0, 3.5 and 7 s; line 4, bought at 5 s while the run is on, after them.
    std::vector<double> shown(4, -1.0);
    const double start = r.run.world.time().time();
    bool bought = false;
    while (r.run.world.time().time() - start < 14.0) {
        r.run.runner.RunFrame();
        const double t = r.run.world.time().time() - start;
        // Bought in the middle of the run and without starting another routine, so the running one
        // has to notice entries added after it began.
        if (!bought && t >= 5.0) {
            bought = true;
            f.OnProcessLinePurchase();
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] < 0 && f.processLines[i + 1]->renderObj->activeSelf()) {
                shown[i] = t;
            }
        }
    }
    // The line bought at 5 s still waits its turn: the third line appears at 7 s, and 3.5 s later
    // comes the fourth at 10.5 s.
    const std::vector<double> expected = {0.0, 3.5, 7.0, 10.5};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_NEAR(shown[i], expected[i], 0.05) << i;
    }
    EXPECT_TRUE(f.PendingLines().empty());
}

TEST(FactoryUpgradesTest, WorkerSpeedChangesOnlyTheNormalWorkersWhileSuperWorkersAreOnDuty) {
    UpgradeRun r;
    FactoryBase& f = *r.candy;
    game::LoadingArea& bay = *f.thisLoadingArea;
    f.StartExpeditLoading();
    // Gives the super workers time to appear in the bay's list; the count is asserted before their
    // speeds are recorded.
    r.run.runner.RunFor(3.0);
    ASSERT_EQ(static_cast<int>(bay.superWorkerList.size()), r.manager->gameData.SuperWorker_Count);
    ASSERT_FALSE(f.activeWorkers.empty());
    const float before = bay.workerSpeed;
    // Speeds are recorded by position. No frame runs before they are compared, so the list still
    // has the same workers in the same order.
    std::vector<float> superSpeeds;
    for (const game::LoadingWorker* w : bay.superWorkerList) {
        superSpeeds.push_back(w->workerSpeed);
    }
    f.OnWorkerSpeedPurchase();
    const float after = bay.workerSpeed;
    // The bay's speed grows from its current value: with an impact of 0.1, a speed of 2 would
    // become 2.2.
    EXPECT_FLOAT_EQ(after, before + before * r.manager->gameData.WorkerSpeed_FeatureImpact);
    for (const game::LoadingWorker* w : f.activeWorkers) {
        EXPECT_FLOAT_EQ(w->workerSpeed, after);
        // The closing distance follows the speed and must be refreshed with it: at speed 3 it is 3
        // x 0.02 + 0.17 = 0.23.
        EXPECT_FLOAT_EQ(w->minCloseDist, after * 0.02f + 0.17f);
    }
    for (std::size_t i = 0; i < superSpeeds.size(); ++i) {
        EXPECT_FLOAT_EQ(bay.superWorkerList[i]->workerSpeed, superSpeeds[i]);
    }
}

TEST(FactoryUpgradesTest, LineSpeedDuringExpediteProductionKeepsTheBoostedPackages) {
    UpgradeRun r;
    FactoryBase& f = *r.candy;
    const float impact = r.manager->gameData.FactorySpeed_FeatureImpact;
    f.StartExpeditProduction();
    // The boost shows the speed of level 10 whatever the real level is. The upgrade further down
    // replaces this with the factor for level 2.
    EXPECT_FLOAT_EQ(f.uiRenderSpeed, impact * 10.f);
    r.run.runner.RunFor(6.0);
    ASSERT_FALSE(f.activePackages.empty());
    // New packages ride at the speed of speed level 10.
    for (const game::Package* p : f.activePackages) {
        EXPECT_FLOAT_EQ(p->conveyorSpeed, r.manager->expProductionPackageSpeed);
    }
    const float levelSpeed = f.currPackageSpeed;
    f.OnProcessLineSpeedUpgrade();
    // The level's own speed grows underneath the boost, while packages already on the belt keep
    // the boosted speed until the boost ends.
    EXPECT_FLOAT_EQ(f.currPackageSpeed, levelSpeed + levelSpeed * impact);
    EXPECT_FLOAT_EQ(f.uiRenderSpeed, impact * 2.f);
    for (const game::Package* p : f.activePackages) {
        EXPECT_FLOAT_EQ(p->conveyorSpeed, r.manager->expProductionPackageSpeed);
    }
    f.EndExpeditProduction();
    EXPECT_FALSE(f.isExpeditProductionActive);
    EXPECT_FLOAT_EQ(f.uiRenderSpeed, impact * 2.f);
    // Ending the boost also slows the packages in transit, and to the speed bought during the
    // boost, not the one from before it.
    for (const game::Package* p : f.activePackages) {
        EXPECT_FLOAT_EQ(p->conveyorSpeed, f.currPackageSpeed);
    }
    f.EndExpeditProduction();  // safe when not running
    // The second end call changed nothing: had it run the ending again, the counter would read 2.
    EXPECT_EQ(f.counters.productionBoostsEnded, 1);
}

TEST(FactoryUpgradesTest, TheSixthManagerVideoHiresAndTheSeventhHiresNobody) {
    UpgradeRun r;
    FactoryBase& f = *r.candy;
    ASSERT_EQ(f.managerMultiplier, 1);
    const BigInteger value = f.packageOutput;
    for (int video = 1; video <= 7; ++video) {
        SCOPED_TRACE(video);
        // Calls the completion handler directly, so the count and the hire are tested without an
        // ad being shown.
        f.OnWatchAdManagerComplete();
        EXPECT_EQ(f.currManagerVideoCount, video);
        EXPECT_EQ(r.data().managerVideoCount[0], video);
        // Videos 1 to 5 only raise the count. The sixth sets the multiplier to 2, and the seventh
        // is still counted but leaves it at 2.
        EXPECT_EQ(f.managerMultiplier, video >= 6 ? 2 : 1);
        EXPECT_EQ(r.data().managerCount[0], video >= 6 ? 2 : 1);
        EXPECT_EQ(f.managerGo->activeSelf(), video >= 6);
    }
    // The doubled multiplier acts on the package value once. A second hire at video 7 would show
    // here and in the single `manager_hire` event below.
    EXPECT_EQ(f.packageOutput, value * BigInteger(2));
    EXPECT_EQ(r.UnitEvents("manager_hire"), 1);
    EXPECT_EQ(r.Stored(LocalDataManager::kManagerVideoCountKey).substr(0, 2), "7|");
}

TEST(FactoryUpgradesTest, AManagerVideoWatchedToTheEndCountsOnce) {
    UpgradeRun r;
    FactoryBase& f = *r.candy;
    r.run.runner.RunFor(2.0);  // the first rewarded video has loaded
    f.WatchAdManager();
    // The reward arrives while the game runs, not inside `WatchAdManager()`, so time has to pass
    // before the count is read.
    r.run.runner.RunFor(3.0);
    EXPECT_EQ(f.currManagerVideoCount, 1);
    // The outcome applies to the next show, so it is queued before the video is started. The first
    // show had no scripted outcome and paid its reward.
    r.ads.QueueShow(services::AdFormat::Rewarded, services::ScriptedAdMediation::ShowOutcome::ClosedEarly);
    f.WatchAdManager();
    r.run.runner.RunFor(3.0);
    EXPECT_EQ(f.currManagerVideoCount, 1);
}

TEST(FactoryUpgradesTest, AFreeUpgradeByVideoRaisesTheLevelWithoutCharging) {
    UpgradeRun r;
    FactoryBase& f = *r.candy;
    r.run.runner.RunFor(2.0);
    game::AdsManager* ads = game::AdsManager::instance();
    ASSERT_NE(ads, nullptr);
    ASSERT_TRUE(ads->IsRVAdsReady());
    // Leaves enough credit for a charge to be noticed: any price taken would push the balance
    // below the million unless income covered it.
    r.manager->PlayerCredit(BigInteger(1000000));
    ads->OnDemandScreenUpgrade("WatchAdYesTruckLoadingSpeed");
    r.run.runner.RunFrame();
    EXPECT_EQ(f.currTruckLoadUpgradeIndex, 2);
    const BigInteger afterFree = r.manager->playerCredit;
    EXPECT_GE(afterFree, BigInteger(1000000));  // trucks may have paid meanwhile, nothing was charged
    r.run.runner.RunFor(2.0);
    // Neither outcome earns the reward, so the worker level stays at 1 through both rounds, and
    // both are logged as closed without reward.
    for (auto outcome : {services::ScriptedAdMediation::ShowOutcome::ClosedEarly,
                         services::ScriptedAdMediation::ShowOutcome::DisplayFailed}) {
        r.ads.QueueShow(services::AdFormat::Rewarded, outcome);
        ads->OnSupplyScreenUpgrade("WatchAdYesWorkerCount");
        r.run.runner.RunFor(3.0);
        EXPECT_EQ(f.currWorkerCountUpgrade, 1);
    }
    EXPECT_EQ(r.Analytics("upgrade_for_free_rv"), 1);
    EXPECT_EQ(r.Analytics("rewarded_closed_no_reward"), 2);
}

TEST(FactoryUpgradesTest, AFullyLoadedVipTruckEndsBothBoostsAndItsExitEndsTheOffer) {
    UpgradeRun r;
    FactoryBase& f = *r.candy;
    game::TruckRoute& route = *f.thisRoute;
    f.SpawnVIPTruck();
    f.StartExpeditLoading();
    f.StartExpeditProduction();
    EXPECT_TRUE(f.isVipTruckActive);
    EXPECT_TRUE(route.isVipTruckSpawned);
    // During the boost the route loads by the bare fixed step, as if the load time were 1.
    // Normally the step is divided by the load time, so a time of 8 loads at an eighth of this
    // speed.
    EXPECT_FLOAT_EQ(route.truckLoadSpeed, r.run.world.time().fixedDeltaTime());
    bool vipLoading = false;
    bool endedWithVipFull = false;
    const double start = r.run.world.time().time();
    // The loop ends when the VIP truck is gone. The limit of 240 seconds of game time keeps a
    // stuck truck from hanging the test, and the checks after the loop then fail.
    while (f.isVipTruckActive && r.run.world.time().time() - start < 240.0) {
        r.run.runner.RunFrame();
        for (const game::Truck* t : route.currTrucks) {
            // A VIP truck that neither moves nor waits is standing at the bay, which marks the
            // start of its loading.
            if (t->isVipTruck && !t->isMoving && !t->isVIPTruckWaiting) {
                vipLoading = true;
            }
        }
        // Catches the first frame in which the loading boost is over after the VIP truck began to
        // load. The production boost and the super workers must be gone in that same frame; the
        // flag keeps the check from repeating.
        if (vipLoading && !f.isExpeditLoadingActive && !endedWithVipFull) {
            endedWithVipFull = true;
            EXPECT_FALSE(f.isExpeditProductionActive);
            EXPECT_TRUE(f.thisLoadingArea->superWorkerList.empty());
        }
    }
    // Without this, a run in which the boost never ended during loading would skip the checks
    // inside the loop unnoticed.
    EXPECT_TRUE(endedWithVipFull);
    EXPECT_FALSE(f.isVipTruckActive);
    EXPECT_FALSE(route.isVipResricted);
    // The normal speed is back, again divided by the load time of the route's current level.
    EXPECT_FLOAT_EQ(route.truckLoadSpeed, r.run.world.time().fixedDeltaTime() / route.currTruckLoadTime);
    EXPECT_EQ(f.counters.vipTrucks, 1);
    EXPECT_EQ(f.counters.vipTrucksLeft, 1);
    EXPECT_EQ(f.counters.loadingBoostsEnded, 1);
    EXPECT_EQ(f.counters.productionBoostsEnded, 1);
}

TEST(FactoryUpgradesTest, ALoadingSpeedUpgradeDuringExpediteLoadingKeepsTheBoost) {
    UpgradeRun r;
    FactoryBase& f = *r.candy;
    game::TruckRoute& route = *f.thisRoute;
    const float step = r.run.world.time().fixedDeltaTime();
    f.StartExpeditLoading();
    f.TruckLoadSpeedUpgrade();
    // The upgrade must not write the normal speed over the boosted one. The new load time is
    // stored and takes effect when the boost ends.
    EXPECT_FLOAT_EQ(route.truckLoadSpeed, step);
    f.EndExpeditLoading();
    // One upgrade takes the impact off the starting load time of 8: an impact of 0.1 would give
    // 7.2.
    EXPECT_FLOAT_EQ(route.currTruckLoadTime, 8.f - 8.f * r.manager->gameData.TruckLoad_FeatureImpact);
    EXPECT_FLOAT_EQ(route.truckLoadSpeed, step / route.currTruckLoadTime);
    f.EndExpeditLoading();  // safe when not running
    EXPECT_EQ(f.counters.loadingBoostsEnded, 1);
}

TEST(FactoryUpgradesTest, AGuardIsPlacedForItsDutyAndReturned) {
    UpgradeRun r;
    FactoryBase& f = *r.candy;
    game::LoadingArea& bay = *f.thisLoadingArea;
    // Set before the hire, since the duty length is what the timeline below is built on.
    r.manager->gameData.HireSecurity_Duration = 10;
    f.HireSecurity();
    ASSERT_NE(bay.securityGO, nullptr);
    // Kept separately because the bay clears its own pointer when the duty ends, and the node is
    // still inspected after that.
    engine::Node* guard = bay.securityGO;
    EXPECT_TRUE(guard->activeSelf());
    EXPECT_TRUE(bay.isHireSecurity);
    EXPECT_EQ(guard->position(), bay.node().position());
    r.run.runner.RunFor(6.0);
    // The first duty would end at 10 s. Hired again at 6 s, the guard is still there at 15 s,
    // leaves at 16 s, and is gone at the check at 16.5 s.
    f.HireSecurity();  // a second hire on duty: the same guard, the duty starts again
    EXPECT_EQ(bay.securityGO, guard);
    r.run.runner.RunFor(9.0);
    EXPECT_TRUE(f.isHireSecurityActive);
    r.run.runner.RunFor(1.5);
    EXPECT_FALSE(f.isHireSecurityActive);
    EXPECT_FALSE(bay.isHireSecurity);
    EXPECT_EQ(bay.securityGO, nullptr);
    // The node still exists after the duty but is switched off; it is handed back, not destroyed.
    EXPECT_FALSE(guard->activeSelf());
    // The renewal at 6 s counts neither as a new guard nor as an ended duty.
    EXPECT_EQ(f.counters.guardsHired, 1);
    EXPECT_EQ(f.counters.guardsEnded, 1);
}

TEST(FactoryUpgradesTest, TheDistributionUpgradesReachTheRoad) {
    UpgradeRun r;
    FactoryBase& f = *r.candy;
    game::TruckRoute& route = *f.thisRoute;
    const int trucks = route.maxTrucks;
    f.TruckCountUpgrade();
    EXPECT_EQ(route.maxTrucks, trucks + 1);
    EXPECT_EQ(f.currTruckCountIndex, route.maxTrucks);
    // Trucks come and go, so the largest number seen in any frame is compared with the limit, not
    // the number at the end.
    std::size_t most = 0;
    for (int frame = 0; frame < 60 * 30; ++frame) {
        r.run.runner.RunFrame();
        most = std::max(most, route.currTrucks.size());
    }
    EXPECT_EQ(static_cast<int>(most), route.maxTrucks);
    const int materials = static_cast<int>(game::MainDirector::instance()->vehicleMatArray.size());
    ASSERT_GT(materials, 0);
    // One purchase more than there are materials, so the levels passed must include a multiple of
    // the count, where the material index wraps to 0.
    for (int i = 0; i < materials + 1; ++i) {
        f.TruckCapacityUpgrade();
        EXPECT_EQ(f.truckMatId, f.currTruckCapacityUpgrade % materials);
    }
}

TEST(FactoryUpgradesTest, TheTapBoostsStartOnBuiltLinesOnly) {
    UpgradeRun r;
    FactoryBase& f = *r.candy;
    f.BoostProduction(0);
    EXPECT_TRUE(f.processLines[0]->isBoostProduction);
    // The three calls cover a line that exists but is not bought, an index below the list and one
    // beyond it. All must be ignored without touching memory outside the list.
    f.BoostProduction(1);  // not bought
    f.BoostProduction(-1);
    f.BoostProduction(99);
    EXPECT_FALSE(f.processLines[1]->isBoostProduction);
    r.run.runner.RunFor(20.0);
    r.manager->TutorialBoostProduction();
    // Either state passes, because a boost on this line can already have turned into its cooldown.
    EXPECT_TRUE(f.processLines[0]->isBoostProduction || f.processLines[0]->isBoostCooldown);
}

}  // namespace
