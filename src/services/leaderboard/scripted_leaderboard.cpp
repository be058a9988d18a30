/*
 * Plays back prepared answers in the order they were queued, with separate queues for sign-ins and
 * reports. Requests are recorded as they arrive, and the answer goes out through the main-thread
 * queue.
 */
#include "services/leaderboard/scripted_leaderboard.h"

namespace services {

ScriptedLeaderboard::ScriptedLeaderboard(engine::MainThreadQueue& queue, std::string userName)
    : m_queue(queue), m_userName(std::move(userName)) {}

void ScriptedLeaderboard::Answer(ResultHandler done, bool success) {
    if (done) {
        // Answers still queued when this object is destroyed are dropped.
        m_queue.Post([alive = std::weak_ptr(m_alive), done = std::move(done), success] {
            if (alive.lock()) {
                done(success);
            }
        });
    }
}

void ScriptedLeaderboard::SignInLocalUser(ResultHandler done) {
    ++m_signInAttempts;
    bool success = true;
    if (!m_signIns.empty()) {
        success = m_signIns.front();
        m_signIns.pop_front();
    }
    // The state changes at once, while the handler hears of it only when the queue runs.
    m_signedIn = success;
    Answer(std::move(done), success);
}

void ScriptedLeaderboard::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                      ResultHandler done) {
    // Recorded whatever the answer will be, and without asking for a sign-in.
    m_reports.push_back(Report{score, leaderboardId});
    bool success = true;
    if (!m_reportAnswers.empty()) {
        success = m_reportAnswers.front();
        m_reportAnswers.pop_front();
    }
    Answer(std::move(done), success);
}

}  // namespace services
