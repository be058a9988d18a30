// The saved record: a new game's levels, the setters and the fixed levels a newly opened factory's
// successor is prepared with.
#include "game/rules/player_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/support/log_capture.h"
#include "game/rules/factory_smart_data.h"
#include "game/rules/factory_upgrade_data.h"
#include "game/rules/game_data.h"

namespace game {
namespace {

using Levels = PlayerData::Levels;

// Expected arrays are compared whole, so a wrong start level at one factory fails the test even
// when the other entries are right.
Levels All(int value) {
    Levels levels;
    levels.fill(value);
    return levels;
}

TEST(PlayerDataTest, NewGameUsesTheTuningStartValues) {
    GameData data;
    data.ProductUnit_StartVal = 1;
    data.WorkerCount_StartVal = 2;
    data.WorkerCapacity_StartVal = 3;
    data.TruckCount_StartVal = 4;
    data.TruckCap_StartVal = 6;
    const PlayerData record = PlayerData::NewGame(data);
    EXPECT_EQ(record.factoryUnlocked, 1);
    EXPECT_EQ(record.managerCount, All(1));
    EXPECT_EQ(record.managerVideoCount, All(0));
    EXPECT_EQ(record.currProduct, All(0));
    EXPECT_EQ(record.currSubProduct, All(1));
    EXPECT_EQ(record.processLinesUnlocked, All(1));
    EXPECT_EQ(record.processUnitSpeed, All(1));
    EXPECT_EQ(record.workerCount, All(2));
    EXPECT_EQ(record.workerSpeed, All(1));
    EXPECT_EQ(record.workerCapacity, All(3));
    EXPECT_EQ(record.trucksCount, All(4));
    EXPECT_EQ(record.truckLoadSpeed, All(1));
    // Truck capacity starts one above its tuning value, 6 + 1 = 7, while the worker and truck
    // counts are taken over unchanged.
    EXPECT_EQ(record.truckCapacity, All(7));
}

// Pairs a setter with a pointer to the array it should write. The twelve arrays share the type
// Levels, so one member-pointer type fits them and a setter wired to the wrong array still
// compiles; the comparison in the test is what catches it.
struct SetterCase {
    const char* name;
    std::function<void(PlayerData&, int, int)> set;
    Levels PlayerData::*field;
};

TEST(PlayerDataTest, EachSetterChangesOneEntryOfItsArray) {
    const SetterCase cases[] = {
        {"SetManagerCount", [](PlayerData& d, int i, int v) { d.SetManagerCount(i, v); },
         &PlayerData::managerCount},
        {"SetManagerVideoCount", [](PlayerData& d, int i, int v) { d.SetManagerVideoCount(i, v); },
         &PlayerData::managerVideoCount},
        {"SetProductSubCount", [](PlayerData& d, int i, int v) { d.SetProductSubCount(i, v); },
         &PlayerData::currSubProduct},
        {"SetFactoryProduct", [](PlayerData& d, int i, int v) { d.SetFactoryProduct(i, v); },
         &PlayerData::currProduct},
        {"SetProcessLineUnlocked", [](PlayerData& d, int i, int v) { d.SetProcessLineUnlocked(i, v); },
         &PlayerData::processLinesUnlocked},
        {"SetProcessLineSpeed", [](PlayerData& d, int i, int v) { d.SetProcessLineSpeed(i, v); },
         &PlayerData::processUnitSpeed},
        {"SetWorkerCount", [](PlayerData& d, int i, int v) { d.SetWorkerCount(i, v); },
         &PlayerData::workerCount},
        {"SetWorkerSpeed", [](PlayerData& d, int i, int v) { d.SetWorkerSpeed(i, v); },
         &PlayerData::workerSpeed},
        {"SetWorkerCapacity", [](PlayerData& d, int i, int v) { d.SetWorkerCapacity(i, v); },
         &PlayerData::workerCapacity},
        {"SetTruckCount", [](PlayerData& d, int i, int v) { d.SetTruckCount(i, v); },
         &PlayerData::trucksCount},
        {"SetTruckLoadSpeed", [](PlayerData& d, int i, int v) { d.SetTruckLoadSpeed(i, v); },
         &PlayerData::truckLoadSpeed},
        {"SetTruckCapacity", [](PlayerData& d, int i, int v) { d.SetTruckCapacity(i, v); },
         &PlayerData::truckCapacity},
    };
    const PlayerData before = PlayerData::NewGame(GameData{});
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerData record = before;
        // 99 differs from the start levels, so the write shows up in whichever array it lands. The
        // setter stores the number as given; bringing levels into range is left to Clamp.
        c.set(record, 4, 99);
        PlayerData expected = before;
        (expected.*c.field)[4] = 99;
        // Comparing whole records also catches a setter that writes a neighbouring entry or a
        // second array.
        EXPECT_EQ(record, expected);
    }
}

TEST(PlayerDataTest, AnIndexOutsideTheRecordIsIgnored) {
    testsupport::LogCapture log;
    PlayerData record = PlayerData::NewGame(GameData{});
    const PlayerData before = record;
    // The arrays have entries 0 to 6, so 7 is the first index past the end and -1 the last one
    // before the start. Each refused call writes one log line, hence the count of 2 below.
    record.SetWorkerCount(7, 5);
    record.SetTruckCapacity(-1, 5);
    EXPECT_EQ(record, before);
    EXPECT_EQ(log.lines(), 2);
}

TEST(PlayerDataTest, OpeningAFactoryPreparesTheNextOneWithFixedLevels) {
    GameData data;
    data.ProductUnit_StartVal = 1;
    data.WorkerCount_StartVal = 1;
    data.WorkerCapacity_StartVal = 5;
    PlayerData record = PlayerData::NewGame(data);
    // Entries 2 and 4 sit on both sides of the one about to be prepared. Their 6 differs from the
    // fixed worker count of 3, so a write that is off by one shows.
    record.SetWorkerCount(2, 6);
    record.SetWorkerCount(4, 6);

    // The argument is a count of opened factories, while the arrays count from 0. Opening three
    // therefore prepares entry 3, which belongs to the fourth factory.
    record.SetFactoryUnlocked(3);
    EXPECT_EQ(record.factoryUnlocked, 3);
    const Levels* arrays[] = {&record.managerCount,   &record.managerVideoCount,    &record.currProduct,
                              &record.currSubProduct, &record.processLinesUnlocked, &record.processUnitSpeed,
                              &record.workerCount,    &record.workerSpeed,          &record.workerCapacity,
                              &record.trucksCount,    &record.truckLoadSpeed,       &record.truckCapacity};
    // Listed in the same order as the arrays above; both lists must be changed together. The
    // levels do not follow the tuning: WorkerCapacity_StartVal is 5 here, yet entry 3 gets 1.
    const int fixed[] = {1, 0, 0, 1, 2, 1, 3, 1, 1, 2, 1, 7};
    for (std::size_t k = 0; k < std::size(arrays); ++k) {
        EXPECT_EQ((*arrays[k])[3], fixed[k]) << "array " << k;
    }
    // Only entry 3 moved.
    EXPECT_EQ(record.workerCount[2], 6);
    EXPECT_EQ(record.workerCount[4], 6);
    EXPECT_EQ(record.workerCapacity[2], 5);

    record.SetFactoryUnlocked(6);  // the sixth factory: entry 6 is prepared, never read
    EXPECT_EQ(record.truckCapacity[6], 7);
    EXPECT_EQ(record.workerCount[6], 3);
    const PlayerData before = record;
    record.SetFactoryUnlocked(7);  // nothing after entry 6
    EXPECT_EQ(record.factoryUnlocked, 7);
    // The opened count did move to 7, so it is put back to 6 before the comparison, which then
    // shows that the arrays stayed as they were.
    record.factoryUnlocked = 6;
    EXPECT_EQ(record, before);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// Levels no tuning can reach are brought down to the level where nothing more is sold, negative
// ones up to 0; a new game's levels and an opened factory's are never taken for too high.
TEST(PlayerDataClamp, BringsEveryLevelIntoWhatTheTuningSells) {
    GameData data;
    data.TruckCount_Count = 8;
    data.TruckCap_Count = 25;
    data.TruckCap_StartVal = 6;
    data.WorkerCapacity_Count = 4;
    data.FactorySpeed_Count = 10;
    data.TruckLoad_Count = 10;
    data.WorkerCapacity_StartVal = 1;
    data.TruckCount_StartVal = 2;
    std::array<FactorySmartData, 6> smart{};
    for (auto& record : smart) {
        record.ProductUnit = {1, 2, 3, 4, 5, 6};
        record.WorkerUnit = {1, 2, 3, 4, 5, 6, 7, 8};
    }
    // With true as the last argument the caps come from the formula tuning: counts from GameData,
    // and lines and workers from the lengths of the price lists, here 6 and 8. The empty tables
    // are not needed in this mode. Managers have no such count, so their cap is kMaxLevel.
    const PlayerData caps = PlayerData::LevelCaps(data, smart, {}, true);
    EXPECT_EQ(caps.trucksCount[0], 8);
    EXPECT_EQ(caps.truckCapacity[0], 25);
    EXPECT_EQ(caps.processLinesUnlocked[0], 6);
    EXPECT_EQ(caps.workerCount[0], 8);
    EXPECT_EQ(caps.managerCount[0], PlayerData::kMaxLevel);

    PlayerData record = PlayerData::NewGame(data);
    const PlayerData fresh = record;
    // Clamp returns how many values it changed. The report callback may be left empty. The new
    // game's truck capacity of 6 + 1 = 7 is well under the cap of 25.
    EXPECT_EQ(record.Clamp(caps, {}), 0) << "a new game is within the caps";
    EXPECT_EQ(record, fresh);

    constexpr int kHuge = 2147483647;
    record.trucksCount[0] = kHuge;
    record.truckCapacity[1] = kHuge;
    record.workerCapacity[2] = kHuge;
    record.processUnitSpeed[3] = kHuge;
    record.truckLoadSpeed[4] = kHuge;
    record.workerSpeed[5] = -3;
    record.managerCount[0] = kHuge;
    record.factoryUnlocked = 40;
    std::vector<std::string> seen;
    // Seven array entries and factoryUnlocked are out of range, which makes 8 changes. The report
    // carries the stored value before the change, so a log can show what was in the save.
    EXPECT_EQ(record.Clamp(caps,
                           [&seen](const char* array, std::size_t factory, int stored, int clamped) {
                               seen.push_back(std::string(array) + "[" + std::to_string(factory) + "] " +
                                              std::to_string(stored) + " -> " + std::to_string(clamped));
                           }),
              8);
    EXPECT_EQ(record.trucksCount[0], 8);
    EXPECT_EQ(record.truckCapacity[1], 25);
    EXPECT_EQ(record.workerCapacity[2], 4);
    EXPECT_EQ(record.processUnitSpeed[3], 10);
    EXPECT_EQ(record.truckLoadSpeed[4], 10);
    EXPECT_EQ(record.workerSpeed[5], 0);
    EXPECT_EQ(record.managerCount[0], PlayerData::kMaxLevel);
    // The opened count is bounded by the six factories, not by a level cap.
    EXPECT_EQ(record.factoryUnlocked, 6);
    // The reported name is TruckCount, although the member is trucksCount; a search through such
    // reports must use the reported spelling.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "TruckCount[0] 2147483647 -> 8"), seen.end());
}

TEST(PlayerDataClamp, TheTableEconomyIsBoundedByItsTables) {
    GameData data;
    std::array<FactoryUpgradeData, 6> tables{};
    tables[0].TruckCount = {"10", "20", "30"};
    tables[0].ProdCostMult = {1, 2, 3, 4};
    const PlayerData caps = PlayerData::LevelCaps(data, {}, tables, false);
    // Three prices give a cap of 3. The maximum with the new game's own level keeps a short table
    // from pushing a fresh record down; with the default start of 1 truck the table decides.
    EXPECT_EQ(caps.trucksCount[0], std::max(3, PlayerData::NewGame(data).trucksCount[0]));
    // Four multipliers give a highest product level of 3, one less than the length of the table.
    EXPECT_EQ(caps.currProduct[0], 3);
}

}  // namespace
}  // namespace game
