// A writer process is killed at random moments while it saves; every time, the store it leaves
// behind must hold one whole save: the last one it reported, or the one it committed just before
// the kill but could not report. Never a part of a save, never an older one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "services/prefs/memory_preference_store.h"
#include "services/prefs/pref_value.h"
#include "services/prefs/sqlite_preference_store.h"
#include "services/support/prefs_test_util.h"

namespace {

namespace fs = std::filesystem;
using services::MemoryPreferenceStore;
using services::PreferenceStore;
using services::PrefMap;
using services::PrefValue;
using services::SqlitePreferenceStore;

// Every key a save ever touches.
const std::vector<std::string>& AllKeys() {
    static const std::vector<std::string> keys = {"n",  "text", "k0",   "k1",  "k2", "k3", "k4", "k5",
                                                  "k6", "k7",   "half", "odd", "m0", "m1", "m2"};
    return keys;
}

std::string Text(int32_t n) {
    // From a few hundred bytes to several pages, so that a save spans a varying number of pages.
    const std::size_t size = 200 + static_cast<std::size_t>(n) * 7919 % 30000;
    const std::string piece = std::to_string(n) + ",";
    std::string text;
    while (text.size() < size) {
        text += piece;
    }
    return text;
}

// Save number n: the writes it makes together. Every fifth one starts by deleting everything.
void WriteSave(PreferenceStore& store, int32_t n) {
    if (n % 5 == 0) {
        store.DeleteAll();
    }
    store.SetInt("n", n);
    store.SetString("text", Text(n));
    for (int32_t i = 0; i < 8; ++i) {
        store.SetInt("k" + std::to_string(i), n * 8 + i);
    }
    store.SetFloat("half", static_cast<float>(n) * 0.5f);
    if (n % 2 == 1) {
        store.SetString("odd", "odd " + std::to_string(n));
    } else {
        store.DeleteKey("odd");
    }
    store.SetInt("m" + std::to_string(n % 3), n);
}

// What the store holds after save n, worked out in memory. Asked for n in rising order.
class Expectation {
  public:
    const PrefMap& After(int32_t n) {
        while (done_ < n) {
            WriteSave(model_, ++done_);
            model_.Save();
        }
        return model_.FlushedSnapshot();
    }

  private:
    MemoryPreferenceStore model_;
    int32_t done_ = 0;
};

void ExpectSameContent(const PreferenceStore& store, const PrefMap& expected) {
    for (const auto& [key, value] : expected) {
        ASSERT_NE(std::find(AllKeys().begin(), AllKeys().end(), key), AllKeys().end()) << key;
    }
    for (const std::string& key : AllKeys()) {
        const auto it = expected.find(key);
        if (it == expected.end()) {
            EXPECT_FALSE(store.HasKey(key)) << key;
        } else if (const auto* number = std::get_if<int32_t>(&it->second)) {
            EXPECT_EQ(store.GetInt(key, -1), *number) << key;
        } else if (const auto* text = std::get_if<std::string>(&it->second)) {
            EXPECT_TRUE(store.GetString(key, "<absent>") == *text) << key;
        } else {
            EXPECT_EQ(store.GetFloat(key, -1.f), std::get<float>(it->second)) << key;
        }
    }
}

// The child: opens the store itself, continues from the save it finds, and reports each save
// number through the pipe once Save() has returned. Runs until it is killed.
[[noreturn]] void RunWriter(const fs::path& dir, int report_fd) {
    spdlog::set_level(spdlog::level::off);
    SqlitePreferenceStore store(dir);
    if (!store.IsOpen()) {
        _exit(3);
    }
    int32_t n = store.GetInt("n", 0);
    for (;;) {
        WriteSave(store, ++n);
        if (!store.Save()) {
            _exit(4);
        }
        if (::write(report_fd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) {
            _exit(5);
        }
    }
}

// Kills and reaps the writer if a failed check leaves the test early.
class ChildGuard {
  public:
    explicit ChildGuard(pid_t pid) : pid_(pid) {}
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;
    ~ChildGuard() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    void Reaped() { pid_ = -1; }

  private:
    pid_t pid_;
};

TEST(SqlitePreferenceStoreKill, KilledWriterLeavesExactlyOneWholeSave) {
    constexpr int kKills = 150;
    prefs_test::TempDir temp;
    const fs::path dir = temp.path() / "data";
    Expectation expectation;
    std::mt19937 random(20261223u);
    std::uniform_int_distribution<int> delay_us(0, 5'000);

    int32_t held_before = 0;
    int committed_unreported = 0;
    int kills_before_first_save = 0;
    for (int attempt = 0; attempt < kKills; ++attempt) {
        SCOPED_TRACE("kill " + std::to_string(attempt));
        int pipe_fds[2];
        ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
        // No SQLite handle is open in this process here: the last check closed its store.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            RunWriter(dir, pipe_fds[1]);
        }
        ::close(pipe_fds[1]);
        ChildGuard guard(child);

        int32_t reported = held_before;
        int reports = 0;
        auto read_report = [&] {
            for (int32_t number = 0;;) {
                const ssize_t got = ::read(pipe_fds[0], &number, sizeof number);
                if (got == static_cast<ssize_t>(sizeof number)) {
                    reported = number;
                    ++reports;
                    return true;
                }
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                return false;  // end of the pipe: the writer is gone
            }
        };
        // Every other time the clock starts at the writer's first save, so that however slow the
        // machine, many kills land among saves and not only while the writer opens the store.
        if (attempt % 2 == 1) {
            read_report();
        }
        ::usleep(static_cast<useconds_t>(delay_us(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        guard.Reaped();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself, status " << status;
        while (read_report()) {
        }
        ::close(pipe_fds[0]);
        if (reports == 0) {
            ++kills_before_first_save;
        }

        prefs_test::LogCapture log;
        {
            SqlitePreferenceStore store(dir);
            ASSERT_TRUE(store.IsOpen());
            const int32_t held = store.GetInt("n", 0);
            ASSERT_TRUE(held == reported || held == reported + 1)
                << "store holds save " << held << ", the writer reported " << reported;
            ExpectSameContent(store, expectation.After(held));
            if (held == reported + 1) {
                ++committed_unreported;
            }
            held_before = held;
        }
        ASSERT_TRUE(log.Errors().empty()) << log.Errors().front();
        for (const auto& entry : fs::directory_iterator(dir)) {
            ASSERT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos);
        }
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GE(held_before, kKills / 2) << "the writer hardly saved anything";
    std::printf(
        "[ kill test ] %d kills, %d saves, %d kills before a first save, %d saves committed but "
        "not reported\n",
        kKills, held_before, kills_before_first_save, committed_unreported);
}

}  // namespace
