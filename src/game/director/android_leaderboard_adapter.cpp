/*
 * Signs the player in and reports scores through the platform's leaderboard service, turning a
 * board number into its identifier. Both requests answer through callbacks that only write to the
 * log, so callers learn no result.
 */
#include "game/director/android_leaderboard_adapter.h"

#include <utility>

#include "engine/core/log.h"
#include "services/leaderboard/leaderboard_service.h"

namespace game {

// The service is borrowed, not owned, and may be null; each use checks for that.
AndroidLeaderboardAdapter::AndroidLeaderboardAdapter(services::LeaderboardService* service,
                                                     std::array<std::string, kBoardCount> ids)
    : leaderboardID(std::move(ids)), m_service(service) {}

void AndroidLeaderboardAdapter::InitUser() {
    AuthenticateUser();
}

void AndroidLeaderboardAdapter::AuthenticateUser() {
    if (m_service == nullptr) {
        engine::log::Info("Failed to authenticate");
        return;
    }
    services::LeaderboardService* service = m_service;
    // Captures the service pointer rather than the adapter, so the answer does not depend on the
    // adapter still existing; the service must.
    service->SignInLocalUser([service](bool success) {
        if (success) {
            engine::log::Info("User Authenticated : {}", service->LocalUserName());
        } else {
            engine::log::Info("Failed to authenticate");
        }
    });
}

void AndroidLeaderboardAdapter::UploadScore(int _score, int _leaderBoardID) {
    // Checked before the number indexes the array: with four boards, 0 to 3 pass, while -1 and 4
    // are logged and dropped.
    if (_leaderBoardID < 0 || _leaderBoardID >= kBoardCount) {
        engine::log::Error("Leaderboard {} does not exist (there are {}); score {} not reported",
                           _leaderBoardID, kBoardCount, _score);
        return;
    }
    // The board is named by its number: its identifier is a build setting and stays out of logs.
    engine::log::Info("Reporting score {} on leaderboard {}", _score, _leaderBoardID);
    if (m_service == nullptr) {
        engine::log::Info("Failed to report score");
        return;
    }
    m_service->ReportScore(_score, leaderboardID[static_cast<std::size_t>(_leaderBoardID)], [](bool success) {
        if (success) {
            engine::log::Info("Reported score successfully");
        } else {
            engine::log::Info("Failed to report score");
        }
    });
}

}  // namespace game
