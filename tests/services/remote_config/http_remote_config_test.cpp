#include "services/remote_config/http_remote_config.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "services/remote_config/config_document_server.h"
#include "services/remote_config/retry_after.h"
#include "services/support/loopback_support.h"

namespace {

using namespace std::chrono_literals;
using remote_config_test::PumpUntil;
using remote_config_test::RawServer;
using remote_config_test::ScratchDir;
using remote_config_test::TestClock;
using services::ConfigDocumentServer;
using services::FetchFailureReason;
using services::HttpRemoteConfig;
using services::LastFetchStatus;
using services::TaskStatus;
using services::ValueSource;

class HttpRemoteConfigTest : public ::testing::Test {
  protected:
    void StartServer(ConfigDocumentServer::FailMode fail = ConfigDocumentServer::FailMode::None,
                     std::string retry_after = "") {
        ConfigDocumentServer::Options options;
        options.dir = dir.path();
        options.fail = fail;
        options.retry_after = std::move(retry_after);
        server = std::make_unique<ConfigDocumentServer>(options);
        ASSERT_TRUE(server->Start());
    }
    std::string ServerUrl() const { return "http://127.0.0.1:" + std::to_string(server->Port()) + "/config"; }

    std::unique_ptr<HttpRemoteConfig> MakeClient(std::string url, std::chrono::milliseconds timeout = 2s) {
        return std::make_unique<HttpRemoteConfig>(queue, std::move(url), timeout, clock.Function());
    }

    // Starts a fetch and pumps the queue until its callback arrives (nullopt if it never does).
    std::optional<TaskStatus> Fetch(HttpRemoteConfig& client, std::chrono::seconds expiration = 0s) {
        std::optional<TaskStatus> result;
        client.FetchAsync(expiration, [&](TaskStatus status) { result = status; });
        EXPECT_FALSE(result.has_value()) << "the callback must wait for the main-thread queue";
        PumpUntil(queue, [&] { return result.has_value(); });
        return result;
    }

    std::optional<bool> Activate(HttpRemoteConfig& client) {
        std::optional<bool> changed;
        client.ActivateAsync([&](bool value) { changed = value; });
        PumpUntil(queue, [&] { return changed.has_value(); });
        return changed;
    }

    void ExpectFailure(HttpRemoteConfig& client, FetchFailureReason reason) {
        EXPECT_EQ(Fetch(client), TaskStatus::Faulted);
        EXPECT_EQ(client.Info().last_fetch_status, LastFetchStatus::Failure);
        EXPECT_EQ(client.Info().last_fetch_failure_reason, reason);
    }

    engine::MainThreadQueue queue;
    TestClock clock;
    ScratchDir dir;
    std::unique_ptr<ConfigDocumentServer> server;
};

TEST_F(HttpRemoteConfigTest, FetchesSeveralKeysAndActivatesThem) {
    dir.Write("GameData.json", R"({"UseSmartData":true})");
    dir.Write("gameSetting.json", "{\"first_inter\":200}\n");
    dir.Write("factory1_data2.json", R"({"UnlockCost":"0"})");
    dir.Write("notes.txt", "not a record");
    StartServer();
    auto client = MakeClient(ServerUrl());
    client->SetDefaultsAsync({{"GameData", "packaged"}, {"onlyDefault", "d"}}, {});

    EXPECT_EQ(client->Info().last_fetch_status, LastFetchStatus::Pending);
    EXPECT_EQ(client->GetValue("GameData").string_value, "packaged");
    EXPECT_EQ(client->GetValue("GameData").source, ValueSource::Default);

    const auto main_thread = std::this_thread::get_id();
    std::optional<std::thread::id> callback_thread;
    std::optional<TaskStatus> status;
    client->FetchAsync(0s, [&](TaskStatus s) {
        status = s;
        callback_thread = std::this_thread::get_id();
    });
    ASSERT_TRUE(PumpUntil(queue, [&] { return status.has_value(); }));
    EXPECT_EQ(*status, TaskStatus::Completed);
    EXPECT_EQ(*callback_thread, main_thread);
    EXPECT_EQ(client->Info().last_fetch_status, LastFetchStatus::Success);
    EXPECT_EQ(client->Info().last_fetch_failure_reason, FetchFailureReason::None);
    EXPECT_EQ(client->Info().fetch_time, clock.now);

    // Fetched values wait for activation.
    EXPECT_EQ(client->GetValue("GameData").source, ValueSource::Default);
    EXPECT_EQ(Activate(*client), true);
    EXPECT_EQ(client->GetValue("GameData").string_value, R"({"UseSmartData":true})");
    EXPECT_EQ(client->GetValue("GameData").source, ValueSource::Remote);
    EXPECT_EQ(client->GetValue("gameSetting").string_value, "{\"first_inter\":200}\n");
    EXPECT_EQ(client->GetValue("factory1_data2").string_value, R"({"UnlockCost":"0"})");
    EXPECT_EQ(client->GetValue("onlyDefault").string_value, "d");
    EXPECT_EQ(client->GetValue("onlyDefault").source, ValueSource::Default);
    EXPECT_EQ(client->GetValue("notes").source, ValueSource::Static);
    EXPECT_EQ(client->GetValue("missing").string_value, "");
    EXPECT_EQ(client->GetValue("missing").source, ValueSource::Static);

    EXPECT_EQ(Activate(*client), false) << "nothing new to activate";
    EXPECT_EQ(server->RequestCount(), 1u);
}

TEST_F(HttpRemoteConfigTest, DependencyCheckAnswersAvailableThroughTheQueue) {
    auto client = MakeClient("");
    std::optional<services::DependencyStatus> status;
    client->CheckAndFixDependenciesAsync([&](services::DependencyStatus s) { status = s; });
    EXPECT_FALSE(status.has_value());
    queue.Drain();
    EXPECT_EQ(status, services::DependencyStatus::Available);
}

TEST_F(HttpRemoteConfigTest, ThrottledUntilRetryAfterWithoutAskingAgain) {
    StartServer(ConfigDocumentServer::FailMode::TooManyRequests, "120");
    auto client = MakeClient(ServerUrl());
    const auto start = clock.now;

    ExpectFailure(*client, FetchFailureReason::Throttled);
    EXPECT_EQ(client->Info().throttled_end_time, start + 120s);
    EXPECT_EQ(server->RequestCount(), 1u);

    // Still throttled: fails at the next drain, without a request.
    clock.now = start + 119s;
    std::optional<TaskStatus> status;
    client->FetchAsync(0s, [&](TaskStatus s) { status = s; });
    queue.Drain();
    EXPECT_EQ(status, TaskStatus::Faulted);
    EXPECT_EQ(client->Info().last_fetch_failure_reason, FetchFailureReason::Throttled);
    EXPECT_EQ(client->Info().throttled_end_time, start + 120s);
    EXPECT_EQ(server->RequestCount(), 1u);

    // Once the period is over the server is asked again.
    clock.now = start + 121s;
    ExpectFailure(*client, FetchFailureReason::Throttled);
    EXPECT_EQ(server->RequestCount(), 2u);
    EXPECT_EQ(client->Info().throttled_end_time, clock.now + 120s);
}

TEST_F(HttpRemoteConfigTest, ThrottleEndFollowsEveryRetryAfterForm) {
    struct Case {
        const char* retry_after;
        std::chrono::seconds expected_period;
    };
    const Case cases[] = {
        {"30", 30s},
        {"Thu, 14 Mar 2030 11:30:00 GMT", 2h + 30min},  // the test clock reads 09:00 that day
        {"", services::kDefaultThrottlePeriod},
        {"soon", services::kDefaultThrottlePeriod},
        {"99999999999999999999", services::kMaxThrottlePeriod},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retry_after);
        StartServer(ConfigDocumentServer::FailMode::TooManyRequests, c.retry_after);
        auto client = MakeClient(ServerUrl());
        ExpectFailure(*client, FetchFailureReason::Throttled);
        EXPECT_EQ(client->Info().throttled_end_time, clock.now + c.expected_period);
    }
}

TEST_F(HttpRemoteConfigTest, ServerErrorIsError) {
    StartServer(ConfigDocumentServer::FailMode::ServerError);
    auto client = MakeClient(ServerUrl());
    ExpectFailure(*client, FetchFailureReason::Error);
    EXPECT_EQ(server->RequestCount(), 1u);
}

TEST_F(HttpRemoteConfigTest, OtherHttpStatusesAreErrors) {
    RawServer raw;
    raw.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    raw.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.status = 301;
        res.set_header("Location", "/elsewhere");
    });
    raw.server().Get("/unavailable", [](const httplib::Request&, httplib::Response& res) {
        res.status = 503;
        res.set_content(R"({"a":"b"})", "application/json");
    });
    raw.Start();
    for (const char* path : {"/missing", "/moved", "/unavailable"}) {
        SCOPED_TRACE(path);
        auto client = MakeClient(raw.Url(path));
        ExpectFailure(*client, FetchFailureReason::Error);
    }
}

TEST_F(HttpRemoteConfigTest, UnreachableServerIsError) {
    StartServer();
    const std::string url = ServerUrl();
    server->Stop();  // nothing listens on that port any more
    auto client = MakeClient(url);
    ExpectFailure(*client, FetchFailureReason::Error);
}

TEST_F(HttpRemoteConfigTest, HttpsToAPlainServerIsError) {
    StartServer();
    auto client = MakeClient("https://127.0.0.1:" + std::to_string(server->Port()) + "/");
    ExpectFailure(*client, FetchFailureReason::Error);
}

TEST_F(HttpRemoteConfigTest, GarbageInsteadOfHttpIsError) {
    // A bare socket that answers with bytes that are not HTTP at all.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof(address);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::thread peer([listener] {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection >= 0) {
            const char garbage[] = "\x01\x02 not http at all\r\n\r\n\xff\xfe";
            [[maybe_unused]] const auto written = write(connection, garbage, sizeof(garbage) - 1);
            close(connection);
        }
    });
    auto client = MakeClient("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    ExpectFailure(*client, FetchFailureReason::Error);
    peer.join();
    close(listener);
}

TEST_F(HttpRemoteConfigTest, SlowServersTimeOutAsError) {
    RawServer raw;
    // Answers only after far longer than the client waits.
    raw.server().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        raw.WaitReleased(5s);
        res.set_content("{}", "application/json");
    });
    // Sends a byte every 20 ms forever: each read is quick, the whole answer never ends.
    raw.server().Get("/drip", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [&](std::size_t, httplib::DataSink& sink) {
            if (raw.WaitReleased(20ms)) {
                return false;
            }
            return sink.write(" ", 1);
        });
    });
    raw.Start();
    for (const char* path : {"/stall", "/drip"}) {
        SCOPED_TRACE(path);
        auto client = MakeClient(raw.Url(path), 250ms);
        ExpectFailure(*client, FetchFailureReason::Error);
    }
}

TEST_F(HttpRemoteConfigTest, BodiesThatAreNotObjectsOfStringsAreInvalid) {
    struct Case {
        const char* path;
        std::string body;
    };
    const std::string huge_value(5 * 1024 * 1024, 'x');
    const Case cases[] = {
        {"/not-json", "hello"},
        {"/array", R"(["a","b"])"},
        {"/number", R"({"a":"x","b":1})"},
        {"/truncated", R"({"a":"x","b":"y)"},
        {"/nested", R"({"a":{"b":"c"}})"},
        {"/empty", ""},
        {"/huge", R"({"a":")" + huge_value + R"("})"},
    };
    RawServer raw;
    for (const auto& c : cases) {
        raw.server().Get(c.path, [body = c.body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/json");
        });
    }
    // The same huge document without a length up front, so it has to be cut off while reading.
    raw.server().Get("/huge-chunked", [&huge_value](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(
            "application/json", [&huge_value](std::size_t offset, httplib::DataSink& sink) {
                if (offset == 0) {
                    return sink.write(R"({"a":")", 6);
                }
                const std::size_t sent = offset - 6;
                if (sent >= huge_value.size()) {
                    sink.write(R"("})", 2);
                    sink.done();
                    return true;
                }
                return sink.write(huge_value.data() + sent,
                                  std::min<std::size_t>(64 * 1024, huge_value.size() - sent));
            });
    });
    raw.Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto client = MakeClient(raw.Url(c.path));
        ExpectFailure(*client, FetchFailureReason::Invalid);
    }
    auto chunked = MakeClient(raw.Url("/huge-chunked"));
    ExpectFailure(*chunked, FetchFailureReason::Invalid);
}

TEST_F(HttpRemoteConfigTest, MissingOrUnusableAddressIsErrorWithoutARequest) {
    StartServer();
    const std::string port = std::to_string(server->Port());
    for (const std::string& url :
         {std::string(""), "ftp://127.0.0.1:" + port + "/", "127.0.0.1:" + port, std::string("http://"),
          "http://user:secret@127.0.0.1:" + port + "/", "http://127.0.0.1:" + port + "/a b"}) {
        SCOPED_TRACE(url);
        auto client = MakeClient(url);
        ExpectFailure(*client, FetchFailureReason::Error);
    }
    EXPECT_EQ(server->RequestCount(), 0u);
}

TEST_F(HttpRemoteConfigTest, FetchWithinCacheExpirationUsesTheLastValues) {
    dir.Write("GameData.json", "first");
    StartServer();
    auto client = MakeClient(ServerUrl());
    const auto first_fetch = clock.now;
    EXPECT_EQ(Fetch(*client, 3600s), TaskStatus::Completed);
    EXPECT_EQ(server->RequestCount(), 1u);

    dir.Write("GameData.json", "second");
    clock.now = first_fetch + 3599s;
    EXPECT_EQ(Fetch(*client, 3600s), TaskStatus::Completed);
    EXPECT_EQ(server->RequestCount(), 1u) << "answered from the cache";
    EXPECT_EQ(client->Info().last_fetch_status, LastFetchStatus::Success);
    EXPECT_EQ(client->Info().fetch_time, first_fetch);
    EXPECT_EQ(Activate(*client), true);
    EXPECT_EQ(client->GetValue("GameData").string_value, "first");

    clock.now = first_fetch + 3600s;
    EXPECT_EQ(Fetch(*client, 3600s), TaskStatus::Completed);
    EXPECT_EQ(server->RequestCount(), 2u) << "the cache has expired";
    EXPECT_EQ(Activate(*client), true);
    EXPECT_EQ(client->GetValue("GameData").string_value, "second");

    EXPECT_EQ(Fetch(*client, 0s), TaskStatus::Completed);
    EXPECT_EQ(server->RequestCount(), 3u) << "zero expiration always asks";
}

TEST_F(HttpRemoteConfigTest, FailureKeepsTheValuesAlreadyFetched) {
    dir.Write("GameData.json", "kept");
    StartServer();
    auto client = MakeClient(ServerUrl());
    EXPECT_EQ(Fetch(*client), TaskStatus::Completed);
    server->Stop();
    ExpectFailure(*client, FetchFailureReason::Error);
    EXPECT_EQ(Activate(*client), true);
    EXPECT_EQ(client->GetValue("GameData").string_value, "kept");
}

TEST_F(HttpRemoteConfigTest, FetchStartedWhileOneRunsJoinsIt) {
    StartServer();
    auto client = MakeClient(ServerUrl());
    int first = 0;
    int second = 0;
    client->FetchAsync(0s, [&](TaskStatus s) { first += s == TaskStatus::Completed ? 1 : 100; });
    EXPECT_EQ(client->Info().last_fetch_status, LastFetchStatus::Pending);
    client->FetchAsync(0s, [&](TaskStatus s) { second += s == TaskStatus::Completed ? 1 : 100; });
    ASSERT_TRUE(PumpUntil(queue, [&] { return first > 0 && second > 0; }));
    queue.Drain();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(server->RequestCount(), 1u);
}

TEST_F(HttpRemoteConfigTest, DestroyingTheClientStopsTheRequestAndDropsItsCallback) {
    RawServer raw;
    std::atomic<bool> asked{false};
    raw.server().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        asked = true;
        raw.WaitReleased(5s);
        res.set_content("{}", "application/json");
    });
    raw.Start();
    bool called = false;
    auto client = MakeClient(raw.Url("/stall"), 5s);
    client->FetchAsync(0s, [&](TaskStatus) { called = true; });
    ASSERT_TRUE(PumpUntil(queue, [&] { return asked.load(); }));
    client.reset();  // must not wait for the server's answer or the 5 s timeout
    queue.Drain();
    EXPECT_FALSE(called);
}

}  // namespace
