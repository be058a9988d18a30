// A save of keys already stored, as the game's periodic credit save makes, takes nothing from the
// heap: not in the store, and not in SQLite, whose memory comes from the store's pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "allocation_counter.h"
#include "services/prefs/memory_preference_store.h"
#include "services/prefs/sqlite_memory_pool.h"
#include "services/prefs/sqlite_preference_store.h"
#include "services/support/prefs_test_util.h"

namespace {

using services::MemoryPreferenceStore;
using services::PreferenceStore;
using services::SqliteMemoryPool;
using services::SqlitePreferenceStore;

// Credit texts no longer than the first one saved (a string slot grows, twofold, only when a text
// outgrows it).
const char* const kCredits[] = {"1000000000000000001", "1000000000000000734", "999", "1000000000000100000"};

// Operator new calls made by one save of the credit and a level beside it.
long AllocationsOfOneSave(PreferenceStore& store, const char* credit) {
    const devsupport::AllocationCounter allocations;
    store.SetString("PlayerCredit", credit);
    store.SetInt("TutorialState", 100);
    const bool saved = store.Save();
    const long made = allocations.count();
    EXPECT_TRUE(saved);
    return made;
}

// The first saves make the slots and the committed values.
void WarmUp(PreferenceStore& store) {
    for (int i = 0; i < 2; ++i) {
        AllocationsOfOneSave(store, "1000000000000000000");
    }
}

TEST(SteadySave, TheBufferedStoreReusesItsWriteSlots) {
    MemoryPreferenceStore store;
    WarmUp(store);
    for (const char* credit : kCredits) {
        SCOPED_TRACE(credit);
        EXPECT_EQ(AllocationsOfOneSave(store, credit), 0);
        EXPECT_EQ(store.FlushedSnapshot().at("PlayerCredit"), services::PrefValue(std::string(credit)));
    }
}

TEST(SteadySave, SqliteSavesTakeTheirMemoryFromThePool) {
    ASSERT_TRUE(SqliteMemoryPool::IsInstalled()) << "SQLite started before the pool in this program";
    prefs_test::TempDir dir;
    SqlitePreferenceStore store(dir.path());
    ASSERT_TRUE(store.IsOpen());
    WarmUp(store);
    const std::size_t heapBlocks = SqliteMemoryPool::HeapBlocks();
    for (const char* credit : kCredits) {
        SCOPED_TRACE(credit);
        EXPECT_EQ(AllocationsOfOneSave(store, credit), 0);
        EXPECT_EQ(SqliteMemoryPool::HeapBlocks(), heapBlocks);
    }
    EXPECT_GT(SqliteMemoryPool::IdleBytes(), 0u);
    // The saves reached the file.
    SqlitePreferenceStore reopened(dir.path());
    EXPECT_EQ(reopened.GetString("PlayerCredit"), kCredits[std::size(kCredits) - 1]);
    EXPECT_EQ(reopened.GetInt("TutorialState"), 100);
}

// The first write and save of keys reserved ahead of play (a rate-us answer: its stars and its
// moment) take nothing from the heap, in either store.
long AllocationsOfAFirstAnswer(PreferenceStore& store) {
    WarmUp(store);
    store.Reserve("RateUsStars", PreferenceStore::Kind::kInt);
    store.Reserve("RateUsMaybeDate", PreferenceStore::Kind::kString);
    const devsupport::AllocationCounter allocations;
    store.SetInt("RateUsStars", -1);
    store.SetString("RateUsMaybeDate", "2030-03-14T09:07:05Z");
    const bool saved = store.Save();
    const long made = allocations.count();
    EXPECT_TRUE(saved);
    EXPECT_EQ(store.GetInt("RateUsStars"), -1);
    return made;
}

TEST(SteadySave, AReservedKeysFirstSaveAllocatesNothing) {
    {
        MemoryPreferenceStore store;
        EXPECT_EQ(AllocationsOfAFirstAnswer(store), 0);
        EXPECT_EQ(store.FlushedSnapshot().at("RateUsMaybeDate"),
                  services::PrefValue(std::string("2030-03-14T09:07:05Z")));
    }
    prefs_test::TempDir dir;
    {
        SqlitePreferenceStore store(dir.path());
        ASSERT_TRUE(store.IsOpen());
        EXPECT_EQ(AllocationsOfAFirstAnswer(store), 0);
    }
    SqlitePreferenceStore reopened(dir.path());
    EXPECT_EQ(reopened.GetInt("RateUsStars"), -1);
    EXPECT_EQ(reopened.GetString("RateUsMaybeDate"), "2030-03-14T09:07:05Z");
}

TEST(SteadySave, TheLogsCheckpointTakesItsMemoryFromThePool) {
    // Saves until the write-ahead log has been copied into the database and started again (its
    // file stops growing), as half an hour of credit saves does in a game.
    ASSERT_TRUE(SqliteMemoryPool::IsInstalled()) << "SQLite started before the pool in this program";
    prefs_test::TempDir dir;
    SqlitePreferenceStore store(dir.path());
    ASSERT_TRUE(store.IsOpen());
    WarmUp(store);
    const std::filesystem::path wal = store.DatabasePath().string() + "-wal";
    const std::size_t heapBlocks = SqliteMemoryPool::HeapBlocks();
    long allocations = 0;
    std::uintmax_t largest = 0;
    int sameSize = 0;
    int saves = 0;
    for (; saves < 4 * SqlitePreferenceStore::kCheckpointFrames && sameSize < 50; ++saves) {
        allocations += AllocationsOfOneSave(store, kCredits[saves % std::size(kCredits)]);
        const std::uintmax_t size = std::filesystem::file_size(wal);
        sameSize = size > largest ? 0 : sameSize + 1;
        largest = std::max(largest, size);
    }
    ASSERT_GE(sameSize, 50) << "no checkpoint in " << saves << " saves";
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(SqliteMemoryPool::HeapBlocks(), heapBlocks);
}

TEST(SteadySave, TheFirstSaveAfterReopeningTakesItsMemoryFromThePool) {
    // A game going on from its save: the store opens the file, writes its backup, and the first
    // credit save comes in play.
    ASSERT_TRUE(SqliteMemoryPool::IsInstalled()) << "SQLite started before the pool in this program";
    prefs_test::TempDir dir;
    {
        SqlitePreferenceStore first(dir.path());
        WarmUp(first);
    }
    SqlitePreferenceStore store(dir.path());
    ASSERT_TRUE(store.IsOpen());
    store.Reserve("PlayerCredit", PreferenceStore::Kind::kString);
    store.Reserve("TutorialState", PreferenceStore::Kind::kInt);
    const std::size_t heapBlocks = SqliteMemoryPool::HeapBlocks();
    EXPECT_EQ(AllocationsOfOneSave(store, kCredits[0]), 0);
    EXPECT_EQ(SqliteMemoryPool::HeapBlocks(), heapBlocks);
    EXPECT_EQ(SqlitePreferenceStore(dir.path()).GetString("PlayerCredit"), kCredits[0]);
}

}  // namespace
