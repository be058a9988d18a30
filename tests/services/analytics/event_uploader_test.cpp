/*
 * Exercises the event upload path over real HTTP on the loopback interface, and checks the address
 * parser on its own. Lines enter through an AnalyticsClient and a JsonlEventSink, or go straight
 * into an EventUploader, and arrive as POST bodies that the server's handler splits into lines
 * again. The handler runs on server threads and shares its lines and counters with the test under
 * one mutex, so a test has to wait for the expected lines before it compares them.
 */
#include "services/analytics/event_uploader.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "services/analytics/analytics_client.h"
#include "services/analytics/jsonl_event_sink.h"
#include "services/support/service_test_support.h"

namespace services {
namespace {

// A loopback server that collects the lines it is sent; it can answer the first requests with
// an error.
class CollectingServer {
  public:
    // The number counts requests, not lines. A refused request stores none of its lines, so a
    // batch that is sent again does not show up twice in Lines().
    explicit CollectingServer(int failFirst = 0) : m_failLeft(failFirst) {
        m_server.Post("/events", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            // Counted before the refusal below, so Requests() includes the failed attempts.
            ++m_requests;
            m_contentType = request.get_header_value("Content-Type");
            if (m_failLeft > 0) {
                --m_failLeft;
                response.status = 500;
                return;
            }
            // Splits the body at newlines. For "a\nb\n" it stores "a" and moves to 2, stores "b"
            // and moves to 4, which is the body's size, so the final newline adds no empty line.
            std::size_t start = 0;
            while (start < request.body.size()) {
                const auto end = request.body.find('\n', start);
                // Without a further newline, end is npos and the length is larger than what is
                // left; substr then cuts it to the rest of the body.
                m_lines.push_back(request.body.substr(start, end - start));
                start = end == std::string::npos ? request.body.size() : end + 1;
            }
            m_changed.notify_all();
        });
        // The port is known before the thread starts, so Address() is right as soon as the
        // constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // The socket is bound and listening already: early connections wait in its backlog.
    }
    // stop() lets the listening call return, which join() waits for. The join has to come before
    // the members go, because the handler uses the mutex and the lines.
    ~CollectingServer() {
        m_server.stop();
        m_thread.join();
    }

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/events"; }

    // Waits on real I/O, bounded.
    bool WaitForLines(std::size_t count) {
        std::unique_lock lock(m_mutex);
        // The predicate is checked under the lock before the first wait, so lines that came
        // earlier are not missed. After ten seconds without enough lines the result is false.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_lines.size() >= count; });
    }
    // Returns a copy made under the lock, so the caller can compare it while the server goes on
    // receiving.
    std::vector<std::string> Lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    int Requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    std::string ContentType() {
        std::lock_guard lock(m_mutex);
        return m_contentType;
    }

  private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::string m_contentType;
    int m_requests = 0;
    int m_failLeft = 0;
};

// Small values keep the tests quick: two lines fill a batch. Tests that need other limits change
// the returned copy.
EventUploadOptions Options(const std::string& address) {
    EventUploadOptions options;
    options.address = address;
    options.batchSize = 2;
    options.interval = std::chrono::milliseconds(100);
    options.timeout = std::chrono::milliseconds(2000);
    return options;
}

TEST(EventUploaderTest, FullBatchesGoOutAndTheRestAtShutdown) {
    CollectingServer server;
    test::TempDir dir;
    auto options = Options(server.Address());
    options.interval = std::chrono::hours(1);  // only a full batch or the shutdown sends
    {
        // The sink lives in this inner scope so that its destruction is the shutdown that sends
        // the incomplete batch.
        JsonlEventSink sink(dir.Path(), {"SECRET"}, options);
        AnalyticsClient analytics(sink);
        analytics.LogEvent("one");
        analytics.LogEvent("two", {EventParameter::String("p", "SECRET")});
        // Waiting here proves that the first two lines left as a full batch, before the third
        // event and the shutdown could have pushed them out.
        ASSERT_TRUE(server.WaitForLines(2));
        analytics.LogEvent("three");
    }
    ASSERT_TRUE(server.WaitForLines(3));
    const auto lines = server.Lines();
    // The wait accepts three or more lines; the exact count shows that none was sent twice.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["name"], "one");
    EXPECT_EQ(nlohmann::json::parse(lines[2])["name"], "three");
    EXPECT_EQ(lines[1].find("SECRET"), std::string::npos);
    EXPECT_EQ(server.ContentType(), "application/x-ndjson");
    // The uploaded lines are the file's lines.
    EXPECT_EQ(test::ReadLines(dir.Path() / "events.jsonl"), lines);
}

TEST(EventUploaderTest, FailedBatchIsSentAgainOnce) {
    CollectingServer server(/*failFirst=*/1);
    {
        auto uploader = EventUploader::Create(Options(server.Address()));
        ASSERT_NE(uploader, nullptr);
        uploader->Enqueue(R"({"n":1})");
        uploader->Enqueue(R"({"n":2})");
        // The lines are stored only by the second request, since the first is answered with 500.
        // Putting the batch back must not count as a drop.
        ASSERT_TRUE(server.WaitForLines(2));
        EXPECT_EQ(uploader->DroppedCount(), 0u);
    }
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{R"({"n":1})", R"({"n":2})"}));
    // One refused request and one accepted one, with both lines travelling together.
    EXPECT_EQ(server.Requests(), 2);
}

TEST(EventUploaderTest, QueueIsBoundedAndDropsTheOldest) {
    CollectingServer server(/*failFirst=*/1000000);  // refuses every batch
    auto options = Options(server.Address());
    options.batchSize = 10;
    options.queueLimit = 10;
    options.interval = std::chrono::hours(1);
    auto uploader = EventUploader::Create(options);
    ASSERT_NE(uploader, nullptr);
    // With room for 10 lines, 25 lines leave 25 - 10 = 15 to drop.
    for (int i = 0; i < 25; ++i) {
        uploader->Enqueue("{}");
    }
    // Whether the lines are dropped on the way in or when the refused batch is put back depends
    // on the upload thread; either way no more than the limit is held. Wait on its I/O, bounded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (uploader->DroppedCount() < 15 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The loop ends at 15 or more, so the equality also catches a drop counted twice.
    EXPECT_EQ(uploader->DroppedCount(), 15u);
}

TEST(EventUploaderTest, NoUploaderWithoutAUsableAddress) {
    EXPECT_EQ(EventUploader::Create(Options("")), nullptr);
    EXPECT_EQ(EventUploader::Create(Options("ftp://example.com/x")), nullptr);
}

TEST(HttpAddressTest, ParsesOnlyPlainHttpAddresses) {
    struct Case {
        const char* text;
        bool ok;
        const char* schemeHostPort;
        const char* path;
    };
    // A missing port becomes 80 for http and 443 for https, and a missing path becomes "/", also
    // in front of a query: "?x=1" gives "/?x=1". For refused addresses the last two fields are not
    // compared.
    const Case cases[] = {
        {"http://127.0.0.1:8080/events", true, "http://127.0.0.1:8080", "/events"},
        {"https://collect.beltbay.example", true, "https://collect.beltbay.example:443", "/"},
        {"http://host?x=1", true, "http://host:80", "/?x=1"},
        {"http://user:pw@host/", false, "", ""},
        {"http://host:0/", false, "", ""},
        {"http://host:99999/", false, "", ""},
        {"http://host:/", false, "", ""},
        {"http:///path", false, "", ""},
        {"http://ho st/", false, "", ""},
        {"http://host/#frag", false, "", ""},
        {"http://host\n/", false, "", ""},
        {"file:///etc/passwd", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = HttpAddress::Parse(c.text);
        // Fatal on a mismatch, because the checks below dereference the parsed address.
        ASSERT_EQ(parsed.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(parsed->SchemeHostPort(), c.schemeHostPort);
            EXPECT_EQ(parsed->path, c.path);
        }
    }
}

}  // namespace
}  // namespace services
