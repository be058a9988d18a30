#include "services/remote_config/fake_remote_config.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using services::DependencyStatus;
using services::FakeFetchResult;
using services::FakeRemoteConfig;
using services::FetchFailureReason;
using services::LastFetchStatus;
using services::TaskStatus;
using services::ValueSource;

TEST(FakeRemoteConfigTest, DependencyCheckAnswersWhatTheTestSetsThroughTheQueue) {
    engine::MainThreadQueue queue;
    FakeRemoteConfig config(queue);
    std::vector<DependencyStatus> answers;
    config.CheckAndFixDependenciesAsync([&](DependencyStatus s) { answers.push_back(s); });
    config.SetDependencyStatus(DependencyStatus::UnavailableMissing);
    config.CheckAndFixDependenciesAsync([&](DependencyStatus s) { answers.push_back(s); });
    EXPECT_TRUE(answers.empty());
    queue.Drain();
    EXPECT_EQ(answers, (std::vector{DependencyStatus::Available, DependencyStatus::UnavailableMissing}));
    EXPECT_EQ(config.DependencyCheckCount(), 2);
}

TEST(FakeRemoteConfigTest, FetchWaitsUntilTheTestEndsIt) {
    engine::MainThreadQueue queue;
    FakeRemoteConfig config(queue);
    bool defaults_done = false;
    config.SetDefaultsAsync({{"GameData", "packaged"}}, [&] { defaults_done = true; });

    std::optional<TaskStatus> status;
    config.FetchAsync(0s, [&](TaskStatus s) { status = s; });
    queue.Drain();
    EXPECT_TRUE(defaults_done);
    EXPECT_FALSE(status.has_value()) << "nothing ends by itself";
    EXPECT_TRUE(config.FetchWaiting());
    EXPECT_EQ(config.Info().last_fetch_status, LastFetchStatus::Pending);
    EXPECT_EQ(config.CacheExpirations(), (std::vector<std::chrono::seconds>{0s}));

    auto result = FakeFetchResult::Success({{"GameData", "remote"}});
    result.fetch_time = std::chrono::system_clock::time_point{} + 5s;
    ASSERT_TRUE(config.CompleteFetch(result));
    EXPECT_FALSE(config.CompleteFetch(result)) << "only one fetch waited";
    EXPECT_FALSE(status.has_value());
    queue.Drain();
    EXPECT_EQ(status, TaskStatus::Completed);
    EXPECT_EQ(config.Info().last_fetch_status, LastFetchStatus::Success);
    EXPECT_EQ(config.Info().fetch_time, result.fetch_time);

    EXPECT_EQ(config.GetValue("GameData").source, ValueSource::Default);
    std::optional<bool> changed;
    config.ActivateAsync([&](bool c) { changed = c; });
    queue.Drain();
    EXPECT_EQ(changed, true);
    EXPECT_EQ(config.ActivateCount(), 1);
    EXPECT_EQ(config.GetValue("GameData").string_value, "remote");
    EXPECT_EQ(config.GetValue("GameData").source, ValueSource::Remote);
}

TEST(FakeRemoteConfigTest, AutomaticResultsEndEveryFetchAtTheNextDrain) {
    engine::MainThreadQueue queue;
    FakeRemoteConfig config(queue);
    const auto end = std::chrono::system_clock::time_point{} + 3600s;
    config.SetAutoFetchResult(FakeFetchResult::Failure(FetchFailureReason::Throttled, end));

    std::vector<TaskStatus> statuses;
    config.FetchAsync(0s, [&](TaskStatus s) { statuses.push_back(s); });
    queue.Drain();
    config.FetchAsync(60s, [&](TaskStatus s) { statuses.push_back(s); });
    queue.Drain();
    EXPECT_EQ(statuses, (std::vector{TaskStatus::Faulted, TaskStatus::Faulted}));
    EXPECT_EQ(config.FetchCount(), 2);
    EXPECT_EQ(config.CacheExpirations().back(), 60s);
    EXPECT_EQ(config.Info().last_fetch_status, LastFetchStatus::Failure);
    EXPECT_EQ(config.Info().last_fetch_failure_reason, FetchFailureReason::Throttled);
    EXPECT_EQ(config.Info().throttled_end_time, end);
}

TEST(FakeRemoteConfigTest, CanEndATaskThatLeavesTheStatusPendingOrIsCanceled) {
    engine::MainThreadQueue queue;
    FakeRemoteConfig config(queue);
    std::vector<TaskStatus> statuses;
    config.FetchAsync(0s, [&](TaskStatus s) { statuses.push_back(s); });
    config.CompleteFetch(FakeFetchResult::StillPending());
    queue.Drain();
    EXPECT_EQ(config.Info().last_fetch_status, LastFetchStatus::Pending);

    config.FetchAsync(0s, [&](TaskStatus s) { statuses.push_back(s); });
    auto canceled = FakeFetchResult::Failure(FetchFailureReason::Error);
    canceled.task = TaskStatus::Canceled;
    config.CompleteFetch(canceled);
    queue.Drain();
    EXPECT_EQ(statuses, (std::vector{TaskStatus::Completed, TaskStatus::Canceled}));
    EXPECT_EQ(config.Info().last_fetch_failure_reason, FetchFailureReason::Error);
}

TEST(FakeRemoteConfigTest, FetchesStartedTogetherEndTogether) {
    engine::MainThreadQueue queue;
    FakeRemoteConfig config(queue);
    int calls = 0;
    config.FetchAsync(0s, [&](TaskStatus) { ++calls; });
    config.FetchAsync(0s, [&](TaskStatus) { ++calls; });
    config.CompleteFetch(FakeFetchResult::Success({}));
    // A fetch started after the test ended the first one is a fetch of its own.
    config.FetchAsync(0s, [&](TaskStatus) { calls += 100; });
    queue.Drain();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(config.FetchWaiting());
}

TEST(FakeRemoteConfigTest, CallbacksOfADestroyedFakeAreDropped) {
    engine::MainThreadQueue queue;
    bool called = false;
    {
        auto config = std::make_unique<FakeRemoteConfig>(queue);
        config->FetchAsync(0s, [&](TaskStatus) { called = true; });
        config->CompleteFetch(FakeFetchResult::Success({}));
        config->ActivateAsync([&](bool) { called = true; });
    }
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_FALSE(called);
}

}  // namespace
