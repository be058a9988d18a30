/*
 * Sends events through the analytics, attribution and crash clients into an in-memory sink and
 * checks what arrives there. The clients share the sink interface and tag records with their
 * service, so one sink can serve several. Attribution holds its events until Connect succeeds,
 * whereas a crash report gathers the user, keys and log lines set before it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "services/analytics/analytics_client.h"
#include "services/analytics/attribution_client.h"
#include "services/analytics/crash_reporter.h"
#include "services/analytics/memory_event_sink.h"

namespace services {
namespace {

TEST(AttributionClientTest, EventsWaitForTheConnection) {
    MemoryEventSink sink;
    AttributionClient attribution(sink, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    attribution.SetAppStore(AppStore::GooglePlay);
    attribution.SendEvent("unlock_watch_factory");
    attribution.SendEvent("RV_shown");
    EXPECT_TRUE(sink.Events().empty());
    ASSERT_TRUE(attribution.Connect());
    // Once connected, an event goes straight through. It must follow the held ones, which Connect
    // released in sending order.
    attribution.SendEvent("Int_shown");
    EXPECT_EQ(sink.Names(EventService::Attribution),
              (std::vector<std::string>{"unlock_watch_factory", "RV_shown", "Int_shown"}));
}

TEST(AttributionClientTest, NoKeyNoConnection) {
    MemoryEventSink sink;
    AttributionClient attribution(sink, "");
    EXPECT_FALSE(attribution.Connect());
    EXPECT_FALSE(attribution.IsConnected());
    // After a refused connection the client still counts as unconnected, so this event doesn't
    // reach the sink.
    attribution.SendEvent("RV_shown");
    EXPECT_TRUE(sink.Events().empty());
}

TEST(AttributionClientTest, HeldEventsAreBounded) {
    MemoryEventSink sink;
    AttributionClient attribution(sink, "KEY");
    // Ten events more than the limit are sent. The sink later gets exactly the limit, starting
    // with e0, so the overflow costs the newest events and not the oldest.
    for (std::size_t i = 0; i < AttributionClient::kPendingLimit + 10; ++i) {
        attribution.SendEvent("e" + std::to_string(i));
    }
    attribution.Connect();
    ASSERT_EQ(sink.Events().size(), AttributionClient::kPendingLimit);
    EXPECT_EQ(sink.Events().front().name, "e0");
}

TEST(CrashReporterTest, ReportCarriesUserKeysAndRecentLines) {
    MemoryEventSink sink;
    CrashReporter crash(sink);
    crash.SetUserId("player-1");
    crash.SetCustomKey("factory", std::int64_t{2});
    // Setting a key again replaces its value, so the report has one key.factory parameter holding
    // 3 and four parameters in total.
    crash.SetCustomKey("factory", std::int64_t{3});
    for (std::size_t i = 0; i < CrashReporter::kKeptLines + 2; ++i) {
        crash.Log("line " + std::to_string(i));
    }
    crash.ReportException("This exception should be caught");
    ASSERT_EQ(sink.Events().size(), 1u);
    const auto& event = sink.Events()[0];
    EXPECT_EQ(event.service, EventService::Crash);
    EXPECT_EQ(event.name, "exception");
    ASSERT_EQ(event.parameters.size(), 4u);
    // Parameters are read by position: message, user, log, then custom keys under a "key." prefix.
    EXPECT_EQ(std::get<std::string>(event.parameters[0].value), "This exception should be caught");
    EXPECT_EQ(std::get<std::string>(event.parameters[1].value), "player-1");
    const auto& log = std::get<std::string>(event.parameters[2].value);
    EXPECT_EQ(log.find("line 1\n"), std::string::npos) << "only the last lines are kept";
    EXPECT_EQ(log.substr(0, 7), "line 2\n");
    EXPECT_EQ(event.parameters[3].name, "key.factory");
    EXPECT_EQ(std::get<std::int64_t>(event.parameters[3].value), 3);
}

TEST(CrashReporterTest, UncaughtExceptionIsReportedAsFatal) {
    // The statement runs in a child process that must die, and its stderr is matched against the
    // pattern. A memory sink would be lost with that process, so the sink here prints instead.
    EXPECT_DEATH(
        {
            struct PrintingSink : EventSink {
                void Record(EventService service, std::string_view name,
                            std::span<const EventParameter> parameters) override {
                    // A string_view need not end in a null character, which %s requires, hence the
                    // copy into a string.
                    std::fprintf(stderr, "%s %s %s\n", EventServiceName(service), std::string(name).c_str(),
                                 std::get<std::string>(parameters[0].value).c_str());
                }
            } printing;
            CrashReporter crash(printing);
            crash.InstallTerminateHandler();
            // What an exception escaping to the runtime ends in.
            try {
                throw std::runtime_error("Uncaught exception created from UI.");
            } catch (...) {
                // Called inside the catch block, where the exception is still current and a
                // terminate handler can get at its text.
                std::terminate();
            }
        },
        "crash fatal Uncaught exception created from UI.");
}

TEST(MemoryEventSinkTest, CountsByServiceAndName) {
    MemoryEventSink sink;
    AnalyticsClient analytics(sink);
    analytics.LogEvent("a");
    analytics.LogEvent("a");
    AttributionClient attribution(sink, "K");
    attribution.Connect();
    attribution.SendEvent("a");
    // The same name is counted apart for each service: two here, one for attribution.
    EXPECT_EQ(sink.Count(EventService::Analytics, "a"), 2);
    EXPECT_EQ(sink.Count(EventService::Attribution, "a"), 1);
    analytics.LogEvent("");
    // Two analytics events and one attribution event make three; the last LogEvent adds no record.
    EXPECT_EQ(sink.Events().size(), 3u);
}

}  // namespace
}  // namespace services
