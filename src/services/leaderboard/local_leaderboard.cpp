/*
 * Stores scores in a JSON tree of users, then boards, which is read from disk again for each
 * report or query. SignInLocalUser sets m_user, the key ReportScore writes under and Record reads
 * from, so sign-in has to come first. Sign-ins and reports both end in Answer, which posts the
 * outcome to the main-thread queue.
 */
#include "services/leaderboard/local_leaderboard.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "services/app/data_dir.h"
#include "services/app/private_file.h"
#include "services/app/utc_time.h"

namespace services {

using json = nlohmann::json;

namespace {

json ReadRoot(const std::filesystem::path& path) {
    const auto text = ReadWholeFile(path);
    // A missing file is the normal first run, so nothing is logged.
    if (!text) {
        return json::object();
    }
    // With exceptions turned off, broken text parses to a discarded value, which fails the
    // is_object test like any other wrong root.
    json root = json::parse(*text, nullptr, false);
    if (!root.is_object()) {
        engine::log::Warn("leaderboard file {} is unreadable; it starts again empty", path.string());
        return json::object();
    }
    return root;
}

}  // namespace

std::optional<std::string> LocalLeaderboard::OperatingSystemUserName() {
    // sysconf gives -1 when there is no fixed limit, hence the fallback size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r can return 0 and still find no entry, so found is tested too. The name points
    // into buffer and is copied before that goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && *found->pw_name != '\0') {
        return std::string(found->pw_name);
    }
    if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') {
        return std::string(user);
    }
    return std::nullopt;
}

LocalLeaderboard::LocalLeaderboard(const std::filesystem::path& dataDir,
                                   std::vector<std::string> leaderboardIds, engine::MainThreadQueue& queue,
                                   UserNameSource userName)
    : m_dir(dataDir),
      m_path(dataDir / kFileName),
      m_ids(std::move(leaderboardIds)),
      m_queue(queue),
      m_userName(userName ? std::move(userName) : UserNameSource(&OperatingSystemUserName)),
      m_alive(std::make_shared<bool>(true)) {}

void LocalLeaderboard::Answer(ResultHandler done, bool success) {
    if (!done) {
        return;
    }
    // The weak pointer watches m_alive, which ends with this object: an answer still queued by
    // then is dropped and its handler is not called.
    m_queue.Post([alive = std::weak_ptr(m_alive), done = std::move(done), success] {
        if (alive.lock()) {
            done(success);
        }
    });
}

void LocalLeaderboard::SignInLocalUser(ResultHandler done) {
    const auto name = m_userName();
    if (!name || name->empty()) {
        // A failed sign-in also signs out the user from an earlier one.
        m_user.clear();
        Answer(std::move(done), false);
        return;
    }
    m_user = *name;
    Answer(std::move(done), true);
}

void LocalLeaderboard::ReportScore(std::int64_t score, const std::string& leaderboardId, ResultHandler done) {
    const bool known =
        !leaderboardId.empty() && std::find(m_ids.begin(), m_ids.end(), leaderboardId) != m_ids.end();
    if (m_user.empty() || !known) {
        Answer(std::move(done), false);
        return;
    }
    // Starting from the stored content keeps the other users and boards when the whole file is
    // rewritten.
    json root = ReadRoot(m_path);
    if (!root.contains("users") || !root["users"].is_object()) {
        root["users"] = json::object();
    }
    // operator[] adds missing levels as null, which the next check turns into an object.
    json& board = root["users"][m_user][leaderboardId];
    if (!board.is_object()) {
        board = json::object();
    }
    const auto reports = board.value("reports", std::int64_t{0});
    const bool hasBest = board.contains("best") && board["best"].is_number_integer();
    // With a best of 500, a score of 300 leaves best at 500 and sets last to 300. A first score is
    // taken as it is, so a negative one is not beaten by an assumed zero.
    board["best"] = hasBest ? std::max(board["best"].get<std::int64_t>(), score) : score;
    board["last"] = score;
    board["reports"] = reports + 1;
    board["updated"] = FormatUtcIso8601(std::chrono::system_clock::now());
    // The replace handler matters for names that are not valid UTF-8, on which dump would
    // otherwise throw.
    const bool saved =
        EnsurePrivateDir(m_dir) &&
        WritePrivateFileAtomically(m_path, root.dump(2, ' ', false, json::error_handler_t::replace));
    Answer(std::move(done), saved);
}

std::optional<LocalLeaderboard::BoardRecord> LocalLeaderboard::Record(
    const std::string& leaderboardId) const {
    if (m_user.empty()) {
        return std::nullopt;
    }
    const json root = ReadRoot(m_path);
    // root is const, where operator[] must not be used with a missing key, so each level is
    // checked with contains first.
    if (!root.contains("users") || !root["users"].is_object() || !root["users"].contains(m_user)) {
        return std::nullopt;
    }
    const json& user = root["users"][m_user];
    if (!user.is_object() || !user.contains(leaderboardId) || !user[leaderboardId].is_object()) {
        return std::nullopt;
    }
    const json& board = user[leaderboardId];
    BoardRecord record;
    record.best = board.value("best", std::int64_t{0});
    record.last = board.value("last", std::int64_t{0});
    record.reports = board.value("reports", std::int64_t{0});
    record.updated = board.value("updated", std::string());
    return record;
}

}  // namespace services
