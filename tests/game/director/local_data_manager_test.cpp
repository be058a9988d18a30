// The save layer on the preference store: a first launch's keys and values, a returning game, the
// "|" arrays, time away and the day streak, every save point's flush, credit stored together with
// the upgrades, and a save and load through the SQLite store.
#include "game/director/local_data_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "engine/scene/world.h"
#include "engine/support/log_capture.h"
#include "game/director/gameplay_manager.h"
#include "game/director/r_config_manager.h"
#include "game/rules/date_stamp.h"
#include "game/rules/game_data.h"
#include "game/rules/player_data.h"
#include "game/world/analytic_manager.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/analytics/analytics_client.h"
#include "services/analytics/memory_event_sink.h"
#include "services/prefs/memory_preference_store.h"
#include "services/prefs/sqlite_preference_store.h"

namespace game {
namespace {

using namespace std::chrono_literals;
using services::PrefMap;
using services::PrefValue;
using TimePoint = std::chrono::system_clock::time_point;
using Levels = PlayerData::Levels;

// Midnight UTC of the day plus nine hours. The expected stamps are derived from this fixed moment,
// so no result depends on the machine's clock: kNow + 1h reads "2030-03-14T10:00:00Z".
const TimePoint kNow = std::chrono::sys_days(std::chrono::year(2030) / 3 / 14) + 9h;

// The same level for all seven factories, for comparing a whole array that took its default.
Levels All(int value) {
    Levels levels;
    levels.fill(value);
    return levels;
}

// The start values of the packaged tuning that a new game reads.
GameData TestGameData() {
    // Of these values the truck capacity is the one that does not come out as written: a new game
    // stores the start value plus one, so 6 here is 7 in the save. The truck count of 2 is stored
    // as 2.
    GameData data;
    data.StartPlayerCredit = "20";
    data.ProductUnit_StartVal = 1;
    data.WorkerCount_StartVal = 1;
    data.WorkerCapacity_StartVal = 1;
    data.TruckCount_StartVal = 2;
    data.TruckCap_StartVal = 6;
    return data;
}

// A saved game as an earlier launch left it.
PrefMap ReturningSave() {
    // The presence of FirstTimeKey makes this a saved game rather than a new one. Arrays hold
    // seven levels joined by "|", one per factory, and no two arrays are alike, so a value read
    // from the wrong key shows up. The credit has 30 digits, more than 64 bits can hold.
    return {
        {"FirstTimeKey", PrefValue{int32_t{0}}},
        {"FactoryUnlocked", PrefValue{int32_t{3}}},
        {"ManagerCount", PrefValue{std::string("2|1|1|1|1|1|1")}},
        {"ManagerVideoCount", PrefValue{std::string("6|2|0|0|0|0|0")}},
        {"CurrentSubProduct", PrefValue{std::string("3|2|1|1|1|1|1")}},
        {"CurrentProduct", PrefValue{std::string("9|4|0|0|0|0|0")}},
        {"ProcessLinesUnlocked", PrefValue{std::string("6|3|2|2|1|1|1")}},
        {"ProcessUnitSpeed", PrefValue{std::string("10|5|1|1|1|1|1")}},
        {"WorkerCount", PrefValue{std::string("8|4|3|3|1|1|1")}},
        {"WorkerSpeed", PrefValue{std::string("10|3|1|1|1|1|1")}},
        {"WorkerCapacity", PrefValue{std::string("4|2|1|1|1|1|1")}},
        {"TruckCount", PrefValue{std::string("8|3|2|2|2|2|2")}},
        {"TruckLoadSpeed", PrefValue{std::string("10|2|1|1|1|1|1")}},
        {"TruckCapacity", PrefValue{std::string("25|9|7|7|7|7|7")}},
        {"PlayerCredit", PrefValue{std::string("123456789012345678901234567890")}},
        {"MusicVol", PrefValue{int32_t{0}}},
        {"SoundVol", PrefValue{int32_t{1}}},
        {"VibVol", PrefValue{int32_t{0}}},
        {"TutorialState", PrefValue{int32_t{4}}},
    };
}

// A save layer and a gameplay manager on a memory store, with a clock the tests set. Nothing is
// loaded and no frame is run here, so a test can choose its store first and then decide between
// Load, a pause or resume, and the first frame, which triggers Start.
class LocalDataManagerTest : public ::testing::Test {
  protected:
    LocalDataManagerTest() {
        world.MakeCurrent();
        UseStore({});
        manager = world.CreateNode("GameplayManager")->AddComponent<GameplayManager>();
        // The save layer takes the start values of a new game and the defaults for missing keys
        // from the manager's tuning, so this has to be in place before Load.
        manager->gameData = TestGameData();
        save = world.CreateNode("LocalDataManager")->AddComponent<LocalDataManager>();
        // The lambda reads the member at the time of the call, so a test moves the clock by
        // assigning to now.
        save->SetClock([this] { return now; });
    }
    // Puts a new store in place whose contents count as already flushed, and points the services
    // at it, since the old store is destroyed by the assignment. The save count starts again from
    // 0, so a test can count the flushes of one action.
    void UseStore(PrefMap flushed) {
        store = std::make_unique<services::MemoryPreferenceStore>(std::move(flushed));
        GameServices::Get().prefs = store.get();
    }

    // The flushed value of `key`, as text ("<none>" when absent).
    std::string Flushed(const std::string& key) const {
        // Looks at the flushed values and not at pending ones, so a value that was set but not
        // saved shows as missing or old. Integers carry the prefix "int:", so that 3 stored as an
        // int ("int:3") cannot pass for the text "3".
        const PrefMap& map = store->FlushedSnapshot();
        const auto it = map.find(key);
        if (it == map.end()) {
            return "<none>";
        }
        if (const auto* i = std::get_if<int32_t>(&it->second)) {
            return "int:" + std::to_string(*i);
        }
        if (const auto* s = std::get_if<std::string>(&it->second)) {
            return *s;
        }
        return "float";
    }

    TimePoint now = kNow;
    engine::World world{5};
    std::unique_ptr<services::MemoryPreferenceStore> store;
    GameplayManager* manager = nullptr;
    LocalDataManager* save = nullptr;
    testsupport::LogCapture log;
};

TEST_F(LocalDataManagerTest, FirstLaunchStoresANewGame) {
    save->Load();

    EXPECT_TRUE(log.Contains("first time saving"));
    EXPECT_EQ(Flushed("FirstTimeKey"), "int:0");
    EXPECT_EQ(Flushed("FactoryUnlocked"), "int:1");
    EXPECT_EQ(Flushed("ManagerCount"), "1|1|1|1|1|1|1");
    EXPECT_EQ(Flushed("ManagerVideoCount"), "0|0|0|0|0|0|0");
    EXPECT_EQ(Flushed("CurrentSubProduct"), "1|1|1|1|1|1|1");
    EXPECT_EQ(Flushed("CurrentProduct"), "0|0|0|0|0|0|0");
    EXPECT_EQ(Flushed("ProcessLinesUnlocked"), "1|1|1|1|1|1|1");
    EXPECT_EQ(Flushed("ProcessUnitSpeed"), "1|1|1|1|1|1|1");
    EXPECT_EQ(Flushed("WorkerCount"), "1|1|1|1|1|1|1");
    EXPECT_EQ(Flushed("WorkerSpeed"), "1|1|1|1|1|1|1");
    EXPECT_EQ(Flushed("WorkerCapacity"), "1|1|1|1|1|1|1");
    EXPECT_EQ(Flushed("TruckCount"), "2|2|2|2|2|2|2");
    EXPECT_EQ(Flushed("TruckLoadSpeed"), "1|1|1|1|1|1|1");
    // The start value of 6 plus one. The truck count above is stored as the tuning gives it.
    EXPECT_EQ(Flushed("TruckCapacity"), "7|7|7|7|7|7|7");
    EXPECT_EQ(Flushed("PlayerCredit"), "20") << "the start credit is stored with the new record";
    // All the keys of the new record, the credit among them, go out in a single flush, so a game
    // killed right after its first launch does not leave half a record behind.
    EXPECT_EQ(store->SaveCount(), 1);
    EXPECT_EQ(store->PendingCount(), 0u);

    EXPECT_EQ(manager->playerCredit, BigInteger(20));
    EXPECT_EQ(save->GetPlayerData(), PlayerData::NewGame(TestGameData()));
    EXPECT_EQ(GlobalClass::MusicVoulme, 1);
    EXPECT_EQ(GlobalClass::SoundVoulme, 1);
    EXPECT_TRUE(GlobalClass::VibrationVoulme);
    EXPECT_EQ(save->LoadedTutorialState(), 0);
    EXPECT_TRUE(save->IsLoaded());
}

TEST_F(LocalDataManagerTest, FirstLaunchWithTheRecordDefaults) {
    manager->gameData = GameData{};  // StartPlayerCredit none, TruckCap_StartVal 6
    save->Load();
    EXPECT_EQ(Flushed("TruckCapacity"), "7|7|7|7|7|7|7");
    // A missing start credit gives 0 instead of an error, while the capacity above still comes out
    // as 6 + 1 = 7 from the record's own default.
    EXPECT_EQ(manager->playerCredit, BigInteger(0)) << "no start credit: nothing to parse, 0";
}

TEST_F(LocalDataManagerTest, ReturningGameReadsEverythingBack) {
    UseStore(ReturningSave());
    save->Load();

    EXPECT_FALSE(log.Contains("first time saving"));
    // UseStore installed a fresh store, so this count covers just the load above.
    EXPECT_EQ(store->SaveCount(), 0) << "loading a saved game writes nothing";
    const PlayerData& d = save->GetPlayerData();
    EXPECT_EQ(d.factoryUnlocked, 3);
    EXPECT_EQ(d.managerCount, (Levels{2, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(d.managerVideoCount, (Levels{6, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(d.currSubProduct, (Levels{3, 2, 1, 1, 1, 1, 1}));
    EXPECT_EQ(d.currProduct, (Levels{9, 4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(d.processLinesUnlocked, (Levels{6, 3, 2, 2, 1, 1, 1}));
    EXPECT_EQ(d.processUnitSpeed, (Levels{10, 5, 1, 1, 1, 1, 1}));
    EXPECT_EQ(d.workerCount, (Levels{8, 4, 3, 3, 1, 1, 1}));
    EXPECT_EQ(d.workerSpeed, (Levels{10, 3, 1, 1, 1, 1, 1}));
    EXPECT_EQ(d.workerCapacity, (Levels{4, 2, 1, 1, 1, 1, 1}));
    EXPECT_EQ(d.trucksCount, (Levels{8, 3, 2, 2, 2, 2, 2}));
    EXPECT_EQ(d.truckLoadSpeed, (Levels{10, 2, 1, 1, 1, 1, 1}));
    EXPECT_EQ(d.truckCapacity, (Levels{25, 9, 7, 7, 7, 7, 7}));
    EXPECT_EQ(manager->playerCredit, BigInteger::Parse("123456789012345678901234567890"));
    EXPECT_EQ(GlobalClass::MusicVoulme, 0);
    EXPECT_EQ(GlobalClass::SoundVoulme, 1);
    EXPECT_FALSE(GlobalClass::VibrationVoulme);
    EXPECT_EQ(save->LoadedTutorialState(), 4);
}

TEST_F(LocalDataManagerTest, MissingKeysOfASavedGameTakeTheirDefaults) {
    PrefMap saved = ReturningSave();
    // FirstTimeKey stays, so the game still counts as a saved one and the gaps are filled key by
    // key. Without that key, Load would start a new game instead.
    for (const char* key : {"FactoryUnlocked", "ManagerCount", "ManagerVideoCount", "WorkerCount",
                            "TruckCapacity", "PlayerCredit", "MusicVol", "VibVol", "TutorialState"}) {
        saved.erase(key);
    }
    UseStore(std::move(saved));
    save->Load();
    const PlayerData& d = save->GetPlayerData();
    EXPECT_EQ(d.factoryUnlocked, 1);
    EXPECT_EQ(d.managerCount, All(1)) << "no manager: multiplier 1";
    EXPECT_EQ(d.managerVideoCount, All(0));
    EXPECT_EQ(d.workerCount, All(1));
    // The default follows the tuning as in a new game: a start value of 6 gives 7 for every
    // factory.
    EXPECT_EQ(d.truckCapacity, All(7));
    EXPECT_EQ(manager->playerCredit, BigInteger(20)) << "no credit stored: the start credit";
    EXPECT_EQ(GlobalClass::MusicVoulme, 1);
    EXPECT_TRUE(GlobalClass::VibrationVoulme);
    EXPECT_EQ(save->LoadedTutorialState(), 0);
}

// The array is read piece by piece. A piece that does not read costs its own factory the level and
// leaves the neighbours alone, and whatever is wrong with a key is reported in a single line.
TEST_F(LocalDataManagerTest, StoredValuesThatDoNotReadAreReplacedOneByOne) {
    struct Case {
        const char* name;
        const char* key;
        PrefValue stored;
        Levels expected;  // WorkerSpeed default 1
        bool logged;
    };
    // In "4|x|4|4|4|4|4" only position 1 falls back to the default of 1. "3|3" is filled up with
    // five ones, and the eighth piece of a longer text is dropped. 99999999999 does not fit an int
    // and is replaced by the default rather than cut to the largest int.
    const Case cases[] = {
        {"a piece that is not a number",
         "WorkerSpeed",
         std::string("4|x|4|4|4|4|4"),
         {4, 1, 4, 4, 4, 4, 4},
         true},
        {"a piece too large for an int",
         "WorkerSpeed",
         std::string("4|4|99999999999|4|4|4|4"),
         {4, 4, 1, 4, 4, 4, 4},
         true},
        {"an empty piece", "WorkerSpeed", std::string("4||4|4|4|4|4"), {4, 1, 4, 4, 4, 4, 4}, true},
        {"blanks and signs", "WorkerSpeed", std::string(" 4|+5|6|4|4|4|4 "), {4, 5, 6, 4, 4, 4, 4}, false},
        // A level below 0 is no level: it reads as 0, with the clamp's one line.
        {"a negative level", "WorkerSpeed", std::string("4|5|-6|4|4|4|4"), {4, 5, 0, 4, 4, 4, 4}, true},
        {"fewer pieces (older save)", "WorkerSpeed", std::string("3|3"), {3, 3, 1, 1, 1, 1, 1}, true},
        {"more pieces", "WorkerSpeed", std::string("2|2|2|2|2|2|2|9"), {2, 2, 2, 2, 2, 2, 2}, true},
        {"stored as an int", "WorkerSpeed", PrefValue{int32_t{5}}, All(1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrefMap saved = ReturningSave();
        // Just this key is changed in the returning save, so the WorkerCount check below shows
        // that damage does not spread to other keys.
        saved[c.key] = c.stored;
        UseStore(std::move(saved));
        // Cleared right before the load, because the number of log lines is compared exactly
        // below.
        log.Clear();
        save->Load();
        EXPECT_EQ(save->GetPlayerData().workerSpeed, c.expected);
        EXPECT_EQ(save->GetPlayerData().workerCount, (Levels{8, 4, 3, 3, 1, 1, 1})) << "other keys unharmed";
        EXPECT_EQ(log.Contains("\"WorkerSpeed\""), c.logged) << log.text();
        EXPECT_EQ(log.lines(), c.logged ? 1 : 0) << "one line per key";
    }
}

TEST_F(LocalDataManagerTest, CreditAndFactoryCountThatDoNotRead) {
    PrefMap saved = ReturningSave();
    saved["PlayerCredit"] = std::string("12abc");
    saved["FactoryUnlocked"] = int32_t{9};
    UseStore(std::move(saved));
    save->Load();
    // Text that is not wholly a number gives 0: neither the leading 12 nor the start credit of 20,
    // which is for a missing key.
    EXPECT_EQ(manager->playerCredit, BigInteger(0));
    // There are six factories, so a stored 9 is brought down to 6.
    EXPECT_EQ(save->GetPlayerData().factoryUnlocked, 6);
    EXPECT_TRUE(log.Contains("\"PlayerCredit\""));
    EXPECT_TRUE(log.Contains("\"FactoryUnlocked\""));
}

TEST_F(LocalDataManagerTest, VibrationIsOnOnlyForOne) {
    // The stored value is compared with 1 and not tested for being non-zero, so 2 and -1 mean off.
    const std::pair<int, bool> cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& [stored, on] : cases) {
        PrefMap saved = ReturningSave();
        saved["VibVol"] = int32_t{stored};
        UseStore(std::move(saved));
        save->Load();
        EXPECT_EQ(GlobalClass::VibrationVoulme, on) << stored;
    }
}

TEST_F(LocalDataManagerTest, OpeningAFactoryStoresThePreparedEntry) {
    save->Load();
    PlayerData& d = save->GetPlayerData();
    // This sets the third factory's workers to 5. Raising the count to 3 on the next line also
    // prepares index 3, the factory that would open next: its process lines go from 1 to 2 and its
    // workers from 1 to 3, while its trucks stay at 2.
    d.SetWorkerCount(2, 5);
    d.SetFactoryUnlocked(3);
    save->SaveUpgrades();
    EXPECT_EQ(Flushed("FactoryUnlocked"), "int:3");
    EXPECT_EQ(Flushed("ProcessLinesUnlocked"), "1|1|1|2|1|1|1");
    EXPECT_EQ(Flushed("WorkerCount"), "1|1|5|3|1|1|1");
    EXPECT_EQ(Flushed("TruckCount"), "2|2|2|2|2|2|2");
}

TEST_F(LocalDataManagerTest, AnUpgradeIsNeverStoredWithoutItsPrice) {
    save->Load();
    manager->playerCredit = 480;  // 20 earned... then a worker bought for 40 of 520
    save->GetPlayerData().SetWorkerCount(0, 2);
    // Taken after Load, which has already flushed the new game once.
    const int savesBefore = store->SaveCount();
    save->SaveUpgrades();
    EXPECT_EQ(store->SaveCount(), savesBefore + 1) << "one flush carries both";
    EXPECT_EQ(Flushed("PlayerCredit"), "480");
    EXPECT_EQ(Flushed("WorkerCount"), "2|1|1|1|1|1|1");

    // The game is killed before the next pass of the credit loop: what comes back is consistent.
    const PrefMap onDisk = store->FlushedSnapshot();
    // The new store starts from the flushed values alone, as a restarted process would. The credit
    // in memory is cleared next, so the 480 can only come back out of the store.
    UseStore(onDisk);
    manager->playerCredit = 0;
    save->Load();
    EXPECT_EQ(manager->playerCredit, BigInteger(480));
    EXPECT_EQ(save->GetPlayerData().workerCount[0], 2);
}

TEST_F(LocalDataManagerTest, PauseAndQuitStoreTheMomentAndTheCredit) {
    // Loading comes first because a pause before it leaves the stored credit alone; the test below
    // covers that case.
    save->Load();
    manager->playerCredit = 1234;
    now = kNow + 1h;
    save->OnApplicationPause(true);
    EXPECT_TRUE(log.Contains("Gantrywell!!! GAME SLEEP"));
    EXPECT_EQ(Flushed("PauseTime"), "2030-03-14T10:00:00Z");
    EXPECT_EQ(Flushed("PlayerCredit"), "1234");

    manager->playerCredit = 5678;
    // An hour after the pause, with another credit: quitting has to overwrite both keys and not
    // rely on what the pause stored.
    now = kNow + 2h;
    save->OnApplicationQuit();
    EXPECT_EQ(Flushed("PauseTime"), "2030-03-14T11:00:00Z");
    EXPECT_EQ(Flushed("PlayerCredit"), "5678");
}

// Until Load has run, the manager's credit is not the player's, and writing its 0 would wipe out
// the 30 stored digits. The pause time is written all the same, so the time away is not lost.
TEST_F(LocalDataManagerTest, PauseBeforeTheSaveIsLoadedKeepsTheStoredCredit) {
    UseStore(ReturningSave());
    manager->playerCredit = 0;  // not loaded yet
    save->OnApplicationPause(true);
    EXPECT_EQ(Flushed("PlayerCredit"), "123456789012345678901234567890");
    EXPECT_EQ(Flushed("PauseTime"), "2030-03-14T09:00:00Z");
}

TEST_F(LocalDataManagerTest, EverySaveEndsWithOneFlush) {
    save->Load();
    // Set to values other than the defaults, so that the stored settings checked at the end can
    // only come from SaveSounds.
    GlobalClass::VibrationVoulme = false;
    GlobalClass::MusicVoulme = 0;
    const std::pair<const char*, std::function<void()>> saves[] = {
        {"SaveUpgrades", [this] { save->SaveUpgrades(); }},
        {"SaveCredits", [this] { save->SaveCredits(BigInteger::Parse("99999999999999999999999")); }},
        {"SaveSounds", [this] { save->SaveSounds(); }},
        {"SaveTutorialState", [this] { save->SaveTutorialState(3); }},
        {"SaveBoostTime", [this] { save->SaveBoostTime(90); }},
        {"SaveConsecDays", [this] { save->SaveConsecDays(2); }},
        {"pause", [this] { save->OnApplicationPause(true); }},
        {"quit", [this] { save->OnApplicationQuit(); }},
    };
    for (const auto& [name, run] : saves) {
        // The save points run one after another on the same store, so each is measured against the
        // count just before it. The pending count of 0 then shows that no key was set after the
        // flush and left behind.
        const int before = store->SaveCount();
        run();
        EXPECT_EQ(store->SaveCount(), before + 1) << name;
        EXPECT_EQ(store->PendingCount(), 0u) << name;
    }
    EXPECT_EQ(Flushed("MusicVol"), "int:0");
    EXPECT_EQ(Flushed("SoundVol"), "int:1");
    EXPECT_EQ(Flushed("VibVol"), "int:0");
    EXPECT_EQ(Flushed("TutorialState"), "int:3");
    // The boost amount is stored as text and the streak as an int, each with the moment of saving
    // beside it under a key of its own. The time rules need those moments later, so neither pair
    // may be split.
    EXPECT_EQ(Flushed("TotalBoostTime"), "90");
    EXPECT_EQ(Flushed("BoostTime"), "2030-03-14T09:00:00Z");
    EXPECT_EQ(Flushed("ConsecutiveDays"), "int:2");
    EXPECT_EQ(Flushed("LastSaveDate"), "2030-03-14T09:00:00Z");
    EXPECT_EQ(save->ConsecDaysPlayed(), 2);
    EXPECT_TRUE(log.Contains("Consec days Played : 2"));
}

// SaveCredits stores the value it is given and needs no earlier Load, unlike the credit written on
// a pause. The number is beyond 64 bits and must come out as plain digits.
TEST_F(LocalDataManagerTest, SaveCreditsStoresThePlainText) {
    save->SaveCredits(BigInteger::Parse("98765432109876543210"));
    EXPECT_EQ(Flushed("PlayerCredit"), "98765432109876543210");
}

TEST_F(LocalDataManagerTest, EachCreditSaveStoresExactlyThatCredit) {
    // One after another, as the periodic save writes them: longer, shorter, signed, beyond the
    // inline range.
    const std::string huge = "1" + std::string(100, '0');
    // The order matters: "5" after twenty digits, and "77" after the 101 digits of huge, would
    // show any characters left over from the longer text before them.
    for (const std::string& text : {std::string("98765432109876543210"), std::string("5"), std::string("0"),
                                    std::string("-250"), huge, std::string("77")}) {
        save->SaveCredits(BigInteger::Parse(text));
        EXPECT_EQ(Flushed("PlayerCredit"), text);
    }
}

TEST_F(LocalDataManagerTest, TimeAwayInWholeMinutes) {
    struct Case {
        const char* name;
        std::optional<std::string> pauseTime;
        std::int64_t minutes;
    };
    // Minutes are cut to whole ones, so 5 minutes 59 seconds count as 5. A pause time ahead of the
    // clock gives a negative count: from 2030-03-14 09:00 to the start of 2200 are 62,019 days
    // less 9 hours, so 89,307,360 - 540 = 89,306,820 minutes. Text that is not a stamp gives 0.
    const Case cases[] = {
        {"2 hours 3 minutes", std::string(DateStamp::Format(kNow - 2h - 3min)), 123},
        {"59 seconds", std::string(DateStamp::Format(kNow - 59s)), 0},
        {"5 minutes 59 seconds", std::string(DateStamp::Format(kNow - 5min - 59s)), 5},
        {"clock went back", std::string(DateStamp::Format(kNow + 10min)), -10},
        {"never paused", std::nullopt, 0},
        {"not a time stamp", std::string("14/03/2030 07:00:00"), 0},
        // Dates the game cannot have written, or the clock's type cannot hold: no time away.
        {"year 1600", std::string("1600-01-01T00:00:00Z"), 0},
        {"year 1999", std::string("1999-12-31T23:59:59Z"), 0},
        {"year 2300", std::string("2300-06-01T00:00:00Z"), 0},
        {"year 9999", std::string("9999-12-31T23:59:59Z"), 0},
        {"year 2200, after now", std::string("2200-01-01T00:00:00Z"), -89'306'820},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrefMap saved = ReturningSave();
        if (c.pauseTime) {
            saved["PauseTime"] = *c.pauseTime;
        }
        UseStore(std::move(saved));
        // A value that no case expects, so an expected 0 has to be written by the resume and
        // cannot be a leftover.
        manager->offlineMinutes = 777;
        save->OnApplicationPause(false);
        EXPECT_EQ(manager->offlineMinutes, c.minutes);
    }
}

TEST_F(LocalDataManagerTest, DayStreak) {
    struct Case {
        const char* name;
        int stored;  // 0: no streak yet
        std::optional<std::chrono::seconds> sinceLastChange;
        int expected;
        bool changes;
    };
    // Less than 24 hours since the last change leaves the streak alone, from 24 hours up to but
    // not including 49 it grows by one, and from 49 hours on it starts again at 1. A date ahead of
    // the clock counts as too early. The largest int does not grow, which would overflow, but its
    // date is still renewed, hence "changes" is true there.
    const Case cases[] = {
        {"first day", 0, std::nullopt, 1, true},
        {"30 hours later", 3, 30h, 4, true},
        {"10 hours later", 3, 10h, 3, false},
        {"50 hours later", 3, 50h, 1, true},
        {"exactly 24 hours", 3, 24h, 4, true},
        {"48 hours 59 minutes", 3, 48h + 59min, 4, true},
        {"49 hours", 3, 49h, 1, true},
        {"23 hours 59 minutes", 3, 23h + 59min, 3, false},
        {"clock went back", 3, -5h, 3, false},
        // Damaged counts: below zero starts again, the largest one stays.
        {"count below zero", -4, 10h, 1, true},
        {"largest count", std::numeric_limits<int>::max(), 30h, std::numeric_limits<int>::max(), true},
    };
    // The day count reaches analytics two seconds after it is saved.
    services::MemoryEventSink sink;
    services::AnalyticsClient analytics(sink);
    GameServices::Get().analytics = &analytics;
    // The instance is static, so it is cleared here and again at the end: this world's manager
    // takes the place, and later tests do not find a pointer to it.
    AnalyticManager::ClearInstance();
    world.CreateNode("AnalyticManager")->AddComponent<AnalyticManager>();
    world.Step(1.0 / 60.0);  // Start: the first resume, before the cases
    // Advances in frames of 1/60 s, because the delayed event is sent from the world's own time
    // and not from the test's clock, which stands still at kNow.
    const auto step = [this](double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60.0) {
            world.Step(1.0 / 60.0);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Longer than the two-second delay, so an event still waiting from the case before, or
        // from Start, goes out before the sink is cleared.
        step(3.0);
        sink.Clear();
        PrefMap saved = ReturningSave();
        // The same text that Flushed() returns for a missing key, so the later check also works
        // for a case without a stored date.
        std::string lastSave = "<none>";
        // A stored count of 0 stands for a game without a streak: both keys are left out. Any
        // other case must give sinceLastChange, which is read here without a check.
        if (c.stored != 0) {
            saved["ConsecutiveDays"] = int32_t{c.stored};
            lastSave = std::string(DateStamp::Format(kNow - *c.sinceLastChange));
            saved["LastSaveDate"] = lastSave;
        }
        UseStore(std::move(saved));
        save->OnApplicationPause(false);
        EXPECT_EQ(Flushed("ConsecutiveDays"), "int:" + std::to_string(c.expected));
        // A resume that comes too early must leave the old date alone. If it were renewed, someone
        // coming back every 10 hours would never reach the 24 hours the next day needs.
        EXPECT_EQ(Flushed("LastSaveDate"), c.changes ? std::string(DateStamp::Format(kNow)) : lastSave);
        EXPECT_EQ(store->SaveCount(), c.changes ? 1 : 0);
        EXPECT_EQ(save->ConsecDaysPlayed(), c.expected);
        // 1.9 s stay short of the two-second delay and the 0.2 s after them pass it, so the event
        // is pinned to that moment.
        step(1.9);
        EXPECT_TRUE(sink.Events().empty());
        step(0.2);
        // An ASSERT, because the first event is read below and the list must not be empty then.
        ASSERT_EQ(sink.Count(services::EventService::Analytics, "played_consecutive_days"),
                  c.changes ? 1 : 0);
        EXPECT_EQ(sink.Events().size(), c.changes ? 1u : 0u);
        if (c.changes) {
            const auto& days = sink.Events().front().parameters;
            ASSERT_EQ(days.size(), 1u);
            EXPECT_EQ(days[0].name, "days");
            EXPECT_EQ(days[0].value, services::EventValue{std::int64_t{c.expected}});
        }
    }
    AnalyticManager::ClearInstance();
}

TEST_F(LocalDataManagerTest, ALastSaveDateThatDoesNotParseCountsAsNow) {
    PrefMap saved = ReturningSave();
    saved["ConsecutiveDays"] = int32_t{3};
    saved["LastSaveDate"] = std::string("yesterday");
    UseStore(std::move(saved));
    save->OnApplicationPause(false);
    // Taken as now, the date lies 0 hours back, which is under 24, so the streak of 3 neither
    // grows nor starts again.
    EXPECT_EQ(Flushed("ConsecutiveDays"), "int:3");
    EXPECT_TRUE(log.Contains("\"LastSaveDate\""));
}

TEST_F(LocalDataManagerTest, TheGameStartingCountsAsComingBack) {
    PrefMap saved = ReturningSave();
    saved["PauseTime"] = std::string(DateStamp::Format(kNow - 45min));
    // The store has to be swapped before the first frame, because Start does the work of a resume
    // there and then.
    UseStore(std::move(saved));
    world.Step(1.0 / 60.0);  // first frame: Start
    EXPECT_EQ(manager->offlineMinutes, 45);
    EXPECT_EQ(Flushed("ConsecutiveDays"), "int:1");
    EXPECT_FALSE(save->IsLoaded()) << "the save itself is loaded later, when the tuning data is in";
}

// A save (or stage) with levels of 2^31-1 or below 0: each is brought to what the tuning in place
// sells, with one warning line per key, so that the start-up never runs a loop per level.
TEST_F(LocalDataManagerTest, SavedLevelsAreClampedToWhatTheTuningSells) {
    auto* loader = world.CreateNode("RConfigManager")->AddComponent<RConfigManager>();
    GlobalClass::isSmartData = true;
    // These counts are the upper limits of their levels, and the lower limit is 0. A saved
    // 2147483647 trucks therefore becomes 8, and -5 becomes 0.
    manager->gameData.TruckCount_Count = 8;
    manager->gameData.TruckCap_Count = 25;
    manager->gameData.WorkerCapacity_Count = 4;
    manager->gameData.FactorySpeed_Count = 10;
    manager->gameData.TruckLoad_Count = 10;
    manager->gameData.WorkerSpeed_Count = 10;
    // Eight worker entries leave room for the saved 8 workers, so that key is kept as it is and
    // adds no warning to the six counted below.
    for (auto& record : loader->factorySmartData) {
        record.ProductUnit = {1, 2, 3, 4, 5, 6};
        record.WorkerUnit = {1, 2, 3, 4, 5, 6, 7, 8};
    }
    PrefMap saved = ReturningSave();
    // Two factories are out of range under this key. They must share one warning line that names
    // both.
    saved["TruckCount"] = std::string("2147483647|-5|2|2|2|2|2");
    saved["TruckCapacity"] = std::string("2147483647|9|7|7|7|7|7");
    saved["WorkerCapacity"] = std::string("2147483647|2|1|1|1|1|1");
    saved["ProcessUnitSpeed"] = std::string("2147483647|5|1|1|1|1|1");
    saved["TruckLoadSpeed"] = std::string("2147483647|2|1|1|1|1|1");
    saved["WorkerSpeed"] = std::string("2147483647|3|1|1|1|1|1");
    UseStore(std::move(saved));
    save->Load();
    const PlayerData& d = save->GetPlayerData();
    EXPECT_EQ(d.trucksCount, (Levels{8, 0, 2, 2, 2, 2, 2}));
    EXPECT_EQ(d.truckCapacity[0], 25);
    EXPECT_EQ(d.workerCapacity[0], 4);
    EXPECT_EQ(d.processUnitSpeed[0], 10);
    EXPECT_EQ(d.truckLoadSpeed[0], 10);
    EXPECT_EQ(d.workerSpeed[0], 10);
    EXPECT_EQ(d.workerSpeed[1], 3) << "levels within reach are kept";
    EXPECT_EQ(d.workerCount, (Levels{8, 4, 3, 3, 1, 1, 1}));
    const std::string text = log.text();
    int warnings = 0;
    // Counts the matches by searching on from one character past the last hit, until find reports
    // npos.
    for (std::size_t at = text.find("holds levels the tuning cannot reach"); at != std::string::npos;
         at = text.find("holds levels the tuning cannot reach", at + 1)) {
        ++warnings;
    }
    // Six keys were damaged but seven levels, since TruckCount has two, so a warning per level
    // would give 7.
    EXPECT_EQ(warnings, 6) << "one line per key";
    // Loading an intact save writes nothing. When levels were clamped the save is written back, so
    // the next launch does not meet the same values again.
    EXPECT_EQ(Flushed("TruckCount"), "8|0|2|2|2|2|2") << "the save keeps the clamped levels";
    EXPECT_TRUE(
        log.Contains("Saved \"TruckCount\" holds levels the tuning cannot reach; clamped (factory 0: "
                     "2147483647 -> 8, factory 1: -5 -> 0)"));
}

TEST_F(LocalDataManagerTest, SaveAndLoadThroughTheSqliteStore) {
    std::random_device seed;
    // The random numbers give each run a directory of its own, so the first Load finds no save
    // there and starts a new game.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("beltbay-save-" + std::to_string(seed()) + std::to_string(seed()));
    PlayerData expected;
    {
        // The block closes this store before the second one opens the same directory, so the
        // second can only see what reached the disk.
        services::SqlitePreferenceStore sqlite(dir);
        ASSERT_TRUE(sqlite.IsOpen());
        GameServices::Get().prefs = &sqlite;
        save->Load();
        // This is 2^128, too large for any built-in 64-bit type, so the credit has to survive as
        // text.
        manager->playerCredit = BigInteger::Parse("340282366920938463463374607431768211456");
        save->GetPlayerData().SetTruckCapacity(0, 12);
        save->GetPlayerData().SetManagerCount(0, 2);
        save->GetPlayerData().SetFactoryUnlocked(2);
        save->SaveUpgrades();
        GlobalClass::SoundVoulme = 0;
        save->SaveSounds();
        save->SaveTutorialState(7);
        // Copied after the last change, so it also holds the entry that SetFactoryUnlocked
        // prepared for the next factory.
        expected = save->GetPlayerData();
        // The store is a local of this block, so the pointer is taken back before it would dangle.
        GameServices::Get().prefs = nullptr;
    }
    // Settings, credit and record are wiped here and in the next two lines, so that everything
    // checked below must have come from the database.
    GlobalClass::ResetToDefaults();
    manager->playerCredit = 0;
    save->GetPlayerData() = PlayerData{};
    log.Clear();
    {
        services::SqlitePreferenceStore sqlite(dir);
        GameServices::Get().prefs = &sqlite;
        save->Load();
        GameServices::Get().prefs = nullptr;
    }
    EXPECT_FALSE(log.Contains("first time saving"));
    EXPECT_EQ(save->GetPlayerData(), expected);
    EXPECT_EQ(save->GetPlayerData().factoryUnlocked, 2);
    EXPECT_EQ(save->GetPlayerData().truckCapacity[0], 12);
    EXPECT_EQ(manager->playerCredit, BigInteger::Parse("340282366920938463463374607431768211456"));
    EXPECT_EQ(GlobalClass::SoundVoulme, 0);
    EXPECT_EQ(save->LoadedTutorialState(), 7);
    // With an error code, remove_all reports a failed clean-up instead of throwing, so leftover
    // files do not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(DateStampTest, OneFixedFormToTheSecond) {
    // The 999 ms are cut off and not rounded: 09:07:05.999 is written as 09:07:05, and parsing
    // that text gives back the whole second.
    const TimePoint t = kNow + 7min + 5s + 999ms;
    EXPECT_EQ(std::string(DateStamp::Format(t)), "2030-03-14T09:07:05Z");
    EXPECT_EQ(DateStamp::Parse("2030-03-14T09:07:05Z"), std::optional<TimePoint>(kNow + 7min + 5s));
    EXPECT_EQ(DateStamp::Parse(std::string(DateStamp::Format(kNow))), std::optional<TimePoint>(kNow));
    // Besides other date orders, these cover a day that does not exist (30 February), a blank in
    // place of the "T", and an offset in place of the "Z". Parse reports them as no value, which
    // lets the save layer choose its own fallback.
    for (const char* text : {"", "3/14/2030 9:07:05 AM", "14.03.2030 09:07:05", "2030-02-30T09:00:00Z",
                             "2030-03-14 09:07:05", "2030-03-14T09:07:05+01:00"}) {
        EXPECT_FALSE(DateStamp::Parse(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace game
