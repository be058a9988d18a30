// The saved record: a new game's levels, the setters and the fixed levels a newly opened factory's
// successor is prepared with.
#include "game/rules/player_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/support/log_capture.h"
#include "game/rules/game_data.h"

namespace game {
namespace {

using Levels = PlayerData::Levels;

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
    EXPECT_EQ(record.truckCapacity, All(7));
}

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
        c.set(record, 4, 99);
        PlayerData expected = before;
        (expected.*c.field)[4] = 99;
        EXPECT_EQ(record, expected);
    }
}

TEST(PlayerDataTest, AnIndexOutsideTheRecordIsIgnored) {
    testsupport::LogCapture log;
    PlayerData record = PlayerData::NewGame(GameData{});
    const PlayerData before = record;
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
    record.SetWorkerCount(2, 6);
    record.SetWorkerCount(4, 6);

    record.SetFactoryUnlocked(3);
    EXPECT_EQ(record.factoryUnlocked, 3);
    const Levels* arrays[] = {&record.managerCount,   &record.managerVideoCount,    &record.currProduct,
                              &record.currSubProduct, &record.processLinesUnlocked, &record.processUnitSpeed,
                              &record.workerCount,    &record.workerSpeed,          &record.workerCapacity,
                              &record.trucksCount,    &record.truckLoadSpeed,       &record.truckCapacity};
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
    record.factoryUnlocked = 6;
    EXPECT_EQ(record, before);
}

}  // namespace
}  // namespace game
