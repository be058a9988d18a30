#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/main_thread_queue.h"
#include "services/leaderboard/leaderboard_service.h"

namespace services {

// Test double: the test queues the answers (success when nothing is queued) and reads back what
// was asked. Answers still arrive through the queue, as from the real service.
class ScriptedLeaderboard final : public LeaderboardService {
  public:
    struct Report {
        std::int64_t score;
        std::string leaderboardId;
    };

    explicit ScriptedLeaderboard(engine::MainThreadQueue& queue, std::string userName = "player");

    void QueueSignIn(bool success) { m_signIns.push_back(success); }
    void QueueReport(bool success) { m_reportAnswers.push_back(success); }
    int SignInAttempts() const { return m_signInAttempts; }
    const std::vector<Report>& Reports() const { return m_reports; }

    void SignInLocalUser(ResultHandler done) override;
    bool IsSignedIn() const override { return m_signedIn; }
    std::string LocalUserName() const override { return m_signedIn ? m_userName : std::string(); }
    void ReportScore(std::int64_t score, const std::string& leaderboardId, ResultHandler done) override;

  private:
    void Answer(ResultHandler done, bool success);

    engine::MainThreadQueue& m_queue;
    std::string m_userName;
    bool m_signedIn = false;
    int m_signInAttempts = 0;
    std::deque<bool> m_signIns;
    std::deque<bool> m_reportAnswers;
    std::vector<Report> m_reports;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace services
