#pragma once

// The leaderboard of the phone's game service, reached through the platform's leaderboard
// service. The four board identifiers are build settings; they are never written to the log.
#include <array>
#include <string>

#include "game/director/i_leader_board.h"

namespace services {
class LeaderboardService;
}

namespace game {

class AndroidLeaderboardAdapter final : public ILeaderBoard {
  public:
    static constexpr int kBoardCount = 4;

    AndroidLeaderboardAdapter(services::LeaderboardService* service,
                              std::array<std::string, kBoardCount> ids);

    std::array<std::string, kBoardCount> leaderboardID;

    void InitUser() override;
    void AuthenticateUser() override;
    // The service gives no reliable answer, so this always says no, and showing a board always
    // starts a sign-in instead.
    bool isUserAuthenticated() override { return false; }
    void UploadScore(int _score, int _leaderBoardID) override;
    void ShowLeaderBoard(int /*_leaderBoardID*/) override {}

  private:
    services::LeaderboardService* m_service = nullptr;
};

}  // namespace game
