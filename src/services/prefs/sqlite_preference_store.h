#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "services/prefs/buffered_preference_store.h"
#include "services/prefs/pref_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace services {

// The real preference store: one SQLite file, prefs.sqlite, in the game's data folder.
//
// Table prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value NOT NULL); `type` is "int" (value an
// INTEGER), "string" (TEXT) or "float" (REAL; NaN, which SQLite cannot hold as REAL, is the TEXT
// 'NaN'). WAL journal with synchronous=FULL, so a save that returned true survives a killed process
// and a power cut. The file and its -wal/-shm are readable and writable by their owner only.
//
// The whole table is read into memory when the store opens; reads never touch the disk. Writes wait
// in memory until Save(), which commits them in one transaction. The destructor saves what is still
// pending, as a phone's store flushes itself when the game quits.
//
// A single value that does not read (a type other than its tag, an integer beyond 32 bits, a text
// longer than kMaxValueBytes) is left out with one warning line: that key reads as its default and
// every other key is kept.
//
// A last good copy, prefs.sqlite.bak, is written after every successful opening and when the store
// closes: SQLite's online backup into prefs.sqlite.bak.tmp, synced, then renamed over the old copy,
// so that a kill at any moment leaves the old or the new copy whole.
//
// A file that is not a sound preference database (not SQLite, damaged, another table layout) is
// moved aside as prefs.sqlite.corrupt-<UTC time>[.<n>] with its -wal/-shm for a person to inspect,
// and the store starts from the last good copy; only when that is unreadable too does a fresh store
// start. One line says which. A file that merely cannot be opened now (unreadable, a folder) is
// left alone: the store then runs in memory only, from the values of the last good copy, and every
// Save() fails. A file locked by another program is left alone too, and InUse() says so: the game
// then refuses to start rather than play without saving.
//
// A -wal file beside the database that another database wrote (its pages carry another store's
// identity, kept in the header's user_version and written with every commit) is never replayed: it
// is moved aside with a warning.
//
// One store per file: two stores open on the same file do not see each other's commits.
class SqlitePreferenceStore final : public BufferedPreferenceStore {
  public:
    struct Options {
        // Gives the time stamp in the name of a moved-aside file; the system clock when empty.
        std::function<std::chrono::system_clock::time_point()> clock;
        // How long a save or the opening waits for a lock held by another connection.
        int busy_timeout_ms = 2000;
    };

    static constexpr const char* kFileName = "prefs.sqlite";
    static constexpr const char* kBackupSuffix = ".bak";
    // The write-ahead log is copied into the database (a checkpoint, at the end of the save that
    // brought it there) once it holds this many pages: SQLite's own default, set explicitly
    // because the memory the checkpoint needs is made ready from it as the store opens.
    static constexpr int kCheckpointFrames = 1000;
    // Longest text value read back; a longer one is a damaged value, left out.
    static constexpr std::size_t kMaxValueBytes = 1u << 20;

    // Opens (or creates) data_dir/prefs.sqlite; creates data_dir, owner-only, when missing.
    explicit SqlitePreferenceStore(const std::filesystem::path& data_dir);
    SqlitePreferenceStore(const std::filesystem::path& data_dir, Options options);
    ~SqlitePreferenceStore() override;

    SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
    SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

    // False when the database could not be opened: the store then keeps values in memory only.
    bool IsOpen() const { return db_ != nullptr; }
    // True when the database could not be opened because another program holds its lock.
    bool InUse() const { return in_use_; }
    // Writes the last good copy now (done by the store itself after opening and when closing).
    bool WriteBackup();
    const std::filesystem::path& DatabasePath() const { return path_; }

  private:
    enum class OpenResult { kOpen, kCorrupt, kFailed };

    void Open();
    OpenResult TryOpen(std::string& reason);
    OpenResult CheckTable(bool& has_table, std::string& reason);
    static OpenResult LoadValues(sqlite3* db, PrefMap& values, std::string& reason);
    // Starts from the last good copy after the damaged file was moved aside; false when there is
    // none that opens.
    bool RestoreBackup(std::string& reason);
    // The values of the last good copy, read without opening it for writing.
    bool ReadBackupValues(PrefMap& values) const;
    // Moves aside a -wal that another database wrote; false when the -wal is this store's own.
    bool SetAsideForeignWal();
    std::filesystem::path BackupPath() const;
    bool PrepareStatements(std::string& reason);
    bool MoveAside(std::filesystem::path& moved_to, std::string& reason);
    void Close();

    // Sets the log's checkpoint threshold and makes the memory of a checkpoint ready in the pool.
    void PrimeCheckpoint();
    bool Commit(bool clears_all, const PendingPrefMap& writes) override;
    bool Step(sqlite3_stmt* statement, std::string& error);
    void ReportSaveFailure(const std::string& error);

    std::filesystem::path dir_;
    std::filesystem::path path_;
    Options options_;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_one_ = nullptr;
    sqlite3_stmt* delete_all_ = nullptr;
    sqlite3_stmt* stamp_ = nullptr;  // writes the store's identity, so every commit carries page 1

    bool in_use_ = false;
    // This store's identity (the header's user_version), 0 until known.
    int32_t identity_ = 0;

    // The error of the last failed save, so that a failure repeating at every save is logged once.
    std::string last_failure_;
    int failures_in_a_row_ = 0;
};

}  // namespace services
