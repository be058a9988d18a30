/*
 * Checks what the event sink writes to its file when the analytics, attribution and crash clients
 * record through it. Events go from a client into the sink, which scrubs the secrets it was given,
 * formats one JSON line and appends it; the tests then read the file back as raw text or parsed
 * JSON. A fixed clock makes whole lines comparable. Further tests cover file permissions, moving
 * the full file aside, recording without heap allocation, and a data folder that cannot be
 * created.
 */
#include "services/analytics/jsonl_event_sink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "allocation_counter.h"
#include "services/analytics/analytics_client.h"
#include "services/analytics/attribution_client.h"
#include "services/analytics/crash_reporter.h"
#include "services/app/utc_time.h"
#include "services/settings/settings.h"
#include "services/support/service_test_support.h"

namespace services {
namespace {

using json = nlohmann::json;
using test::TempDir;

// The same instant on each call, so that lines can be compared as text and have a predictable
// length.
JsonlEventSink::Clock FixedClock() {
    return [] { return *ParseUtcIso8601("2024-05-01T17:00:00.250Z"); };
}

// Parsing throws on a line that is not valid JSON, so a broken or half-written line fails the test
// that reads it.
std::vector<json> ReadEvents(const std::filesystem::path& file) {
    std::vector<json> events;
    for (const auto& line : test::ReadLines(file)) {
        events.push_back(json::parse(line));
    }
    return events;
}

TEST(JsonlEventSinkTest, OneLinePerEventWithTypedParameters) {
    TempDir dir;
    {
        JsonlEventSink sink(dir.Path(), {}, {}, FixedClock());
        AnalyticsClient analytics(sink);
        analytics.LogEvent("upgrade_feature", {EventParameter::String("unlock_type", "worker_speed_buy"),
                                               EventParameter::Int("factory_id", 3)});
        analytics.LogEvent("progress", {EventParameter::Double("percent", 0.4)});
        analytics.LogEvent("rv_button_click");
    }
    const auto lines = test::ReadLines(dir.Path() / "events.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    // Compared as text, which also fixes the order of the keys and the absence of spaces. Parsed
    // JSON would hide a change in either.
    EXPECT_EQ(lines[0],
              R"({"name":"upgrade_feature","parameters":[{"name":"unlock_type","type":"string","value":)"
              R"("worker_speed_buy"},{"name":"factory_id","type":"int","value":3}],"service":"analytics",)"
              R"("time":"2024-05-01T17:00:00.250Z"})");
    const auto events = ReadEvents(dir.Path() / "events.jsonl");
    EXPECT_EQ(events[1]["parameters"][0]["type"], "double");
    EXPECT_DOUBLE_EQ(events[1]["parameters"][0]["value"].get<double>(), 0.4);
    // An event without parameters still carries the key, with an empty array, so readers need no
    // special case.
    EXPECT_TRUE(events[2]["parameters"].is_array());
    EXPECT_TRUE(events[2]["parameters"].empty());
}

TEST(JsonlEventSinkTest, EveryServiceAppendsToTheSameOwnerOnlyFile) {
    TempDir dir;
    const auto file = dir.Path() / "data" / "events.jsonl";
    // With a umask of 0 the system takes no permission bits away, so the 0600 checked below has to
    // come from the sink itself.
    const mode_t previous = ::umask(0);  // even a permissive umask gives an owner-only file
    {
        // The test never creates the "data" folder; the sink has to do it.
        JsonlEventSink sink(dir.Path() / "data", {}, {}, FixedClock());
        ASSERT_TRUE(sink.IsAvailable());
        AnalyticsClient(sink).LogEvent("map_button_click");
        AttributionClient attribution(sink, "KEY");
        ASSERT_TRUE(attribution.Connect());
        attribution.SendEvent("RV_shown");
        CrashReporter(sink).ReportException("This exception should be caught");
    }
    ::umask(previous);
    EXPECT_EQ(test::PermissionBits(file), 0600u);
    ::chmod(file.c_str(), 0644);
    {
        // The file was opened up to 0644 above. A new sink has to tighten it again and append to
        // it, not start over.
        JsonlEventSink sink(dir.Path() / "data", {}, {}, FixedClock());
        AnalyticsClient(sink).LogEvent("map_button_click");
    }
    EXPECT_EQ(test::PermissionBits(file), 0600u) << "an existing file is made private again";
    const auto events = ReadEvents(file);
    // Three events from the first sink and one from the second. Connect() adds no line of its own,
    // otherwise the indexes below would shift.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0]["service"], "analytics");
    EXPECT_EQ(events[1]["service"], "attribution");
    EXPECT_EQ(events[1]["name"], "RV_shown");
    EXPECT_EQ(events[2]["service"], "crash");
    EXPECT_EQ(events[2]["name"], "exception");
    EXPECT_EQ(events[3]["name"], "map_button_click");
}

TEST(JsonlEventSinkTest, KeysNeverReachTheFileOrTheLog) {
    TempDir dir;
    test::LogCapture log;
    Settings settings;
    ASSERT_TRUE(settings.LoadFile(test::PackagedSettingsFile()));
    const std::string sdkKey = settings.GetString(setting_keys::kAdSdkKey);
    const std::string apiKey = settings.GetString(setting_keys::kAttributionApiKey);
    const std::string boardId = settings.GetString(setting_keys::kLeaderboardId2);
    // An empty id would be found at position 0 of the text, and the search below would then report
    // a leak that is none.
    ASSERT_FALSE(boardId.empty());
    {
        // The secrets come from the same settings as the keys used below, so the test covers the
        // list that SecretValues() builds as well as the scrubbing.
        JsonlEventSink sink(dir.Path(), settings.SecretValues(), {}, FixedClock());
        AttributionClient attribution(sink, apiKey);
        // Sent before Connect() on purpose: the last check of this test expects the event in the
        // file nevertheless.
        attribution.SendEvent("unlock_watch_factory");
        ASSERT_TRUE(attribution.Connect());
        // A careless caller passing a key along must not leak it.
        AnalyticsClient(sink).LogEvent("debug", {EventParameter::String("note", "key=" + sdkKey),
                                                 EventParameter::String(apiKey, "value")});
        // Here the key is only part of the event name, so comparing whole values with the secrets
        // would not be enough.
        attribution.SendEvent("x" + apiKey);
        CrashReporter crash(sink);
        // The custom key, the log line and the user id each take a secret before the report is
        // made, so a report that includes them has to be scrubbed too.
        crash.SetCustomKey("sdk", sdkKey);
        crash.Log("starting with " + apiKey);
        crash.SetUserId("player on " + boardId);
        crash.ReportException("failed");
    }
    const std::string text = test::ReadText(dir.Path() / "events.jsonl");
    EXPECT_EQ(text.find(sdkKey), std::string::npos);
    EXPECT_EQ(text.find(apiKey), std::string::npos);
    EXPECT_EQ(text.find(boardId), std::string::npos);
    EXPECT_EQ(log.Text().find(sdkKey), std::string::npos);
    EXPECT_EQ(log.Text().find(apiKey), std::string::npos);
    // Without these two checks, a sink that wrote nothing would pass the searches above.
    EXPECT_NE(text.find("<redacted>"), std::string::npos);
    EXPECT_NE(text.find("unlock_watch_factory"), std::string::npos);
}

TEST(JsonlEventSinkTest, InvalidTextIsStoredRatherThanThrown) {
    TempDir dir;
    JsonlEventSink sink(dir.Path(), {}, {}, FixedClock());
    // The byte ff never occurs in UTF-8, and c3 starts a two-byte character that is missing its
    // second byte. The JSON library throws on such text by default when it writes it out; the
    // event must still give one line.
    AnalyticsClient(sink).LogEvent("bad\xff", {EventParameter::String("p", "\xc3")});
    EXPECT_EQ(test::ReadLines(dir.Path() / "events.jsonl").size(), 1u);
}

// "event_007": names of one length, so every line has the same size.
std::string NumberedEvent(int n) {
    // The remainder keeps the number at three digits: 7 and 1007 both give "event_007". With the
    // prefix and the terminating zero that takes 10 of the 16 bytes.
    char name[16];
    std::snprintf(name, sizeof name, "event_%03d", n % 1000);
    return name;
}

TEST(JsonlEventSinkTest, TheFileMovesAsideAtItsLimitSoTwoFilesHoldAtMostTwiceIt) {
    TempDir dir;
    const auto file = dir.Path() / JsonlEventSink::kFileName;
    const auto rotated = dir.Path() / JsonlEventSink::kRotatedFileName;
    // Measures a line with the same time, service and name length as the events below, plus one
    // byte for the newline.
    const std::size_t lineBytes = JsonlEventSink::FormatLine(*ParseUtcIso8601("2024-05-01T17:00:00.250Z"),
                                                             EventService::Analytics, "event_000", {})
                                      .size() +
                                  1;
    constexpr std::uintmax_t kLimit = 4096;
    // Whole lines that fit in one file. In the layout checked by the first test a line takes 93
    // bytes with its newline, so 44 lines fill 4092 bytes and a 45th would pass 4096.
    const std::uintmax_t perFile = kLimit / lineBytes;
    int written = 0;
    {
        JsonlEventSink sink(dir.Path(), {}, {}, FixedClock(), kLimit);
        AnalyticsClient analytics(sink);
        for (; written < static_cast<int>(perFile); ++written) {
            analytics.LogEvent(NumberedEvent(written));
        }
        EXPECT_FALSE(std::filesystem::exists(rotated)) << "the file is exactly full, not past its limit";
        // This line no longer fits, so the full file moves aside first and the line becomes the
        // only one in a new file.
        analytics.LogEvent(NumberedEvent(written++));
        ASSERT_TRUE(std::filesystem::exists(rotated));
        EXPECT_EQ(test::ReadLines(file).size(), 1u);
        EXPECT_EQ(test::ReadLines(rotated).size(), perFile);
    }
    {
        // A later run goes on from the size the file already has, and the oldest events go.
        JsonlEventSink sink(dir.Path(), {}, {}, FixedClock(), kLimit);
        AnalyticsClient analytics(sink);
        // Enough events for several more moves, each of which replaces the older file. With 44
        // lines per file, 45 + 132 = 177 events are written in total.
        for (int i = 0; i < static_cast<int>(3 * perFile); ++i) {
            analytics.LogEvent(NumberedEvent(written++));
            // Checked after each event, so that a file which passes the limit just before a move
            // is noticed too.
            EXPECT_LE(std::filesystem::file_size(file), kLimit);
            EXPECT_LE(std::filesystem::file_size(rotated), kLimit);
        }
    }
    const auto current = ReadEvents(file);
    const auto older = ReadEvents(rotated);
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(older.empty());
    // Nothing lost at the seam: the older file ends just before the current one begins, and the
    // last event written is the last line.
    const auto number = [](const json& e) { return std::stoi(e["name"].get<std::string>().substr(6)); };
    // The number is what follows "event_". With 44 lines per file the older file ends at 175 and
    // the current one begins at 176.
    EXPECT_EQ(number(older.back()) + 1, number(current.front()));
    EXPECT_EQ(number(current.back()), (written - 1) % 1000);
    struct stat info {};
    // The current file was created by a move, not by opening the sink, and has to be owner-only as
    // well.
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(JsonlEventSinkTest, RecordingInPlayAllocatesNothing) {
    // Every kind of event the game sends while it is played, secrets scrubbed, once the sink's
    // line has grown to them: nothing is put together on the heap.
    TempDir dir;
    JsonlEventSink sink(dir.Path(), {"SECRET"}, {}, FixedClock());
    AnalyticsClient analytics(sink);
    // The parameters are built before the counting starts, because their vectors and strings may
    // allocate.
    const std::vector<EventParameter> upgrade = {EventParameter::String("unlock_type", "worker_capacity_buy"),
                                                 EventParameter::Int("factory_id", 3)};
    const std::vector<EventParameter> leaked = {
        EventParameter::String("note", "the SECRET key, in a long text"),
        EventParameter::Double("percent", 0.4)};
    const auto play = [&] {
        analytics.LogEvent("interstitial_shown_after_a_long_wait");
        analytics.LogEvent("upgrade_feature", upgrade);
        analytics.LogEvent("debug", leaked);
        sink.Record(EventService::Attribution, "unlock_watch_factory", {});
    };
    play();
    // Created after the first round, so the growth of the sink's line is not counted.
    devsupport::AllocationCounter allocations;
    for (int i = 0; i < 50; ++i) {
        play();
    }
    // Checked before the file is read, since reading the lines allocates.
    EXPECT_EQ(allocations.count(), 0);
    const auto lines = test::ReadLines(dir.Path() / "events.jsonl");
    // 51 rounds of four events, counting the first one.
    ASSERT_EQ(lines.size(), 204u);
    // Index 202 is 50 * 4 + 2, the third event of the last round. A text that contains a secret is
    // replaced as a whole, not just the secret inside it.
    EXPECT_EQ(lines[202],
              R"({"name":"debug","parameters":[{"name":"note","type":"string","value":"<redacted>"},)"
              R"({"name":"percent","type":"double","value":0.4}],"service":"analytics",)"
              R"("time":"2024-05-01T17:00:00.250Z"})");
}

TEST(AnalyticsClientTest, CollectionSwitchAndDependencies) {
    TempDir dir;
    JsonlEventSink sink(dir.Path(), {}, {}, FixedClock());
    AnalyticsClient analytics(sink);
    EXPECT_EQ(analytics.CheckDependencies(), AnalyticsDependencyStatus::Available);
    analytics.SetCollectionEnabled(false);
    // Must leave no line: the count of two below covers only the score and the login.
    analytics.LogEvent("dropped");
    analytics.SetCollectionEnabled(true);
    analytics.LogPostScore(42);
    analytics.LogLogin();
    const auto events = ReadEvents(dir.Path() / "events.jsonl");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["name"], "post_score");
    // Comparing JSON objects ignores the order of the keys, unlike the text comparisons above.
    EXPECT_EQ(events[0]["parameters"][0], (json{{"name", "score"}, {"type", "int"}, {"value", 42}}));
    EXPECT_EQ(events[1]["name"], "login");

    // A data folder that cannot exist: the analytics service reports its dependency missing.
    std::ofstream(dir.Path() / "plain-file") << "x";
    // The parent is a regular file, so no folder can be made below it.
    JsonlEventSink broken(dir.Path() / "plain-file" / "sub", {}, {}, FixedClock());
    EXPECT_EQ(AnalyticsClient(broken).CheckDependencies(), AnalyticsDependencyStatus::Unavailable);
    AnalyticsClient(broken).LogEvent("nowhere");  // must not crash
}

}  // namespace
}  // namespace services
