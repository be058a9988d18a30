#pragma once

// What the game asks of a leaderboard service: sign the player in, report a score, show a board.
namespace game {

class ILeaderBoard {
  public:
    virtual ~ILeaderBoard() = default;

    virtual void InitUser() = 0;
    virtual void AuthenticateUser() = 0;
    virtual bool isUserAuthenticated() = 0;
    virtual void UploadScore(int _score, int _leaderBoardID) = 0;
    virtual void ShowLeaderBoard(int _leaderBoardID) = 0;
};

}  // namespace game
