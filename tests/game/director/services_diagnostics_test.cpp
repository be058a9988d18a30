// The services' diagnostics: data collection switched on once when the component is first
// enabled (or the missing dependency logged), and the debug operations' events, crash reports
// and remote-configuration lines.
#include "game/director/services_diagnostics.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/backend/headless/headless_runner.h"
#include "engine/scene/world.h"
#include "engine/support/log_capture.h"
#include "game/world/game_services.h"
#include "services/analytics/analytics_client.h"
#include "services/analytics/crash_reporter.h"
#include "services/analytics/jsonl_event_sink.h"
#include "services/analytics/memory_event_sink.h"
#include "services/remote_config/fake_remote_config.h"

namespace {

using game::ServicesDiagnostics;
using services::EventService;

// Members are built in declaration order, so the world and the sink exist before the clients that
// take them. Analytics and crash reports share one sink, which is why the tests filter its events
// by service.
class DiagnosticsWorld {
  public:
    DiagnosticsWorld() : world(3), runner(world), analytics(sink), crash(sink), remote(world.mainQueue()) {
        world.MakeCurrent();
        // Drops whatever an earlier test left in the global services before this object's own are
        // entered.
        game::GameServices::Reset();
        game::GameServices& s = game::GameServices::Get();
        s.analytics = &analytics;
        s.crash = &crash;
        s.remoteConfig = &remote;
    }
    // The body runs before the members are destroyed, so the global pointers are cleared while the
    // clients they name still exist.
    ~DiagnosticsWorld() { game::GameServices::Reset(); }
    // Call this after the services are arranged: the component does its set-up while being added,
    // without waiting for a frame.
    ServicesDiagnostics* Add() {
        return world.CreateNode("Diagnostics")->AddComponent<ServicesDiagnostics>();
    }

    engine::World world;
    engine::HeadlessRunner runner;
    services::MemoryEventSink sink;
    services::AnalyticsClient analytics;
    services::CrashReporter crash;
    services::FakeRemoteConfig remote;
};

TEST(ServicesDiagnosticsTest, CollectionIsSwitchedOnOnceWhenFirstEnabled) {
    DiagnosticsWorld w;
    // Both settings start away from the expected result, so collection being on and a timeout of
    // 30 min instead of 5 s can only come from the component.
    w.analytics.SetCollectionEnabled(false);
    w.analytics.SetSessionTimeout(std::chrono::seconds(5));
    testsupport::LogCapture log;
    ServicesDiagnostics* d = w.Add();
    EXPECT_TRUE(d->IsCollectionSetUp());
    EXPECT_EQ(d->DependencyStatus(), services::DependencyStatus::Available);
    EXPECT_TRUE(w.analytics.IsCollectionEnabled());
    EXPECT_EQ(w.analytics.SessionTimeout(), std::chrono::minutes(30));
    EXPECT_TRUE(log.Contains("Enabling data collection."));
    // Enabled again: nothing is set up a second time.
    w.analytics.SetCollectionEnabled(false);
    d->node().SetActive(false);
    d->node().SetActive(true);
    // Still off, as the test left it. A second set-up on re-enabling would have switched it on
    // again.
    EXPECT_FALSE(w.analytics.IsCollectionEnabled());
}

TEST(ServicesDiagnosticsTest, AMissingDependencyIsOnlyLogged) {
    DiagnosticsWorld w;
    // An event file that cannot be opened: the analytics service cannot keep events.
    services::JsonlEventSink broken("/proc/no-such-folder/beltbay", {});
    services::AnalyticsClient brokenAnalytics(broken);
    w.analytics.SetCollectionEnabled(false);
    // Replaces the working client before the component is added, since the dependency check
    // happens at that moment.
    game::GameServices::Get().analytics = &brokenAnalytics;
    brokenAnalytics.SetCollectionEnabled(false);
    testsupport::LogCapture log;
    ServicesDiagnostics* d = w.Add();
    EXPECT_FALSE(d->IsCollectionSetUp());
    EXPECT_EQ(d->DependencyStatus(), services::DependencyStatus::UnavailableMissing);
    // Collection was switched off beforehand, so this shows that the component left the client
    // alone when the check failed.
    EXPECT_FALSE(brokenAnalytics.IsCollectionEnabled());
    EXPECT_TRUE(log.Contains("[error]")) << log.text();
    EXPECT_TRUE(log.Contains("UnavailableMissing")) << log.text();
    EXPECT_FALSE(log.Contains("Enabling data collection."));
}

TEST(ServicesDiagnosticsTest, TheDebugOperations) {
    DiagnosticsWorld w;
    ServicesDiagnostics* d = w.Add();
    d->AnalyticsLogin();
    d->AnalyticsProgress();
    d->AnalyticsScore();
    ASSERT_EQ(w.sink.Names(EventService::Analytics),
              (std::vector<std::string>{"login", "progress", "post_score"}));
    EXPECT_EQ(w.sink.Events()[1].parameters[0].name, "percent");
    EXPECT_EQ(w.sink.Events()[1].parameters[0].value, services::EventValue{0.4});
    EXPECT_EQ(w.sink.Events()[2].parameters[0].value, services::EventValue{std::int64_t{42}});

    // Empties the sink so that the crash report below is event 0.
    w.sink.Clear();
    // Comes before the exception because the user id, log line and key are attached to the next
    // report. They make no events of their own, as the single name in the sink shows.
    d->WriteCrashReporterCustoms();
    d->ThrowAndCatchException();
    ASSERT_EQ(w.sink.Names(EventService::Crash), std::vector<std::string>{"exception"});
    const auto& report = w.sink.Events()[0].parameters;
    // Stops the test here if the report is too short, since the lines below index it up to 3.
    ASSERT_GE(report.size(), 4u);
    EXPECT_EQ(report[0].value, services::EventValue{std::string("This exception should be caught")});
    EXPECT_EQ(report[1].name, "user_id");
    EXPECT_EQ(report[2].name, "log");
    EXPECT_EQ(report[3].name, "key.MyKey");

    // This operation has to let its exception out to the caller, unlike the one above, so
    // returning normally is the failure.
    try {
        d->ThrowUncaughtException();
        ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Uncaught exception created from UI.");
    }
}

TEST(ServicesDiagnosticsTest, RemoteValuesKeysAndATestFetch) {
    DiagnosticsWorld w;
    ServicesDiagnostics* d = w.Add();
    w.remote.SetDefaultsAsync({{"config_test_string", "hello"}, {"config_test_int", "7"}, {"other", "x"}},
                              {});
    // The defaults are set asynchronously, and this frame lets them take effect before the values
    // are displayed.
    w.runner.RunFrame();
    testsupport::LogCapture log;
    d->DisplayTestValues();
    EXPECT_TRUE(log.Contains("config_test_string: hello"));
    EXPECT_TRUE(log.Contains("config_test_int: 7"));
    // No default was given for this key, so only its label is expected.
    EXPECT_TRUE(log.Contains("config_test_bool: "));
    log.Clear();
    d->DisplayAllKeys();
    // The text is cut at the prefix heading: "other" and config_test_int must appear before it and
    // must not appear after it.
    const std::string keys = log.text();
    // Every key once in the full list, and only config_test_s... after the prefix line.
    const auto prefix = keys.find("GetKeysByPrefix(\"config_test_s\"):");
    ASSERT_NE(prefix, std::string::npos) << keys;
    EXPECT_NE(keys.substr(0, prefix).find("    other"), std::string::npos);
    EXPECT_NE(keys.substr(0, prefix).find("    config_test_int"), std::string::npos);
    EXPECT_NE(keys.substr(prefix).find("    config_test_string"), std::string::npos);
    EXPECT_EQ(keys.substr(prefix).find("config_test_int"), std::string::npos);
    EXPECT_EQ(keys.substr(prefix).find("other"), std::string::npos);

    struct Case {
        const char* name;
        services::FakeFetchResult result;
        const char* line;
    };
    const Case cases[] = {
        {"success", services::FakeFetchResult::Success({{"config_test_string", "remote"}}),
         "Remote data loaded and ready (last fetch time "},
        {"error", services::FakeFetchResult::Failure(services::FetchFailureReason::Error),
         "Fetch failed for unknown reason"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // The fake answers the next fetch with this result by itself, so the test does not have to
        // complete it by hand.
        w.remote.SetAutoFetchResult(c.result);
        d->FetchTestData();
        // Two frames leave room for an activation to follow the fetch, so the count of zero below
        // is not merely a matter of looking too early.
        w.runner.RunFrame();
        w.runner.RunFrame();
        EXPECT_TRUE(log.Contains("Fetching data...")) << log.text();
        EXPECT_TRUE(log.Contains(c.line)) << log.text();
        // No record is loaded: the values stay unactivated.
        EXPECT_EQ(w.remote.ActivateCount(), 0);
    }
}

}  // namespace
