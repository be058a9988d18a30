// The leaderboard: one sign-in when the manager is first enabled, scores reported to the board's
// identifier from the settings with the board named only by its number in the log, showing a
// board starting a sign-in, and no instance before the manager is enabled.
#include "game/director/leader_board_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/world.h"
#include "engine/support/log_capture.h"
#include "game/world/game_services.h"
#include "services/leaderboard/scripted_leaderboard.h"
#include "services/settings/settings.h"

namespace game {
namespace {

class LeaderBoardManagerTest : public ::testing::Test {
  protected:
    LeaderBoardManagerTest() {
        world.MakeCurrent();
        settings.SetFromText(services::setting_keys::kLeaderboardId0, "BOARDSECRET0000000",
                             services::Settings::Source::Code);
        settings.SetFromText(services::setting_keys::kLeaderboardId2, "BOARDSECRET0000002",
                             services::Settings::Source::Code);
        GameServices::Get().settings = &settings;
        GameServices::Get().leaderboard = &service;
    }

    LeaderBoardManager* Enable() {
        LeaderBoardManager* manager =
            world.CreateNode("LeaderBoardManager")->AddComponent<LeaderBoardManager>();
        world.Step(1.f / 60.f);
        return manager;
    }

    engine::World world{5};
    services::Settings settings;
    services::ScriptedLeaderboard service{world.mainQueue(), "Robin"};
    testsupport::LogCapture log;
};

TEST_F(LeaderBoardManagerTest, SignsInOnceWhenFirstEnabled) {
    EXPECT_EQ(LeaderBoardManager::GetInstance(), nullptr);
    LeaderBoardManager* manager = Enable();
    world.Step(1.f / 60.f);  // the answer arrives through the main-thread queue

    EXPECT_EQ(LeaderBoardManager::GetInstance(), manager);
    EXPECT_EQ(service.SignInAttempts(), 1);
    EXPECT_TRUE(log.Contains("User Authenticated : Robin"));
    for (int i = 0; i < 10; ++i) {
        world.Step(1.f / 60.f);
    }
    EXPECT_EQ(service.SignInAttempts(), 1);
}

TEST_F(LeaderBoardManagerTest, AFailedSignInIsOnlyLogged) {
    service.QueueSignIn(false);
    Enable();
    world.Step(1.f / 60.f);
    EXPECT_TRUE(log.Contains("Failed to authenticate"));
}

TEST_F(LeaderBoardManagerTest, ScoresGoToTheConfiguredBoardWhoseIdentifierStaysOutOfTheLog) {
    LeaderBoardManager* manager = Enable();
    world.Step(1.f / 60.f);
    service.QueueReport(true);
    service.QueueReport(false);
    manager->UploadScore(1200, 2);
    manager->UploadScore(5, 0);
    world.Step(1.f / 60.f);

    ASSERT_EQ(service.Reports().size(), 2u);
    EXPECT_EQ(service.Reports()[0].score, 1200);
    EXPECT_EQ(service.Reports()[0].leaderboardId, "BOARDSECRET0000002");
    EXPECT_EQ(service.Reports()[1].leaderboardId, "BOARDSECRET0000000");
    EXPECT_TRUE(log.Contains("Reporting score 1200 on leaderboard 2"));
    EXPECT_TRUE(log.Contains("Reported score successfully"));
    EXPECT_TRUE(log.Contains("Failed to report score"));
    EXPECT_FALSE(log.Contains("BOARDSECRET"));

    // A board outside the four is refused with a line, not read past the table.
    manager->UploadScore(7, 4);
    manager->UploadScore(7, -1);
    world.Step(1.f / 60.f);
    EXPECT_EQ(service.Reports().size(), 2u);
    EXPECT_TRUE(log.Contains("Leaderboard 4 does not exist"));
}

TEST_F(LeaderBoardManagerTest, ShowingABoardStartsAnotherSignIn) {
    LeaderBoardManager* manager = Enable();
    world.Step(1.f / 60.f);
    manager->ShowleaderBoard(1);
    world.Step(1.f / 60.f);
    EXPECT_EQ(service.SignInAttempts(), 2);
}

}  // namespace
}  // namespace game
