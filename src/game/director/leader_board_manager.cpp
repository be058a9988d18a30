/*
 * Passes the game's leaderboard requests to an ILeaderBoard, which Start creates and signs in.
 * Requests made before Start find no board and do nothing.
 */
#include "game/director/leader_board_manager.h"

#include <array>
#include <string>

#include "game/director/android_leaderboard_adapter.h"
#include "game/world/game_services.h"
#include "services/settings/settings.h"

namespace game {

// A manager that is registered but not enabled counts as absent, so callers must expect null, at
// least until Start has run.
LeaderBoardManager* LeaderBoardManager::GetInstance() {
    LeaderBoardManager* manager = instance();
    return manager != nullptr && manager->m_enabled ? manager : nullptr;
}

void LeaderBoardManager::Start() {
    RegisterInstance(this);
    m_enabled = true;
    // A board that is already set is kept; only the sign-in below runs again.
    if (_iLeaderBoard == nullptr) {
        const GameServices& services = GameServices::Get();
        std::array<std::string, AndroidLeaderboardAdapter::kBoardCount> ids;
        // Without settings the ids stay empty strings, and the adapter is built all the same.
        if (services.settings != nullptr) {
            for (std::size_t i = 0; i < ids.size(); ++i) {
                ids[i] = services.settings->GetString(services::setting_keys::kLeaderboardIds[i]);
            }
        }
        _iLeaderBoard = std::make_unique<AndroidLeaderboardAdapter>(services.leaderboard, std::move(ids));
    }
    _iLeaderBoard->InitUser();
}

void LeaderBoardManager::OnDestroy() {
    UnregisterInstance(this);
}

void LeaderBoardManager::AuthenticateUser() {
    if (_iLeaderBoard != nullptr) {
        _iLeaderBoard->AuthenticateUser();
    }
}

void LeaderBoardManager::ShowleaderBoard(int _leaderBoardID) {
    if (_iLeaderBoard == nullptr) {
        return;
    }
    if (_iLeaderBoard->isUserAuthenticated()) {
        _iLeaderBoard->ShowLeaderBoard(_leaderBoardID);
    } else {
        // A player who is not signed in gets the sign-in instead of the board, and has to ask for
        // the board again afterwards.
        _iLeaderBoard->AuthenticateUser();
    }
}

void LeaderBoardManager::UploadScore(int _score, int _leaderBoardID) {
    if (_iLeaderBoard != nullptr) {
        _iLeaderBoard->UploadScore(_score, _leaderBoardID);
    }
}

}  // namespace game
