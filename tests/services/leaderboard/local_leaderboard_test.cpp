/*
 * Checks the leaderboard that stores scores in a local file, and the scripted one that other tests
 * can steer. Calls pass their answers to a main-thread queue, and the handlers run when the test
 * drains it, so results are compared after Drain(). The local board keeps scores per user and per
 * board, and accepts them only after a sign-in and for a configured id.
 */
#include "services/leaderboard/local_leaderboard.h"

#include <gtest/gtest.h>

#include "services/leaderboard/scripted_leaderboard.h"
#include "services/support/service_test_support.h"

namespace services {
namespace {

using test::TempDir;

const std::vector<std::string> kIds = {"BBLBDEV00000000001", "BBLBDEV00000000002", "BBLBDEV00000000003",
                                       "BBLBDEV00000000004"};

// An empty optional means that no user name can be found, which makes the sign-in fail.
LocalLeaderboard::UserNameSource Named(std::optional<std::string> name) {
    return [name] { return name; };
}

// Collects answers in the order they arrive. The handler points back at this object, so it has to
// stay alive and in place until the queue is drained.
struct Answers {
    std::vector<bool> results;
    LeaderboardService::ResultHandler Handler() {
        return [this](bool ok) { results.push_back(ok); };
    }
};

TEST(LocalLeaderboardTest, SignInAnswersThroughTheQueue) {
    TempDir dir;
    engine::MainThreadQueue queue;
    Answers answers;
    LocalLeaderboard board(dir.Path(), kIds, queue, Named("alice"));
    board.SignInLocalUser(answers.Handler());
    // The handler must not run inside the call itself.
    EXPECT_TRUE(answers.results.empty());
    queue.Drain();
    EXPECT_EQ(answers.results, std::vector<bool>{true});
    EXPECT_TRUE(board.IsSignedIn());
    EXPECT_EQ(board.LocalUserName(), "alice");

    LocalLeaderboard nobody(dir.Path(), kIds, queue, Named(std::nullopt));
    nobody.SignInLocalUser(answers.Handler());
    queue.Drain();
    // The first answer is still in the list; the failed sign-in adds the second.
    EXPECT_EQ(answers.results, (std::vector<bool>{true, false}));
    EXPECT_FALSE(nobody.IsSignedIn());
    EXPECT_EQ(nobody.LocalUserName(), "");
}

TEST(LocalLeaderboardTest, ScoresAreStoredPerBoardAndSurviveAReopen) {
    TempDir dir;
    engine::MainThreadQueue queue;
    Answers answers;
    {
        LocalLeaderboard board(dir.Path(), kIds, queue, Named("alice"));
        board.ReportScore(10, kIds[0], answers.Handler());  // not signed in yet
        board.SignInLocalUser({});
        // The queue has not been drained since the sign-in, yet the report is accepted: the
        // sign-in counts at once and only its answer waits.
        board.ReportScore(50, kIds[1], answers.Handler());
        board.ReportScore(30, kIds[1], answers.Handler());
        board.ReportScore(5, "NOT-CONFIGURED", answers.Handler());
        board.ReportScore(5, "", answers.Handler());
        queue.Drain();
        // Refused before the sign-in, two accepted, then refused for an unknown id and for an
        // empty one.
        EXPECT_EQ(answers.results, (std::vector<bool>{false, true, true, false, false}));
    }
    EXPECT_EQ(test::PermissionBits(dir.Path() / LocalLeaderboard::kFileName), 0600u);

    LocalLeaderboard reopened(dir.Path(), kIds, queue, Named("alice"));
    reopened.SignInLocalUser({});
    const auto record = reopened.Record(kIds[1]);
    ASSERT_TRUE(record);
    // The lower second score replaces the last value but not the best one: 50 then 30 gives best
    // 50 and last 30.
    EXPECT_EQ(record->best, 50);
    EXPECT_EQ(record->last, 30);
    EXPECT_EQ(record->reports, 2);
    EXPECT_FALSE(record->updated.empty());
    // The report refused before the sign-in left no record.
    EXPECT_FALSE(reopened.Record(kIds[0]));

    // Another account on the same machine has its own scores.
    LocalLeaderboard other(dir.Path(), kIds, queue, Named("bob"));
    other.SignInLocalUser({});
    EXPECT_FALSE(other.Record(kIds[1]));
}

TEST(LocalLeaderboardTest, AnswersOfADestroyedBoardAreDropped) {
    TempDir dir;
    engine::MainThreadQueue queue;
    Answers answers;
    {
        LocalLeaderboard board(dir.Path(), kIds, queue, Named("alice"));
        board.SignInLocalUser(answers.Handler());
    }
    // The board is gone while its answer is still queued. Draining must neither call the handler
    // nor touch the destroyed board.
    queue.Drain();
    EXPECT_TRUE(answers.results.empty());
}

TEST(ScriptedLeaderboardTest, QueuedAnswersAndRecordedReports) {
    engine::MainThreadQueue queue;
    Answers answers;
    ScriptedLeaderboard board(queue, "tester");
    // Each queued answer serves one call; once they are used up, calls succeed.
    board.QueueSignIn(false);
    board.QueueReport(false);
    board.SignInLocalUser(answers.Handler());
    board.SignInLocalUser(answers.Handler());
    board.ReportScore(7, kIds[2], answers.Handler());
    board.ReportScore(8, kIds[3], answers.Handler());
    EXPECT_TRUE(answers.results.empty());
    queue.Drain();
    // Sign-ins and reports draw from separate queues: the first of each fails and the second
    // succeeds, in the order of the calls.
    EXPECT_EQ(answers.results, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(board.SignInAttempts(), 2);
    EXPECT_EQ(board.LocalUserName(), "tester");
    // The refused report is recorded as well.
    ASSERT_EQ(board.Reports().size(), 2u);
    EXPECT_EQ(board.Reports()[1].score, 8);
    EXPECT_EQ(board.Reports()[1].leaderboardId, kIds[3]);
}

}  // namespace
}  // namespace services
