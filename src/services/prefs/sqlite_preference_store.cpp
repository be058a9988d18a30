/*
 * Keeps typed preferences in one SQLite table, with a write-ahead log beside it and a last good
 * copy made through online backup. Opening first puts aside a log that carries another identity,
 * then checks the file; a damaged file is moved away and replaced from the copy, or else by an
 * empty database. When nothing opens, db_ stays null and commits fail with a report. A commit
 * stamps the identity and applies the pending writes in one transaction, using statements that
 * TryOpen prepared and Close finalizes. The copy is rewritten after a successful open and again at
 * destruction.
 */
#include "services/prefs/sqlite_preference_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <random>
#include <system_error>
#include <utility>

#include "engine/core/log.h"
#include "services/app/data_dir.h"
#include "services/prefs/sqlite_memory_pool.h"

namespace services {

namespace fs = std::filesystem;

namespace {

// These tags are stored in the type column and compared exactly on load, so after a change rows
// written under the old tag would be skipped and read as defaults.
constexpr const char* kTypeInt = "int";
constexpr const char* kTypeString = "string";
constexpr const char* kTypeFloat = "float";
// SQLite stores a NaN REAL as NULL, which the table refuses; a NaN float is kept as this text.
constexpr const char* kNanText = "NaN";

// CheckTable compares an existing table with these columns in this order, so kColumns must change
// together with this text, or the next open takes the store for a damaged one. The value column
// declares no type, so SQLite keeps an integer, real or text as it was bound, which LoadValues
// relies on. The primary key is what the upsert's ON CONFLICT(key) needs.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value NOT NULL)";

// Finalizes a statement used once.
class ScopedStatement {
  public:
    ScopedStatement() = default;
    // A copy would finalize the same statement a second time.
    ScopedStatement(const ScopedStatement&) = delete;
    ScopedStatement& operator=(const ScopedStatement&) = delete;
    // Finalizing null does nothing, so a failed prepare, which leaves the pointer null, needs no
    // special case.
    ~ScopedStatement() { sqlite3_finalize(statement_); }
    // To be filled once per object: a second prepare through this pointer would overwrite the
    // first statement without finalizing it.
    sqlite3_stmt** Out() { return &statement_; }
    sqlite3_stmt* Get() const { return statement_; }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

// Reduces an extended code to its primary one in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267
// & 0xff is 11, SQLITE_CORRUPT. A lock, a full disk or an I/O error gives false, so callers report
// kFailed and the file is not moved aside for it.
bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The text is asked for before the byte count because that call may convert the value, and the
// count must be that of the converted text. The explicit length keeps embedded zero bytes; a NULL
// column gives an empty string.
std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    return text != nullptr ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

// SQLite compares table and column names without regard to ASCII case, so a column declared as KEY
// is the same as key.
bool SameName(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// Resolution is one second: two calls within the same second give the same text, which is why
// MoveAside and SetAsideForeignWal add a counter to their names.
std::string UtcStamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(text, length);
}

// Looks at the name itself and does not follow a symbolic link, so a dangling link counts as
// taken.
bool PathTaken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

fs::path WithSuffix(const fs::path& path, const char* suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

// Renames without ever replacing an existing file. Returns 0 or an errno value.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
    // The check and the rename are one step in the kernel, so a file that appears after a caller's
    // PathTaken test still gives EEXIST and is not overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // EINVAL comes from a file system that does not know the flag and ENOSYS from a kernel without
    // the call; only these two lead to the fallback. Other errors, EEXIST among them, are the
    // final answer.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without the flag: a hard link fails rather than replace.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    // Between the link and this call the one file has both names, so its content stays reachable
    // throughout.
    if (::unlink(from.c_str()) != 0) {
        return errno;
    }
    return 0;
}

// The header's user_version of a database file (bytes 60..63, big-endian), 0 when it has none.
int32_t HeaderIdentity(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[64] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    static constexpr char kMagic[16] = "SQLite format 3";
    // A missing file, one shorter than 64 bytes or one without the magic text gives 0. The 16
    // bytes compared include the terminating zero, which belongs to SQLite's header.
    if (in.gcount() != sizeof header || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        return 0;
    }
    // Bytes 0, 0, 1, 2 give 1 * 256 + 2 = 258. With a top byte of 0x80 or more the result turns
    // negative after the cast, just as sqlite3_column_int reports user_version, so the two can be
    // compared.
    const uint32_t value = (uint32_t{header[60]} << 24) | (uint32_t{header[61]} << 16) |
                           (uint32_t{header[62]} << 8) | uint32_t{header[63]};
    return static_cast<int32_t>(value);
}

// A read-only descriptor is enough, since fsync flushes the file and not just what this descriptor
// wrote. With O_DIRECTORY the same call syncs a folder, which makes a rename inside it last.
bool SyncPath(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// A new, owner-only, empty file at `path` (an old one is removed first).
bool CreatePrivateEmpty(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    // O_EXCL fails if something took the name after the removal, and the mode applies from the
    // moment of creation. The fchmod below gives back owner bits a strict umask may have taken
    // away.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return false;
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
    return true;
}

// Copies one database into another through SQLite's online backup, then closes the target.
bool BackupInto(sqlite3* source, const fs::path& target, std::string& reason) {
    sqlite3* destination = nullptr;
    // Without SQLITE_OPEN_CREATE the target must exist already; both callers make it with
    // CreatePrivateEmpty first, so it has its owner-only mode before any page is written.
    int rc = sqlite3_open_v2(target.c_str(), &destination, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
        if (backup == nullptr) {
            rc = sqlite3_errcode(destination);
        } else {
            // The argument -1 copies all pages in one call. A complete copy returns SQLITE_DONE,
            // not SQLITE_OK.
            rc = sqlite3_backup_step(backup, -1);
            // Needed after a failed step too, since it releases the backup object. Its own result
            // counts only when the step was done; otherwise the step's code is kept as the first
            // cause.
            const int finished = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finished : rc;
        }
        if (rc == SQLITE_OK) {
            // A plain file of its own: no -wal of the copy is ever needed to read it.
            rc = sqlite3_exec(destination, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        }
    }
    if (rc != SQLITE_OK) {
        // Read before the close below, because the message belongs to the connection. The handle
        // can be null after a failed open, and then only the code can be put into words.
        reason = destination != nullptr ? sqlite3_errmsg(destination) : sqlite3_errstr(rc);
    }
    sqlite3_close(destination);
    return rc == SQLITE_OK;
}

}  // namespace

SqlitePreferenceStore::SqlitePreferenceStore(const fs::path& data_dir)
    : SqlitePreferenceStore(data_dir, Options{}) {}

SqlitePreferenceStore::SqlitePreferenceStore(const fs::path& data_dir, Options options)
    : dir_(data_dir), path_(data_dir / kFileName), options_(std::move(options)) {
    // Must be callable before Open runs, because Open uses it to name the files it sets aside.
    if (!options_.clock) {
        options_.clock = [] { return std::chrono::system_clock::now(); };
    }
    Open();
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    // The order matters: pending writes are saved first so the copy made next can hold them, and
    // Close comes last because both steps need the connection.
    if (PendingCount() > 0) {
        Save();
    }
    if (db_ != nullptr) {
        WriteBackup();
    }
    Close();
}

fs::path SqlitePreferenceStore::BackupPath() const {
    return WithSuffix(path_, kBackupSuffix);
}

bool SqlitePreferenceStore::WriteBackup() {
    if (db_ == nullptr) {
        return false;
    }
    const fs::path backup = BackupPath();
    const fs::path partial = WithSuffix(backup, ".tmp");
    std::string reason = "cannot create the file";
    // The copy is built and synced under the .tmp name, and only then does the rename put it over
    // the old one in a single step. A crash before that leaves the previous copy whole.
    const bool written = CreatePrivateEmpty(partial) && BackupInto(db_, partial, reason) &&
                         SyncPath(partial, O_RDONLY) && ::rename(partial.c_str(), backup.c_str()) == 0;
    if (!written) {
        if (reason.empty()) {
            reason = std::strerror(errno);
        }
        std::error_code ec;
        fs::remove(partial, ec);
        engine::log::Warn("preference store: the last good copy {} was not written ({})",
                          backup.filename().string(), reason);
        return false;
    }
    // The rename survives a power cut only once the folder is synced as well. The result does not
    // change the outcome, since the new copy is already in place.
    SyncPath(dir_, O_RDONLY | O_DIRECTORY);
    return true;
}

// Needs path_ to be free, as MoveAside leaves it, because the final rename refuses to replace a
// file. The last good copy stays in place on success, so it can still serve if the restored store
// fails.
bool SqlitePreferenceStore::RestoreBackup(std::string& reason) {
    const fs::path backup = BackupPath();
    if (!PathTaken(backup)) {
        reason = "there is no last good copy";
        return false;
    }
    sqlite3* source = nullptr;
    int rc = sqlite3_open_v2(backup.c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
    const fs::path partial = WithSuffix(path_, ".restore");
    // The backup copies pages without judging their content, so success here does not prove the
    // values readable; Open runs the full checks of TryOpen on the result.
    bool restored = rc == SQLITE_OK && CreatePrivateEmpty(partial) && BackupInto(source, partial, reason);
    if (rc != SQLITE_OK) {
        reason = source != nullptr ? sqlite3_errmsg(source) : sqlite3_errstr(rc);
    }
    sqlite3_close(source);
    restored = restored && SyncPath(partial, O_RDONLY) && RenameNoReplace(partial, path_) == 0;
    if (!restored) {
        std::error_code ec;
        fs::remove(partial, ec);
        if (reason.empty()) {
            reason = "the last good copy cannot be copied";
        }
        // Kept for a person to inspect, as the damaged store is; the next copy takes its place.
        const fs::path aside = WithSuffix(backup, (".corrupt-" + UtcStamp(options_.clock())).c_str());
        RenameNoReplace(backup, aside);
    }
    return restored;
}

// Reads the last good copy without changing it, for the case where the store cannot be opened yet
// is not damaged. On false the map may already hold rows read before the failure, so the caller
// must not use it.
bool SqlitePreferenceStore::ReadBackupValues(PrefMap& values) const {
    const fs::path backup = BackupPath();
    if (!PathTaken(backup)) {
        return false;
    }
    sqlite3* db = nullptr;
    bool read = sqlite3_open_v2(backup.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    std::string reason;
    // LoadValues finalizes its statement before it returns; an open statement would make the close
    // below fail with SQLITE_BUSY.
    read = read && LoadValues(db, values, reason) == OpenResult::kOpen;
    sqlite3_close(db);
    return read;
}

bool SqlitePreferenceStore::SetAsideForeignWal() {
    const fs::path wal = WithSuffix(path_, "-wal");
    std::error_code ec;
    // An absent or empty log has nothing to replay. A size that cannot be read also leaves the log
    // where it is.
    if (!PathTaken(wal) || fs::file_size(wal, ec) == 0 || ec) {
        return false;
    }
    // Two views of one number are compared: the header read straight from the file, and
    // user_version as SQLite sees it, which comes from the log when the log holds the header page.
    // With 7 in the file and 9 in the log, the query gives 9 and the log is foreign.
    const int32_t file_identity = HeaderIdentity(path_);
    if (file_identity == 0) {
        return false;  // a store that has not yet carried its identity into the file: nothing to compare
    }
    sqlite3* db = nullptr;
    // Starts equal to the file's identity, so a failed open, prepare or step counts as no
    // difference and the log stays.
    int32_t seen = file_identity;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // Closing must not copy a foreign log into the file.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, options_.busy_timeout_ms);
        sqlite3_stmt* version = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK &&
            sqlite3_step(version) == SQLITE_ROW) {
            seen = sqlite3_column_int(version, 0);
        }
        sqlite3_finalize(version);
    }
    sqlite3_close(db);
    if (seen == file_identity) {
        return false;
    }
    const std::string stamp = UtcStamp(options_.clock());
    // The first try has no number, later ones end in .1 to .999. RenameNoReplace decides whether a
    // name is free, so no separate test is needed.
    for (int counter = 0; counter < 1000; ++counter) {
        std::string name = std::string(kFileName) + "-wal.foreign-" + stamp;
        if (counter > 0) {
            name += "." + std::to_string(counter);
        }
        if (RenameNoReplace(wal, dir_ / name) == 0) {
            const fs::path shm = WithSuffix(path_, "-shm");
            if (PathTaken(shm)) {
                fs::remove(shm, ec);  // an index of the log set aside, rebuilt from nothing
            }
            engine::log::Warn(
                "preference store: the -wal beside {} belongs to another database; set it aside as {}",
                path_.filename().string(), name);
            return true;
        }
    }
    return false;
}

// Ends with the store open or with db_ null. Only kCorrupt moves a file aside; after any other
// failure the file stays where it is and a later start can try it again.
void SqlitePreferenceStore::Open() {
    if (!SqliteMemoryPool::Install()) {
        static std::atomic<bool> warned{false};
        // exchange returns the previous value, so one caller in the process logs the warning
        // however many stores open, even at the same time.
        if (!warned.exchange(true)) {
            engine::log::Warn(
                "preference store: SQLite started before its memory pool; its saves use the C heap");
        }
    }
    if (!EnsurePrivateDir(dir_)) {
        engine::log::Error("preference store: no data folder {}; values are kept in memory only",
                           dir_.string());
        return;
    }
    // Must come before TryOpen, whose first queries would read a foreign log as part of this
    // database.
    SetAsideForeignWal();
    std::string reason;
    OpenResult result = TryOpen(reason);
    if (result == OpenResult::kCorrupt) {
        // The connection and its statements are given up before the files change names, and db_ is
        // null again for the next TryOpen.
        Close();
        fs::path moved_to;
        std::string move_error;
        if (!MoveAside(moved_to, move_error)) {
            engine::log::Error(
                "preference store: {} is damaged ({}) and could not be moved aside ({}); values are kept in "
                "memory only",
                path_.string(), reason, move_error);
            return;
        }
        std::string restore_error;
        if (RestoreBackup(restore_error)) {
            std::string backup_reason;
            result = TryOpen(backup_reason);
            if (result == OpenResult::kOpen) {
                engine::log::Error(
                    "preference store: {} was damaged ({}); moved it aside as {} and started from the last "
                    "good copy {} ({} keys)",
                    path_.string(), reason, moved_to.filename().string(), BackupPath().filename().string(),
                    Committed().size());
                WriteBackup();
                return;
            }
            Close();
            fs::path copy_moved_to;
            // Only a restored file found damaged is moved away. If it failed for another reason it
            // stays, and the TryOpen below tries it once more.
            if (result == OpenResult::kCorrupt && MoveAside(copy_moved_to, move_error)) {
                restore_error = "it is damaged too (" + backup_reason + ")";
            } else {
                restore_error = backup_reason;
            }
        }
        // When path_ is free, this creates an empty file, which SQLite takes as a new database.
        // TryOpen writes the reason only on failure, so on success it still tells why the first
        // file was damaged.
        result = TryOpen(reason);
        if (result == OpenResult::kOpen) {
            engine::log::Error(
                "preference store: {} was damaged ({}); moved it aside as {} and started a fresh store, as "
                "the last good copy could not serve: {}",
                path_.string(), reason, moved_to.filename().string(), restore_error);
            WriteBackup();
            return;
        }
    }
    if (result != OpenResult::kOpen) {
        Close();
        // Here the last good copy is not read, so this run starts without values from the store.
        if (in_use_) {
            engine::log::Error("preference store: {} is in use by another program ({})", path_.string(),
                               reason);
            return;
        }
        PrefMap backup;
        if (ReadBackupValues(backup)) {
            // Counted before the move, after which the map's content can no longer be relied on.
            const std::size_t count = backup.size();
            ReplaceCommitted(std::move(backup));
            engine::log::Error(
                "preference store: cannot open {} ({}); values are kept in memory only, starting from the "
                "last good copy ({} keys)",
                path_.string(), reason, count);
        } else {
            engine::log::Error("preference store: cannot open {} ({}); values are kept in memory only",
                               path_.string(), reason);
        }
        return;
    }
    engine::log::Info("preference store: opened {} ({} keys)", path_.string(), Committed().size());
    WriteBackup();
}

// Expects db_ to be null. A failure may leave the connection open, so the caller must call Close
// before it retries or renames files. The order inside is fixed: checks that only read come first,
// then the journal mode, the table and the statements.
SqlitePreferenceStore::OpenResult SqlitePreferenceStore::TryOpen(std::string& reason) {
    // Reset because Open can call this several times and judges by the last try.
    in_use_ = false;
    if (!PathTaken(path_)) {
        // Created here, owner-only whatever the umask, before SQLite writes a byte; SQLite gives its
        // -wal and -shm files the mode of the database file.
        const int fd =
            ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            reason = std::string("cannot create the file: ") + std::strerror(errno);
            return OpenResult::kFailed;
        }
        ::fchmod(fd, S_IRUSR | S_IWUSR);
        ::close(fd);
    } else {
        std::error_code ec;
        const auto size = fs::file_size(path_, ec);
        if (ec) {
            reason = "cannot read the file: " + ec.message();
            return OpenResult::kFailed;
        }
        if (size > 0) {
            // An empty file is a new database; anything else must begin with SQLite's header. Checked
            // before SQLite opens it, since SQLite would already write to a -shm lying beside it.
            std::ifstream in(path_, std::ios::binary);
            if (!in) {
                reason = std::string("cannot read the file: ") + std::strerror(errno);
                return OpenResult::kFailed;
            }
            static constexpr char kHeader[16] = "SQLite format 3";
            char header[sizeof kHeader] = {};
            in.read(header, sizeof header);
            // A file of 1 to 15 bytes fails the count and is treated as damaged, like one with
            // another beginning.
            if (in.gcount() != sizeof header || std::memcmp(header, kHeader, sizeof header) != 0) {
                reason = "not an SQLite database";
                return OpenResult::kCorrupt;
            }
        }
        MakeOwnerOnly(path_);
    }

    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return IsDamage(rc) ? OpenResult::kCorrupt : OpenResult::kFailed;
    }
    // From here on codes carry extra detail above the low byte, which is why the tests for
    // SQLITE_BUSY and SQLITE_LOCKED mask with 0xff.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, options_.busy_timeout_ms);

    // Set before the schema is first used, so that functions not marked innocuous cannot run from
    // views, triggers or defaults stored in the file.
    rc = sqlite3_exec(db_, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        reason = sqlite3_errmsg(db_);
        return IsDamage(rc) ? OpenResult::kCorrupt : OpenResult::kFailed;
    }

    // Everything is checked before anything is written, so that a file found damaged is moved aside
    // exactly as it was.
    {
        ScopedStatement check;
        rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, check.Out(), nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(check.Get());
        }
        // A sound database gives one row with the text ok, and a damaged one gives rows that
        // describe problems. No row at all means the check itself could not run, for example
        // because of a lock.
        if (rc != SQLITE_ROW) {
            reason = sqlite3_errmsg(db_);
            in_use_ = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
            return IsDamage(rc) ? OpenResult::kCorrupt : OpenResult::kFailed;
        }
        const std::string verdict = ColumnText(check.Get(), 0);
        if (verdict != "ok") {
            std::string first = verdict.substr(0, 200);
            std::replace(first.begin(), first.end(), '\n', ' ');  // one log line
            reason = "integrity check: " + first;
            return OpenResult::kCorrupt;
        }
    }
    bool has_table = false;
    if (const OpenResult table = CheckTable(has_table, reason); table != OpenResult::kOpen) {
        return table;
    }
    // Collected in a local map and handed to ReplaceCommitted as the last step, so a failed open
    // leaves the committed values untouched.
    PrefMap values;
    if (has_table) {
        if (const OpenResult loaded = LoadValues(db_, values, reason); loaded != OpenResult::kOpen) {
            return loaded;
        }
    }
    {
        ScopedStatement version;
        rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, version.Out(), nullptr);
        if (rc == SQLITE_OK && sqlite3_step(version.Get()) == SQLITE_ROW) {
            identity_ = sqlite3_column_int(version.Get(), 0);
        }
        // Zero is what a new database holds and what HeaderIdentity returns for none, so it cannot
        // serve as an identity. A number drawn here reaches the file only when a commit runs
        // stamp_.
        while (identity_ == 0) {
            std::random_device random;
            identity_ = static_cast<int32_t>(random());
        }
    }

    {
        ScopedStatement journal;
        rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, journal.Out(), nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(journal.Get());
        }
        if (rc != SQLITE_ROW) {
            reason = sqlite3_errmsg(db_);
            return IsDamage(rc) ? OpenResult::kCorrupt : OpenResult::kFailed;
        }
        const std::string mode = ColumnText(journal.Get(), 0);
        if (mode != "wal") {
            engine::log::Warn("preference store: write-ahead log unavailable, journal mode stays {}", mode);
        }
    }
    // FULL: every commit is synced to the WAL before Save() returns, so it outlives a power cut too.
    rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        // A store another program holds for writing would fail every save: found out now.
        rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            // The transaction was only a probe for the write lock and has changed nothing.
            rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        } else if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
            in_use_ = true;
        }
    }
    if (rc == SQLITE_OK && !has_table) {
        rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        reason = sqlite3_errmsg(db_);
        return IsDamage(rc) ? OpenResult::kCorrupt : OpenResult::kFailed;
    }
    // Runs after the table is created, since preparing an INSERT into a missing table fails, and
    // after identity_ is settled, since its number goes into the text of stamp_.
    if (!PrepareStatements(reason)) {
        return OpenResult::kFailed;
    }
    PrimeCheckpoint();
    for (const char* suffix : {"-wal", "-shm"}) {
        if (const fs::path side = WithSuffix(path_, suffix); PathTaken(side)) {
            MakeOwnerOnly(side);
        }
    }
    ReplaceCommitted(std::move(values));
    return OpenResult::kOpen;
}

// Tells three cases apart: a prefs table of the expected shape, an empty database (kOpen with
// has_table false), and a database with other content, which counts as kCorrupt and is moved aside
// by Open. A view named prefs falls in the last case.
SqlitePreferenceStore::OpenResult SqlitePreferenceStore::CheckTable(bool& has_table, std::string& reason) {
    has_table = false;
    bool has_trigger = false;
    int other_objects = 0;
    {
        ScopedStatement schema;
        int rc = sqlite3_prepare_v2(db_, "SELECT type, lower(name), lower(tbl_name) FROM sqlite_master", -1,
                                    schema.Out(), nullptr);
        // The body sets rc back to SQLITE_OK to go on, so the loop ends with the first code that
        // is not a row. After it, SQLITE_DONE means all rows were read, and a failed prepare or
        // step shows up in the same test.
        while (rc == SQLITE_OK && (rc = sqlite3_step(schema.Get())) == SQLITE_ROW) {
            const std::string type = ColumnText(schema.Get(), 0);
            const std::string name = ColumnText(schema.Get(), 1);
            const std::string table = ColumnText(schema.Get(), 2);
            if (type == "table" && name == "prefs") {
                has_table = true;
            } else if (type == "trigger" && table == "prefs") {
                has_trigger = true;
            } else if (name.rfind("sqlite_", 0) != 0) {
                // Names that begin with sqlite_ belong to SQLite itself, such as the automatic
                // index of the primary key, and do not count as foreign content.
                ++other_objects;
            }
            rc = SQLITE_OK;
        }
        if (rc != SQLITE_DONE) {
            reason = sqlite3_errmsg(db_);
            return IsDamage(rc) ? OpenResult::kCorrupt : OpenResult::kFailed;
        }
    }
    // A trigger would run with the store's own inserts, updates or deletes and could change more
    // than the key being saved.
    if (has_trigger) {
        reason = "a trigger on the prefs table";
        return OpenResult::kCorrupt;
    }
    if (!has_table) {
        if (other_objects > 0) {
            reason = "a database without a prefs table";
            return OpenResult::kCorrupt;
        }
        return OpenResult::kOpen;  // a new database: the table is created once the checks are done
    }

    struct Column {
        const char* name;
        const char* declared_type;
        int not_null;
        int primary_key;
    };
    // Each entry gives name, declared type, NOT NULL flag and place in the primary key. A not_null
    // of 0 means the flag is not compared, so the key column passes with or without it.
    static constexpr Column kColumns[] = {{"key", "TEXT", 0, 1}, {"type", "TEXT", 1, 0}, {"value", "", 1, 0}};
    ScopedStatement info;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(prefs)", -1, info.Out(), nullptr);
    std::size_t count = 0;
    bool matches = true;
    while (rc == SQLITE_OK && (rc = sqlite3_step(info.Get())) == SQLITE_ROW) {
        // Rows past the third are counted but not compared; the count then refuses the table after
        // the loop, as it does when a column is missing.
        if (count < std::size(kColumns)) {
            const Column& want = kColumns[count];
            matches = matches && SameName(ColumnText(info.Get(), 1), want.name) &&
                      SameName(ColumnText(info.Get(), 2), want.declared_type) &&
                      (want.not_null == 0 || sqlite3_column_int(info.Get(), 3) == 1) &&
                      sqlite3_column_int(info.Get(), 5) == want.primary_key;
        }
        ++count;
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE) {
        reason = sqlite3_errmsg(db_);
        return IsDamage(rc) ? OpenResult::kCorrupt : OpenResult::kFailed;
    }
    if (!matches || count != std::size(kColumns)) {
        reason = "the prefs table has other columns";
        return OpenResult::kCorrupt;
    }
    return OpenResult::kOpen;
}

SqlitePreferenceStore::OpenResult SqlitePreferenceStore::LoadValues(sqlite3* db, PrefMap& values,
                                                                    std::string& reason) {
    ScopedStatement select;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, select.Out(), nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(select.Get())) == SQLITE_ROW) {
        rc = SQLITE_OK;
        sqlite3_stmt* row = select.Get();
        // One value that does not read is that key's fault alone: it is left out, so the game reads
        // its default, and every other key is kept.
        const auto skip = [](const std::string& key, const char* why) {
            engine::log::Warn("preference store: the value of \"{}\" is {}; it reads as its default",
                              key.substr(0, 80), why);
        };
        // SQLite lets a TEXT primary key hold NULL unless NOT NULL is declared, so the key's
        // storage is tested too.
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT || sqlite3_column_type(row, 1) != SQLITE_TEXT) {
            skip(ColumnText(row, 0), "stored without a text key or type");
            continue;
        }
        std::string key = ColumnText(row, 0);
        const std::string tag = ColumnText(row, 1);
        const int storage = sqlite3_column_type(row, 2);
        // The length is tested before the value is copied into a string.
        if (storage == SQLITE_TEXT &&
            static_cast<std::size_t>(sqlite3_column_bytes(row, 2)) > kMaxValueBytes) {
            skip(key, "longer than the store reads");
            continue;
        }
        if (tag == kTypeInt && storage == SQLITE_INTEGER) {
            // Read in 64 bits and range-checked first: 2147483648 is skipped here, where a 32-bit
            // read would turn it into -2147483648.
            const sqlite3_int64 number = sqlite3_column_int64(row, 2);
            if (number < std::numeric_limits<int32_t>::min() ||
                number > std::numeric_limits<int32_t>::max()) {
                skip(key, "an integer beyond 32 bits");
                continue;
            }
            values.insert_or_assign(std::move(key), PrefValue(static_cast<int32_t>(number)));
        } else if (tag == kTypeString && storage == SQLITE_TEXT) {
            values.insert_or_assign(std::move(key), PrefValue(ColumnText(row, 2)));
        } else if (tag == kTypeFloat && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            // An integer is accepted as well, so a value stored as 2 reads as 2.0.
            const double number = sqlite3_column_double(row, 2);
            // A finite double such as 1e39 lies beyond FLT_MAX, about 3.4e38, and has no defined
            // conversion to float. Infinity passes, since float can represent it.
            if (std::isfinite(number) && std::fabs(number) > FLT_MAX) {
                skip(key, "a float out of range");
                continue;
            }
            values.insert_or_assign(std::move(key), PrefValue(static_cast<float>(number)));
        } else if (tag == kTypeFloat && storage == SQLITE_TEXT && ColumnText(row, 2) == kNanText) {
            values.insert_or_assign(std::move(key), PrefValue(std::numeric_limits<float>::quiet_NaN()));
        } else {
            skip(key, "not of its stored type");
        }
    }
    // Anything but SQLITE_DONE means the rows were not read to the end, so the map is incomplete
    // and the whole load fails, unlike a single bad value.
    if (rc != SQLITE_DONE) {
        reason = sqlite3_errmsg(db);
        return IsDamage(rc) ? OpenResult::kCorrupt : OpenResult::kFailed;
    }
    return OpenResult::kOpen;
}

bool SqlitePreferenceStore::PrepareStatements(std::string& reason) {
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&upsert_,
         "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&delete_one_, "DELETE FROM prefs WHERE key = ?1"},
        {&delete_all_, "DELETE FROM prefs"},
        {&stamp_, nullptr},
    };
    const std::string stamp = "PRAGMA user_version = " + std::to_string(identity_);
    for (const auto& [statement, text] : statements) {
        const char* sql = text != nullptr ? text : stamp.c_str();
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK) {
            // Statements prepared before the failure stay in their members until Close finalizes
            // them.
            reason = sqlite3_errmsg(db_);
            return false;
        }
    }
    return true;
}

bool SqlitePreferenceStore::MoveAside(fs::path& moved_to, std::string& reason) {
    const std::string stamp = UtcStamp(options_.clock());
    for (int counter = 0; counter < 1000; ++counter) {
        std::string name = std::string(kFileName) + ".corrupt-" + stamp;
        if (counter > 0) {
            name += "." + std::to_string(counter);
        }
        const fs::path target = dir_ / name;
        // All three names must be free, because SQLite finds a log by the database's name. Moved
        // under one common name, the set still belongs together.
        if (PathTaken(target) || PathTaken(WithSuffix(target, "-wal")) ||
            PathTaken(WithSuffix(target, "-shm"))) {
            continue;
        }
        // The database may be gone while its side files remain; those are still moved, so that a
        // new file at path_ does not meet them.
        if (PathTaken(path_)) {
            // The name was taken since the test above, so the next number is tried; any other
            // error would meet the next name too and ends the move.
            if (const int error = RenameNoReplace(path_, target); error == EEXIST) {
                continue;
            } else if (error != 0) {
                reason = std::strerror(error);
                return false;
            }
        }
        // The -wal must go with its database: left behind, it would be replayed into the fresh one.
        for (const char* suffix : {"-wal", "-shm"}) {
            const fs::path side = WithSuffix(path_, suffix);
            if (!PathTaken(side)) {
                continue;
            }
            if (const int error = RenameNoReplace(side, WithSuffix(target, suffix)); error != 0) {
                reason = std::string("moving its ") + suffix + " file: " + std::strerror(error);
                return false;
            }
        }
        moved_to = target;
        return true;
    }
    reason = "no free name";
    return false;
}

// May be called repeatedly, since the pointers are set to null and finalizing null does nothing.
// Statements go first, because sqlite3_close refuses a connection that still has some.
void SqlitePreferenceStore::Close() {
    for (sqlite3_stmt** statement :
         {&begin_, &commit_, &rollback_, &upsert_, &delete_one_, &delete_all_, &stamp_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    if (db_ != nullptr) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

void SqlitePreferenceStore::PrimeCheckpoint() {
    sqlite3_wal_autocheckpoint(db_, kCheckpointFrames);
    // A checkpoint sorts the page numbers of the log's frames: an index of 2 bytes a frame beside
    // a scratch array of the same size, a block each. The log holds kCheckpointFrames frames and
    // the pages of the save that brought it there; room is made for twice as many, so the first
    // checkpoint, half an hour into a game, finds its blocks in the pool.
    constexpr std::size_t kIndexBytes = 2 * kCheckpointFrames;
    // Two blocks per class serve the index and the scratch array. With 1000 frames, for example,
    // kIndexBytes is 2000 and the classes from 2000 to 4256 bytes are filled.
    SqliteMemoryPool::Prime(kIndexBytes, 2 * kIndexBytes + 256, 2);
}

// For statements that return no rows, so a row counts as failure too. The error is left unchanged
// on success.
bool SqlitePreferenceStore::Step(sqlite3_stmt* statement, std::string& error) {
    const int rc = sqlite3_step(statement);
    const bool done = rc == SQLITE_DONE;
    if (!done) {
        error = sqlite3_errmsg(db_);
    }
    // Done after a failure as well, so the statement can be used again. Clearing the bindings
    // drops the pointers to the caller's strings, which were bound without a copy.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
}

// Applies all writes or none. The map is only read here, and its strings must stay unchanged until
// the call returns, since SQLite gets pointers to them.
bool SqlitePreferenceStore::Commit(bool clears_all, const PendingPrefMap& writes) {
    if (db_ == nullptr) {
        ReportSaveFailure("the database is not open");
        return false;
    }
    std::string error;
    bool ok = Step(begin_, error);
    // Every commit carries the header page with the store's identity, so a -wal is known as its own.
    ok = ok && Step(stamp_, error);
    if (ok && clears_all) {
        // Runs before the single writes, so a key set after a clear of everything survives: the
        // table is emptied and then the key is inserted.
        ok = Step(delete_all_, error);
    }
    for (auto it = writes.begin(); ok && it != writes.end(); ++it) {
        // An entry can be in the map without being due for this save.
        if (!it->second.pending) {
            continue;
        }
        const std::string& key = it->first;
        const std::optional<PrefValue>& value = it->second.value;
        // An empty optional stands for a deleted key. Deleting a key the table does not hold
        // changes no row and still succeeds.
        sqlite3_stmt* statement = value ? upsert_ : delete_one_;
        int rc = sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (rc == SQLITE_OK && value) {
            if (const int32_t* number = std::get_if<int32_t>(&*value)) {
                rc = sqlite3_bind_text(statement, 2, kTypeInt, -1, SQLITE_STATIC);
                if (rc == SQLITE_OK) {
                    rc = sqlite3_bind_int(statement, 3, *number);
                }
            } else if (const std::string* text = std::get_if<std::string>(&*value)) {
                rc = sqlite3_bind_text(statement, 2, kTypeString, -1, SQLITE_STATIC);
                if (rc == SQLITE_OK) {
                    rc = sqlite3_bind_text64(statement, 3, text->data(), text->size(), SQLITE_STATIC,
                                             SQLITE_UTF8);
                }
            } else {
                // std::get throws for any other alternative, so a type added to PrefValue needs
                // its own branch here and in LoadValues.
                const float real = std::get<float>(*value);
                rc = sqlite3_bind_text(statement, 2, kTypeFloat, -1, SQLITE_STATIC);
                if (rc == SQLITE_OK) {
                    rc = std::isnan(real) ? sqlite3_bind_text(statement, 3, kNanText, -1, SQLITE_STATIC)
                                          : sqlite3_bind_double(statement, 3, real);
                }
            }
        }
        if (rc != SQLITE_OK) {
            error = sqlite3_errstr(rc);
            // The statement was not stepped, so Step did not clear the values already bound.
            sqlite3_clear_bindings(statement);
            ok = false;
            break;
        }
        ok = Step(statement, error);
    }
    if (ok) {
        ok = Step(commit_, error);
    }
    if (!ok) {
        // Zero means a transaction is still open. After some errors, such as a full disk, SQLite
        // has already rolled back by itself, and a failed BEGIN opened none; a ROLLBACK would then
        // fail too. Its error is kept apart so the first cause is reported.
        if (sqlite3_get_autocommit(db_) == 0) {
            std::string ignored;
            Step(rollback_, ignored);
        }
        ReportSaveFailure(error);
        return false;
    }
    if (failures_in_a_row_ > 0) {
        engine::log::Info("preference store: saving works again after {} failed saves", failures_in_a_row_);
    }
    failures_in_a_row_ = 0;
    // With the last message forgotten, the same error after a good save is logged as an error
    // again.
    last_failure_.clear();
    return true;
}

void SqlitePreferenceStore::ReportSaveFailure(const std::string& error) {
    ++failures_in_a_row_;
    // Only a change of message is logged as an error: three failures in a row with the same text
    // give one error line and two debug lines, while the counter reaches 3.
    if (error == last_failure_) {
        engine::log::Debug("preference store: saving failed again ({})", error);
        return;
    }
    last_failure_ = error;
    engine::log::Error("preference store: saving failed ({}); {} pending writes kept for the next save",
                       error, PendingCount());
}

}  // namespace services
