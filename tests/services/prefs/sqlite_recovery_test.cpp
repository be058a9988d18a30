// What the SQLite store keeps when its file is not as it wrote it: single values that do not read,
// damaged files (started from the last good copy), a -wal of another database, and a store held by
// another program.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "services/prefs/sqlite_preference_store.h"
#include "services/support/prefs_test_util.h"

namespace {

namespace fs = std::filesystem;
using prefs_test::LogCapture;
using prefs_test::ReadFile;
using prefs_test::TempDir;
using prefs_test::WriteFile;
using services::SqlitePreferenceStore;

// The clock stands at 2026-12-23 01:30:00 UTC, so stamped file names do not depend on when the
// test runs. A timeout of 0 makes a held lock fail at once.
SqlitePreferenceStore::Options FixedClock(int busy_timeout_ms = 2000) {
    SqlitePreferenceStore::Options options;
    options.clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds{1'797'989'400}); };
    options.busy_timeout_ms = busy_timeout_ms;
    return options;
}

// Works through a connection of its own and closes it before returning, so the next store to open
// finds the rows committed and no lock held. The ASSERT ends only this helper, not the calling
// test.
void Exec(const fs::path& file, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    for (const std::string& sql : statements) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error != nullptr ? error : "");
        sqlite3_free(error);
    }
    sqlite3_close(db);
}

// Lists one level only, subdirectories included, in no particular order, so callers search the
// result and do not compare it as a whole.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

bool AnyNameHas(const fs::path& dir, const std::string& piece) {
    for (const std::string& name : Names(dir)) {
        if (name.find(piece) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A save of a few keys, written and closed by the store itself (so it has its last good copy).
void MakeSave(const fs::path& dir) {
    SqlitePreferenceStore store(dir, FixedClock());
    store.SetString("PlayerCredit", "123456789");
    store.SetInt("FactoryUnlocked", 6);
    store.SetString("TruckCount", "8|3|2|2|2|2|2");
    ASSERT_TRUE(store.Save());
}

TEST(SqliteRecovery, OneBadValueLosesOnlyThatKey) {
    struct Case {
        const char* name;
        // The text is pasted straight after VALUES, so it has to bring its own parentheses and
        // quotes.
        const char* row;  // INSERT ... VALUES
    };
    // SQLite accepts all these rows: the value column accepts any storage class, and a TEXT
    // primary key may be NULL. 4294967296 is 2 to the power 32, too large for 32 bits, and 1e300
    // is far above the largest float, about 3.4e38.
    const Case cases[] = {
        {"an integer key holding text", "('Bad', 'int', 'abc')"},
        {"an integer beyond 32 bits", "('Bad', 'int', 4294967296)"},
        {"a level array stored as an INTEGER", "('Bad', 'string', 7)"},
        {"an unknown type tag", "('Bad', 'blob', x'00')"},
        {"a float out of range", "('Bad', 'float', 1e300)"},
        {"a key that is not text", "(NULL, 'int', 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        MakeSave(temp.path());
        Exec(temp.path() / "prefs.sqlite", {std::string("INSERT INTO prefs VALUES") + c.row});
        LogCapture log;
        {
            SqlitePreferenceStore store(temp.path(), FixedClock());
            ASSERT_TRUE(store.IsOpen());
            EXPECT_EQ(store.GetString("PlayerCredit"), "123456789");
            EXPECT_EQ(store.GetInt("FactoryUnlocked"), 0 + 6);
            EXPECT_EQ(store.GetString("TruckCount"), "8|3|2|2|2|2|2");
            EXPECT_FALSE(store.HasKey("Bad"));
            // The default of 42 tells a key left out from one read wrongly: 4294967296 cut down to
            // 32 bits would come back as 0.
            EXPECT_EQ(store.GetInt("Bad", 42), 42);
        }
        EXPECT_TRUE(log.Errors().empty());
        // One bad row is worth one warning, not an error, because the other three keys still load
        // from the same file.
        EXPECT_EQ(log.Lines("warning").size(), 1u);
        EXPECT_FALSE(AnyNameHas(temp.path(), "corrupt")) << "the file is never moved aside for one value";
    }
}

TEST(SqliteRecovery, AValueLongerThanTheLimitIsLeftOut) {
    TempDir temp;
    MakeSave(temp.path());
    // One byte over the limit is the shortest value that must be refused. Digits need no escaping
    // inside the quoted SQL text.
    const std::string huge(SqlitePreferenceStore::kMaxValueBytes + 1, '9');
    Exec(temp.path() / "prefs.sqlite", {"INSERT INTO prefs VALUES('Huge', 'string', '" + huge + "')"});
    SqlitePreferenceStore store(temp.path(), FixedClock());
    EXPECT_FALSE(store.HasKey("Huge"));
    EXPECT_EQ(store.GetString("PlayerCredit"), "123456789");
}

// Every way the file can be found unusable: the game starts, one line says what the store did, and
// every value readable in the store or its last good copy is kept.
TEST(SqliteRecovery, DamagedStoresStartFromTheLastGoodCopy) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> damage;
        bool moved_aside;  // damage: the file is kept aside; otherwise it is left as it is
        bool writable;     // the store opened for writing (damaged files), or memory only
    };
    // The inner lambda holds size by value, because it runs long after this call has returned. 100
    // bytes keep just the SQLite file header, while 4096 and 8192 keep one and two pages of 4096
    // bytes.
    const auto truncate_to = [](std::uintmax_t size) {
        return [size](const fs::path& file) { fs::resize_file(file, size); };
    };
    const std::vector<Case> cases = {
        {"random bytes",
         [](const fs::path& file) {
             std::string bytes(8192, '\0');
             unsigned state = 7;
             for (char& b : bytes) {
                 // Unsigned arithmetic wraps, so the fixed seed yields the same bytes in each run.
                 // From 7 the first state is 3429651764, whose top byte is 0xCC.
                 state = state * 1103515245u + 12345u;
                 b = static_cast<char>(state >> 24);
             }
             WriteFile(file, bytes);
         },
         true, true},
        {"truncated at 100 bytes", truncate_to(100), true, true},
        {"truncated at one page", truncate_to(4096), true, true},
        {"truncated at two pages", truncate_to(8192), true, true},
        {"one page overwritten",
         [](const fs::path& file) {
             std::string bytes = ReadFile(file);
             // Overwrites bytes 4096 to 8191, the second page. The first page with the file header
             // stays whole, so the file still looks like a database and the damage shows only
             // further in.
             for (std::size_t i = 4096; i < 8192 && i < bytes.size(); ++i) {
                 bytes[i] = static_cast<char>(0xA5);
             }
             WriteFile(file, bytes);
         },
         true, true},
        {"a directory",
         [](const fs::path& file) {
             // The file has to go first, because a directory cannot be created under a name
             // already in use. A directory cannot be opened as a database, so the store leaves it
             // there and works in memory from the copy.
             fs::remove(file);
             fs::create_directory(file);
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const fs::path file = temp.path() / "prefs.sqlite";
        {
            // Enough keys for three pages, so that page-sized damage hits the table.
            SqlitePreferenceStore store(temp.path(), FixedClock());
            for (int i = 0; i < 40; ++i) {
                store.SetString("Filler" + std::to_string(i), std::string(200, 'x'));
            }
            store.SetString("PlayerCredit", "123456789");
            store.SetInt("FactoryUnlocked", 6);
            ASSERT_TRUE(store.Save());
        }
        // Each case depends on this copy. Without it, the values expected after the damage would
        // have nowhere to come from.
        ASSERT_TRUE(fs::exists(temp.path() / "prefs.sqlite.bak"));
        // Three pages are 12288 bytes, so even the cut to 8192 really removes something.
        ASSERT_GE(fs::file_size(file), 3 * 4096u);
        c.damage(file);

        LogCapture log;
        {
            SqlitePreferenceStore store(temp.path(), FixedClock());
            EXPECT_EQ(store.IsOpen(), c.writable);
            // Damage must not be reported as another program holding the store; the two call for
            // different answers.
            EXPECT_FALSE(store.InUse());
            EXPECT_EQ(store.GetString("PlayerCredit"), "123456789");
            EXPECT_EQ(store.GetInt("FactoryUnlocked"), 6);
            EXPECT_EQ(store.GetString("Filler39"), std::string(200, 'x'));
        }
        // Counted after the store has closed, so closing must not add an error of its own.
        ASSERT_EQ(log.Errors().size(), 1u) << "one line says what was done";
        EXPECT_NE(log.Errors()[0].find("last good copy"), std::string::npos) << log.Errors()[0];
        EXPECT_EQ(AnyNameHas(temp.path(), "corrupt"), c.moved_aside);
        // When the file is a directory the values live in memory only, so reopening is checked
        // just for the cases that wrote a new file.
        if (c.writable) {
            SqlitePreferenceStore reopened(temp.path(), FixedClock());
            EXPECT_EQ(reopened.GetString("PlayerCredit"), "123456789");
        }
    }
}

TEST(SqliteRecovery, AZeroLengthFileIsANewStoreAndKeepsTheCopyOfTheOldOne) {
    TempDir temp;
    MakeSave(temp.path());
    fs::resize_file(temp.path() / "prefs.sqlite", 0);
    LogCapture log;
    SqlitePreferenceStore store(temp.path(), FixedClock());
    EXPECT_TRUE(store.IsOpen());
    // An empty file counts as a new store and not as damage, so the credit still held in the .bak
    // is not brought back.
    EXPECT_FALSE(store.HasKey("PlayerCredit"));
}

TEST(SqliteRecovery, BothDamagedStartsAFreshStoreKeepingBothAside) {
    TempDir temp;
    MakeSave(temp.path());
    WriteFile(temp.path() / "prefs.sqlite", "not a database at all");
    // The copy is unreadable too, so the fallback the store takes for a damaged file fails as well
    // and only a fresh start is left.
    WriteFile(temp.path() / "prefs.sqlite.bak", std::string(5000, 'z'));
    LogCapture log;
    {
        SqlitePreferenceStore store(temp.path(), FixedClock());
        ASSERT_TRUE(store.IsOpen());
        EXPECT_FALSE(store.HasKey("PlayerCredit"));
        store.SetInt("New", 1);
    }
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("fresh store"), std::string::npos) << log.Errors()[0];
    int aside = 0;
    for (const std::string& name : Names(temp.path())) {
        // The && binds before ?:, and += comes last, so a name adds 1 only when it holds both
        // "corrupt" and a dash.
        aside += name.find("corrupt") != std::string::npos && name.find("-") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(aside, 2) << "the damaged file and the damaged copy are both kept for inspection";
    // The new key was saved only by the destructor, so finding it here shows that the fresh store
    // reached the disk.
    EXPECT_EQ(SqlitePreferenceStore(temp.path(), FixedClock()).GetInt("New"), 1);
}

TEST(SqliteRecovery, AnInterruptedBackupLeavesTheOldCopyWhole) {
    TempDir temp;
    MakeSave(temp.path());
    const std::string good_copy = ReadFile(temp.path() / "prefs.sqlite.bak");
    // What a kill in the middle of writing the next copy leaves behind.
    WriteFile(temp.path() / "prefs.sqlite.bak.tmp", good_copy.substr(0, 1000));
    // With the main file unreadable, the credit can come only from the .bak, which shows that the
    // unfinished .tmp beside it was not used.
    WriteFile(temp.path() / "prefs.sqlite", "damaged");
    SqlitePreferenceStore store(temp.path(), FixedClock());
    EXPECT_EQ(store.GetString("PlayerCredit"), "123456789");
    EXPECT_FALSE(fs::exists(temp.path() / "prefs.sqlite.bak.tmp"));
    // Masking with perms::all keeps the nine permission bits, so this expects exactly 0600 on the
    // copy.
    EXPECT_EQ(fs::status(temp.path() / "prefs.sqlite.bak").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(SqliteRecovery, AWalOfAnotherDatabaseIsNeverReplayed) {
    TempDir temp;
    const fs::path save = temp.path() / "save";
    const fs::path other = temp.path() / "other";
    fs::create_directories(save);
    fs::create_directories(other);
    MakeSave(save);
    // Another store, left with its -wal as a killed process leaves it: copied while still open.
    {
        SqlitePreferenceStore store(other, FixedClock());
        store.SetInt("FactoryUnlocked", 1);
        ASSERT_TRUE(store.Save());
        // The copy has to be made before this block ends, because closing the store would normally
        // move the log into the database and delete it.
        fs::copy_file(other / "prefs.sqlite-wal", save / "prefs.sqlite-wal");
    }
    LogCapture log;
    SqlitePreferenceStore store(save, FixedClock());
    // The other store wrote 1 for this key and this one holds 6, so a replay of the wrong log
    // would show here.
    EXPECT_EQ(store.GetInt("FactoryUnlocked"), 6);
    EXPECT_EQ(store.GetString("PlayerCredit"), "123456789");
    // The log that does not belong is renamed and kept, not deleted.
    EXPECT_TRUE(AnyNameHas(save, "-wal.foreign-"));
    EXPECT_EQ(log.Lines("warning").size(), 1u);
}

TEST(SqliteRecovery, ItsOwnWalIsReplayedAfterAKill) {
    TempDir temp;
    MakeSave(temp.path());
    const fs::path copy = temp.path() / "copy";
    fs::create_directories(copy);
    {
        SqlitePreferenceStore store(temp.path(), FixedClock());
        store.SetInt("FactoryUnlocked", 5);
        ASSERT_TRUE(store.Save());
        // The files as a kill now would leave them.
        for (const char* name : {"prefs.sqlite", "prefs.sqlite-wal", "prefs.sqlite.bak"}) {
            // The -shm file is not copied: it is only an index of the log, and SQLite rebuilds it
            // from the -wal when the copy is opened.
            fs::copy_file(temp.path() / name, copy / name);
        }
    }
    SqlitePreferenceStore store(copy, FixedClock());
    // MakeSave stored 6, so 5 shows that the save made just before the copy was taken is not lost.
    EXPECT_EQ(store.GetInt("FactoryUnlocked"), 5);
    EXPECT_FALSE(AnyNameHas(copy, "foreign"));
}

TEST(SqliteRecovery, AStoreHeldByAnotherProgramIsInUse) {
    TempDir temp;
    MakeSave(temp.path());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((temp.path() / "prefs.sqlite").c_str(), &other), SQLITE_OK);
    // An open write transaction stands for another running program. It changes nothing, so the
    // file is whole and the held lock is the sole reason for the store not to open.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        SqlitePreferenceStore store(temp.path(), FixedClock(/*busy_timeout_ms=*/0));
        EXPECT_FALSE(store.IsOpen());
        EXPECT_TRUE(store.InUse());
        // at(0) throws when nothing was logged, which fails the test cleanly, while [0] on an
        // empty vector would be undefined.
        EXPECT_NE(log.Errors().at(0).find("in use"), std::string::npos);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the lock is gone the same folder opens normally, so being in use leaves no lasting mark
    // on the store.
    SqlitePreferenceStore store(temp.path(), FixedClock());
    EXPECT_TRUE(store.IsOpen());
    EXPECT_FALSE(store.InUse());
}

}  // namespace
