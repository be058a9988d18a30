#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/main_thread_queue.h"
#include "services/leaderboard/leaderboard_service.h"

namespace services {

// The stand-in leaderboard: the local user is the operating-system account, and scores are kept
// in leaderboard.json in the data folder (owner-only, replaced atomically), per user and board:
// best score, last score, number of reports, time of the last report.
class LocalLeaderboard final : public LeaderboardService {
  public:
    static constexpr const char* kFileName = "leaderboard.json";

    struct BoardRecord {
        std::int64_t best = 0;
        std::int64_t last = 0;
        std::int64_t reports = 0;
        std::string updated;  // UTC ISO-8601
    };

    // Finds the local account name; default: getpwuid_r of the real user, else $USER.
    using UserNameSource = std::function<std::optional<std::string>()>;

    LocalLeaderboard(const std::filesystem::path& dataDir, std::vector<std::string> leaderboardIds,
                     engine::MainThreadQueue& queue, UserNameSource userName = {});

    void SignInLocalUser(ResultHandler done) override;
    bool IsSignedIn() const override { return !m_user.empty(); }
    std::string LocalUserName() const override { return m_user; }
    void ReportScore(std::int64_t score, const std::string& leaderboardId, ResultHandler done) override;

    // What is stored for the signed-in user on one board, read back from the file.
    std::optional<BoardRecord> Record(const std::string& leaderboardId) const;

    static std::optional<std::string> OperatingSystemUserName();

  private:
    void Answer(ResultHandler done, bool success);

    std::filesystem::path m_dir;
    std::filesystem::path m_path;
    std::vector<std::string> m_ids;
    engine::MainThreadQueue& m_queue;
    UserNameSource m_userName;
    std::string m_user;
    std::shared_ptr<bool> m_alive;
};

}  // namespace services
