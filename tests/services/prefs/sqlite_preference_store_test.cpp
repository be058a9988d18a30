// The SQLite preference store on disk: file modes, damaged files, failed saves.

#include "services/prefs/sqlite_preference_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "services/support/prefs_test_util.h"

namespace {

namespace fs = std::filesystem;
using prefs_test::LogCapture;
using prefs_test::ReadFile;
using prefs_test::TempDir;
using prefs_test::WriteFile;
using services::SqlitePreferenceStore;

// 2026-12-23 01:30:00 UTC, the time stamp of every moved-aside file in these tests.
constexpr std::chrono::seconds kFixedTime{1'797'989'400};
// This is the same instant as kFixedTime, in the form the store puts into file names, so the two
// must change together. 1797989400 is 356 days and 5400 seconds past 2026-01-01 00:00:00 UTC,
// which gives 23 December, 01:30:00.
const char* const kFixedStamp = "20261223T013000Z";

// The fixed clock makes the names of moved-aside files predictable. Tests that hold a lock pass a
// timeout of 0, so the store gives up at once instead of waiting out the default of two seconds.
SqlitePreferenceStore::Options FixedClock(int busy_timeout_ms = 2000) {
    SqlitePreferenceStore::Options options;
    options.clock = [] { return std::chrono::system_clock::time_point(kFixedTime); };
    options.busy_timeout_ms = busy_timeout_ms;
    return options;
}

// The mask drops the file type bits that st_mode also carries: a regular file's 0100600 becomes
// 0600. If stat fails, the zeroed struct gives 0, which matches none of the expected modes.
unsigned Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Appends to the file name itself; operator/ would make a child path instead. "prefs.sqlite" with
// "-wal" gives "prefs.sqlite-wal", and an empty suffix gives the path back unchanged.
fs::path Sibling(const fs::path& path, const char* suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

// Runs SQL on a database file through a connection of its own.
class RawDb {
  public:
    // sqlite3_open creates a missing file, which MakeDatabase relies on. The check is EXPECT
    // because a fatal ASSERT cannot return from a constructor.
    explicit RawDb(const fs::path& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
    // The object owns its handle; a copy would close the same connection a second time.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    // Closing rolls back a transaction still open, so a lock taken through Exec does not outlive
    // the object even when a test returns early.
    ~RawDb() { sqlite3_close(db_); }
    void Exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error != nullptr ? error : "");
        // SQLite allocates the message, so it has to be released with sqlite3_free. On success the
        // pointer is still null, and freeing null does nothing.
        sqlite3_free(error);
    }

  private:
    sqlite3* db_ = nullptr;
};

// The umask belongs to the whole process, so it is put back on every way out of the scope;
// otherwise later tests would create their files under the changed mask.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;
    ~ScopedUmask() { ::umask(previous_); }

  private:
    mode_t previous_;
};

TEST(SqlitePreferenceStore, CreatesAnOwnerOnlyFolderAndFilesWhateverTheUmask) {
    // A mask of 0 strips no bits, so the strict modes checked below can only come from the store.
    // Under a mask such as 077 they would appear even if the store asked for wide ones.
    ScopedUmask open_umask(0);
    TempDir temp;
    // Neither of the last two levels exists yet, so the store has to create the parent as well as
    // its own folder.
    const fs::path dir = temp.path() / "deeper" / "beltbay";
    SqlitePreferenceStore store(dir);
    ASSERT_TRUE(store.IsOpen());
    store.SetString("PlayerCredit", "12345");
    ASSERT_TRUE(store.Save());

    EXPECT_EQ(store.DatabasePath(), dir / "prefs.sqlite");
    EXPECT_EQ(Mode(dir), 0700u);
    // The -wal and -shm files have to be looked at while the store is open, because SQLite
    // normally removes them when the last connection closes.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path file = Sibling(store.DatabasePath(), suffix);
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(Mode(file), 0600u) << file;
    }
}

TEST(SqlitePreferenceStore, TightensTheModeOfAnExistingFile) {
    TempDir temp;
    { SqlitePreferenceStore(temp.path()).SetInt("a", 1); }
    const fs::path file = temp.path() / "prefs.sqlite";
    // The temporary store above has already saved and closed. The mode is now 0777, so 0600 below
    // shows that opening an existing file narrows it, not just creating one.
    fs::permissions(file, fs::perms::all, fs::perm_options::replace);
    SqlitePreferenceStore store(temp.path());
    EXPECT_EQ(store.GetInt("a"), 1);
    EXPECT_EQ(Mode(file), 0600u);
}

TEST(SqlitePreferenceStore, UsesTheTableLayoutOfTheDesign) {
    TempDir temp;
    {
        SqlitePreferenceStore store(temp.path());
        store.SetInt("i", 5);
        store.SetString("s", "five");
        store.SetFloat("f", 5.5f);
    }
    // A plain connection reads the table after the store has closed, so the check rests on what is
    // in the file and not on the store's own reading code.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((temp.path() / "prefs.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // typeof(value) reports the storage class, which shows that numbers are stored as numbers and
    // not as text. 5.5 has an exact binary form, so it prints without rounding digits.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, type, typeof(value), value FROM prefs ORDER BY key", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int column = 0; column < 4; ++column) {
            // The text belongs to the statement and is valid only until the next step or finalize,
            // so it is copied into the row here.
            row += std::string(column ? " " : "") +
                   reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    // WAL mode is recorded in the database file, so this connection sees it although it did not
    // set it.
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const std::string journal = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);

    EXPECT_EQ(rows, (std::vector<std::string>{"f float real 5.5", "i int integer 5", "s string text five"}));
    EXPECT_EQ(journal, "wal");
}

TEST(SqlitePreferenceStore, DestructorSavesPendingWrites) {
    TempDir temp;
    {
        // Save() is not called here: the value can reach the file only through the destructor at
        // the end of this block.
        SqlitePreferenceStore store(temp.path());
        store.SetString("PauseTime", "12/23/2026 01:30:00");
    }
    EXPECT_EQ(SqlitePreferenceStore(temp.path()).GetString("PauseTime"), "12/23/2026 01:30:00");
}

TEST(SqlitePreferenceStore, FailedSaveKeepsTheWritesAndTheNextSaveStoresThem) {
    TempDir temp;
    SqlitePreferenceStore store(temp.path(), FixedClock(/*busy_timeout_ms=*/0));
    store.SetInt("kept", 1);
    ASSERT_TRUE(store.Save());
    store.SetInt("kept", 2);
    store.SetString("new", "value");
    // Deleting a key that does not exist is still queued as a write, which is why PendingCount()
    // below is 3: "kept", "new" and this one.
    store.DeleteKey("never there");

    LogCapture log;
    {
        // Another connection holds the write lock: the save cannot write.
        RawDb other(store.DatabasePath());
        // IMMEDIATE takes the write lock straight away, without waiting for a first write, so both
        // saves below meet it.
        other.Exec("BEGIN IMMEDIATE");
        EXPECT_FALSE(store.Save());
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(store.GetInt("kept"), 2);
        EXPECT_EQ(store.GetString("new"), "value");
        EXPECT_EQ(store.PendingCount(), 3u);
        other.Exec("ROLLBACK");
    }
    // The same failure twice is one error line.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("saving failed"), std::string::npos) << log.Errors()[0];
    // A second store reads only what was committed: 1 from the first Save(), not the 2 still
    // pending in the open store.
    EXPECT_EQ(SqlitePreferenceStore(temp.path()).GetInt("kept"), 1);

    // Nothing is set again before this call, so the values found by the reopened store come from
    // the writes kept through both failures.
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(store.PendingCount(), 0u);
    SqlitePreferenceStore reopened(temp.path());
    EXPECT_EQ(reopened.GetInt("kept"), 2);
    EXPECT_EQ(reopened.GetString("new"), "value");
}

TEST(SqlitePreferenceStore, LockedDatabaseIsLeftAloneNotTakenForDamage) {
    TempDir temp;
    { SqlitePreferenceStore(temp.path()).SetString("PlayerCredit", "999"); }
    const fs::path file = temp.path() / "prefs.sqlite";
    {
        RawDb other(file);
        // In WAL mode BEGIN EXCLUSIVE alone still lets other connections read. The exclusive
        // locking mode shuts them out too, so the store cannot even load its values.
        other.Exec("PRAGMA locking_mode=EXCLUSIVE");
        other.Exec("BEGIN EXCLUSIVE");
        // This change is rolled back below, so the last check expects the old 999.
        other.Exec("UPDATE prefs SET value = '998'");

        LogCapture log;
        SqlitePreferenceStore store(temp.path(), FixedClock(/*busy_timeout_ms=*/0));
        EXPECT_FALSE(store.IsOpen());
        EXPECT_FALSE(store.HasKey("PlayerCredit"));
        store.SetInt("a", 1);
        EXPECT_EQ(store.GetInt("a"), 1);  // still a working store in memory
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(log.Errors().size(), 2u);  // cannot open; cannot save
        other.Exec("ROLLBACK");
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        names.push_back(entry.path().filename().string());
    }
    for (const std::string& name : names) {
        EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
    }
    EXPECT_EQ(SqlitePreferenceStore(temp.path()).GetString("PlayerCredit"), "999");
}

// --- damaged files ---------------------------------------------------------------------------

void MakeDatabase(const fs::path& dir, const std::vector<std::string>& statements) {
    RawDb db(dir / "prefs.sqlite");
    for (const std::string& sql : statements) {
        db.Exec(sql);
    }
}

// The 300 values of 1000 bytes make about 300 kB, so cutting the file in half loses many pages. A
// failed ASSERT returns only from this helper, so the caller has to look for it.
void MakeTruncatedStore(const fs::path& dir) {
    {
        SqlitePreferenceStore store(dir);
        for (int i = 0; i < 300; ++i) {
            store.SetString("key " + std::to_string(i), std::string(1000, static_cast<char>('a' + i % 26)));
        }
    }                                      // closing checkpoints everything into the main file
    fs::remove(dir / "prefs.sqlite.bak");  // no last good copy to start from: a fresh store
    const fs::path file = dir / "prefs.sqlite";
    // A remaining -wal could supply the pages that the cut removes, and the file would then not be
    // damaged.
    ASSERT_FALSE(fs::exists(Sibling(file, "-wal")));
    fs::resize_file(file, fs::file_size(file) / 2);
}

// A linear congruential generator with a fixed seed gives the same bytes in every run. The top
// byte is taken because the low bits repeat after short periods. The first state is 3554416254, so
// the first byte is 0xD3, which already differs from the "S" that begins a SQLite file.
std::string Garbage(std::size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1'103'515'245u + 12'345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// This has the key, type and value columns the store uses, so in the trigger case only the trigger
// sets the database apart.
const char* const kPrefsTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value NOT NULL)";

// One way to spoil a folder. make fills an otherwise empty directory, and with_side_files tells
// the test to look for the -wal and -shm texts beside the moved file.
struct DamageCase {
    const char* name;
    std::function<void(const fs::path& dir)> make;
    bool with_side_files;
};

// No case leaves a prefs.sqlite.bak, so the store has nothing to restore and must start empty. The
// later cases are well-formed databases whose schema is not the store's.
std::vector<DamageCase> DamageCases() {
    return {
        {"garbage", [](const fs::path& dir) { WriteFile(dir / "prefs.sqlite", Garbage(8192)); }, false},
        {"short text", [](const fs::path& dir) { WriteFile(dir / "prefs.sqlite", "hello"); }, false},
        {"garbage with its wal and shm",
         [](const fs::path& dir) {
             WriteFile(dir / "prefs.sqlite", Garbage(4096));
             WriteFile(dir / "prefs.sqlite-wal", "old wal");
             WriteFile(dir / "prefs.sqlite-shm", "old shm");
         },
         true},
        {"truncated database", MakeTruncatedStore, false},
        {"prefs table with other columns",
         [](const fs::path& dir) {
             MakeDatabase(dir, {"CREATE TABLE prefs(key TEXT PRIMARY KEY, value)",
                                "INSERT INTO prefs VALUES('PlayerCredit', '5')"});
         },
         false},
        {"prefs table with one column more",
         [](const fs::path& dir) {
             MakeDatabase(
                 dir, {"CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value NOT NULL, x)"});
         },
         false},
        // A value that does not read is not damage of the file: see sqlite_recovery_test.cpp.
        {"another program's database",
         [](const fs::path& dir) { MakeDatabase(dir, {"CREATE TABLE scores(name, points)"}); }, false},
        {"trigger on prefs",
         [](const fs::path& dir) {
             // With this trigger each insert would empty the table again, so a save could succeed
             // and still keep nothing.
             MakeDatabase(
                 dir, {kPrefsTable, "CREATE TRIGGER t AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END"});
         },
         false},
    };
}

TEST(SqlitePreferenceStore, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
    for (const DamageCase& damage : DamageCases()) {
        SCOPED_TRACE(damage.name);
        TempDir temp;
        const fs::path dir = temp.path();
        damage.make(dir);
        // An ASSERT that fails inside make ends only that helper; without this check the test
        // would go on with a half-made case.
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        WriteFile(dir / "analytics.jsonl", "unrelated file\n");
        const std::string original = ReadFile(dir / "prefs.sqlite");
        const fs::path moved = dir / (std::string("prefs.sqlite.corrupt-") + kFixedStamp);

        LogCapture log;
        {
            SqlitePreferenceStore store(dir, FixedClock());
            ASSERT_TRUE(store.IsOpen());
            EXPECT_FALSE(store.HasKey("a"));
            EXPECT_FALSE(store.HasKey("PlayerCredit"));
            store.SetString("PlayerCredit", "77");
            ASSERT_TRUE(store.Save());
        }
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find(moved.filename().string()), std::string::npos) << log.Errors()[0];

        ASSERT_TRUE(fs::exists(moved));
        EXPECT_TRUE(ReadFile(moved) == original);
        if (damage.with_side_files) {
            EXPECT_EQ(ReadFile(Sibling(moved, "-wal")), "old wal");
            EXPECT_EQ(ReadFile(Sibling(moved, "-shm")), "old shm");
        }
        EXPECT_EQ(ReadFile(dir / "analytics.jsonl"), "unrelated file\n");

        SqlitePreferenceStore reopened(dir, FixedClock());
        EXPECT_EQ(reopened.GetString("PlayerCredit"), "77");
        EXPECT_TRUE(ReadFile(moved) == original);  // the fresh store is not taken for damage again
        // Both stores use the same fixed clock, so a second move would find the stamped name taken
        // and go to ".1".
        EXPECT_FALSE(fs::exists(dir / (moved.filename().string() + ".1")));
    }
}

TEST(SqlitePreferenceStore, MovingAsideNeverOverwritesAnEarlierCopy) {
    TempDir temp;
    const fs::path dir = temp.path();
    const std::string base = std::string("prefs.sqlite.corrupt-") + kFixedStamp;
    WriteFile(dir / base, "first copy");
    // Only the -wal name of number 1 is taken, yet that is enough to rule the number out. The base
    // name is taken too, so the damaged file has to go to ".2".
    WriteFile(dir / (base + ".1-wal"), "wal of the second copy");
    WriteFile(dir / "prefs.sqlite", "third damaged file");

    {
        SqlitePreferenceStore store(dir, FixedClock());
        ASSERT_TRUE(store.IsOpen());
    }
    EXPECT_EQ(ReadFile(dir / base), "first copy");
    EXPECT_EQ(ReadFile(dir / (base + ".1-wal")), "wal of the second copy");
    EXPECT_FALSE(fs::exists(dir / (base + ".1")));
    EXPECT_EQ(ReadFile(dir / (base + ".2")), "third damaged file");
}

TEST(SqlitePreferenceStore, EmptyFileIsANewStoreNotDamage) {
    TempDir temp;
    // SQLite itself treats a file of zero bytes as an empty database, so there is nothing to move
    // aside and no error to log.
    WriteFile(temp.path() / "prefs.sqlite", "");
    LogCapture log;
    {
        SqlitePreferenceStore store(temp.path(), FixedClock());
        ASSERT_TRUE(store.IsOpen());
        store.SetInt("a", 3);
    }
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(SqlitePreferenceStore(temp.path()).GetInt("a"), 3);
}

}  // namespace
