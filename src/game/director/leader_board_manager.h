#pragma once

// Signs the player in to the leaderboard service when the game starts, and reports scores to and
// shows one of the four boards.
#include <memory>

#include "engine/scene/world.h"
#include "game/director/i_leader_board.h"

namespace game {

class LeaderBoardManager : public engine::Component, public engine::Singleton<LeaderBoardManager> {
  public:
    // The manager once it has been enabled; null before.
    static LeaderBoardManager* GetInstance();

    void Start() override;
    void OnDestroy() override;

    void AuthenticateUser();
    void ShowleaderBoard(int _leaderBoardID);
    void UploadScore(int _score, int _leaderBoardID);

    ILeaderBoard* leaderBoard() const { return _iLeaderBoard.get(); }
    // Tests give their own board before the manager is enabled.
    void SetLeaderBoard(std::unique_ptr<ILeaderBoard> board) { _iLeaderBoard = std::move(board); }

  private:
    std::unique_ptr<ILeaderBoard> _iLeaderBoard;
    bool m_enabled = false;
};

}  // namespace game
