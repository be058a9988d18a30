#include "services/remote_config/config_document_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/remote_config/config_document.h"
#include "services/remote_config/http_remote_config.h"
#include "services/support/loopback_support.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using remote_config_test::PumpUntil;
using remote_config_test::ScratchDir;
using services::ConfigDocumentServer;
using services::ConfigMap;

std::optional<ConfigMap> DocumentOf(const std::filesystem::path& dir) {
    const auto document = ConfigDocumentServer::BuildDocument(dir);
    if (!document) {
        return std::nullopt;
    }
    return services::ParseConfigDocument(*document);
}

TEST(ConfigDocumentServerTest, DocumentHoldsTheTextOfEveryJsonFile) {
    ScratchDir dir;
    dir.Write("GameData.json", R"({"UseSmartData":true})");
    dir.Write("gameSetting.json", "{\n  \"first_inter\": 200\n}\n");
    dir.Write("empty.json", "");
    dir.Write("readme.txt", "ignored");
    dir.Write(".GameData.json", "an editor's scratch copy");
    std::filesystem::create_directory(dir.path() / "folder.json");
    EXPECT_EQ(DocumentOf(dir.path()), (ConfigMap{{"GameData", R"({"UseSmartData":true})"},
                                                 {"empty", ""},
                                                 {"gameSetting", "{\n  \"first_inter\": 200\n}\n"}}));
    EXPECT_FALSE(ConfigDocumentServer::BuildDocument(dir.path() / "missing").has_value());
}

TEST(ConfigDocumentServerTest, AnswersAnyPathAndReadsTheFolderForEachRequest) {
    ScratchDir dir;
    dir.Write("GameData.json", "one");
    ConfigDocumentServer server({.dir = dir.path()});
    ASSERT_TRUE(server.Start());
    ASSERT_GT(server.Port(), 0);
    httplib::Client client("127.0.0.1", server.Port());

    for (const char* path : {"/", "/config", "/any/path?x=1"}) {
        SCOPED_TRACE(path);
        const auto answer = client.Get(path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
        EXPECT_EQ(services::ParseConfigDocument(answer->body), (ConfigMap{{"GameData", "one"}}));
    }
    dir.Write("GameData.json", "two");
    dir.Write("factory1_data.json", "{}");
    auto answer = client.Get("/");
    ASSERT_TRUE(answer);
    EXPECT_EQ(services::ParseConfigDocument(answer->body),
              (ConfigMap{{"GameData", "two"}, {"factory1_data", "{}"}}));
    std::filesystem::remove(dir.path() / "GameData.json");
    answer = client.Get("/");
    ASSERT_TRUE(answer);
    EXPECT_EQ(services::ParseConfigDocument(answer->body), (ConfigMap{{"factory1_data", "{}"}}));
    EXPECT_EQ(server.RequestCount(), 5u);
}

TEST(ConfigDocumentServerTest, AnswersTheErrorItIsToldTo) {
    ScratchDir dir;
    struct Case {
        ConfigDocumentServer::FailMode fail;
        const char* retry_after;
        int status;
    };
    const Case cases[] = {
        {ConfigDocumentServer::FailMode::TooManyRequests, "30", 429},
        {ConfigDocumentServer::FailMode::TooManyRequests, "", 429},
        {ConfigDocumentServer::FailMode::ServerError, "", 500},
    };
    for (const auto& c : cases) {
        ConfigDocumentServer server({.dir = dir.path(), .fail = c.fail, .retry_after = c.retry_after});
        ASSERT_TRUE(server.Start());
        httplib::Client client("127.0.0.1", server.Port());
        const auto answer = client.Get("/");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->get_header_value("Retry-After"), c.retry_after);
    }
}

TEST(ConfigDocumentServerTest, ReportsAPortItCannotBind) {
    ScratchDir dir;
    ConfigDocumentServer first({.dir = dir.path()});
    ASSERT_TRUE(first.Start());
    ConfigDocumentServer second({.dir = dir.path(), .port = first.Port()});
    EXPECT_FALSE(second.Start());
    EXPECT_FALSE(first.Start()) << "already running";
}

// The command-line tool, run as a child process and read through its first line of output.
class ConfigServerToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_tool = std::string(BELTBAY_BINARY_DIR) + "/tools/beltbay-config-server";
        if (access(m_tool.c_str(), X_OK) != 0) {
            GTEST_SKIP() << "build the beltbay-config-server tool first: " << m_tool;
        }
    }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_out >= 0) {
            close(m_out);
        }
    }

    // Starts the tool and returns its first line of output ("" when none comes in time).
    std::string Launch(std::vector<std::string> args) {
        int pipe_fds[2];
        EXPECT_EQ(pipe(pipe_fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        args.insert(args.begin(), m_tool);
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&m_pid, m_tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(pipe_fds[1]);
        m_out = pipe_fds[0];

        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + 4s;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{m_out, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) {
                continue;
            }
            char c = 0;
            if (read(m_out, &c, 1) != 1 || c == '\n') {
                break;
            }
            line.push_back(c);
        }
        return line;
    }

    // Stops the tool with SIGTERM and returns its exit code.
    int Terminate() {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static int PortOf(const std::string& line) {
        const std::string prefix = "listening on 127.0.0.1:";
        EXPECT_EQ(line.substr(0, prefix.size()), prefix);
        return line.size() > prefix.size() ? std::stoi(line.substr(prefix.size())) : 0;
    }

    std::string m_tool;
    pid_t m_pid = -1;
    int m_out = -1;
};

TEST_F(ConfigServerToolTest, ServesTheFolderToTheGameClient) {
    ScratchDir dir;
    dir.Write("GameData.json", R"({"UseSmartData":true})");
    const int port = PortOf(Launch({"--dir", dir.path().string(), "--port", "0"}));
    ASSERT_GT(port, 0);

    engine::MainThreadQueue queue;
    services::HttpRemoteConfig config(queue, "http://127.0.0.1:" + std::to_string(port) + "/");
    std::optional<services::TaskStatus> status;
    config.FetchAsync(0s, [&](services::TaskStatus s) { status = s; });
    ASSERT_TRUE(PumpUntil(queue, [&] { return status.has_value(); }));
    EXPECT_EQ(status, services::TaskStatus::Completed);
    std::optional<bool> changed;
    config.ActivateAsync([&](bool c) { changed = c; });
    queue.Drain();
    EXPECT_EQ(config.GetValue("GameData").string_value, R"({"UseSmartData":true})");
    EXPECT_EQ(Terminate(), 0);
}

TEST_F(ConfigServerToolTest, AnswersThrottledWhenAsked) {
    ScratchDir dir;
    const int port =
        PortOf(Launch({"--dir", dir.path().string(), "--port", "0", "--status-429", "--retry-after", "30"}));
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    const auto answer = client.Get("/config");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 429);
    EXPECT_EQ(answer->get_header_value("Retry-After"), "30");
    EXPECT_EQ(Terminate(), 0);
}

TEST_F(ConfigServerToolTest, RefusesAMissingFolder) {
    ScratchDir dir;
    EXPECT_EQ(Launch({"--dir", (dir.path() / "missing").string(), "--port", "0"}), "");
    EXPECT_NE(Terminate(), 0);
}

}  // namespace
