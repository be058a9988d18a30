#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace services {

// The reference server of the remote configuration, for development and tests. It answers
// every GET, whatever the path, with one configuration document built from the `*.json`
// files of a folder: the file name without ".json" is the key, the file's text the value.
// The folder is read again for each request. It can also be told to answer every request
// with an error instead.
class ConfigDocumentServer {
  public:
    enum class FailMode {
        None,
        TooManyRequests,  // 429, with Retry-After when `retry_after` is set
        ServerError,      // 500
    };

    struct Options {
        std::filesystem::path dir;
        std::string bind_address = "127.0.0.1";
        int port = 0;  // 0 picks a free port; see Port()
        FailMode fail = FailMode::None;
        std::string retry_after;  // sent as is: seconds or an HTTP date
    };

    explicit ConfigDocumentServer(Options options);
    ~ConfigDocumentServer();

    ConfigDocumentServer(const ConfigDocumentServer&) = delete;
    ConfigDocumentServer& operator=(const ConfigDocumentServer&) = delete;

    // Binds and starts serving on a thread of its own. False (with a log line) when the
    // address cannot be bound or the server already runs.
    bool Start();
    // Stops serving and joins the thread. Safe to call more than once.
    void Stop();

    // The bound port once started, else 0.
    int Port() const { return m_port; }
    // Requests answered so far, errors included.
    std::size_t RequestCount() const { return m_requests.load(); }

    // The document the server would send now for `dir`; nullopt when the folder cannot be
    // listed. Files that cannot be read are left out, with a log line.
    static std::optional<std::string> BuildDocument(const std::filesystem::path& dir);

  private:
    Options m_options;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<std::size_t> m_requests{0};
    std::atomic<bool> m_listen_ended{false};
};

}  // namespace services
