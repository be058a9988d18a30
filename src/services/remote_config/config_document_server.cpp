/*
 * Serves a folder of JSON files over HTTP as one document, or a fixed error when told to. Start()
 * binds the socket on the caller's thread, then hands the listening loop to a thread of its own;
 * each GET runs the handler, which builds the document afresh. Stop() ends the loop, joins the
 * thread and drops the server, after which Start() may be called again. The request count and the
 * end-of-loop flag are atomic because the serving side writes them while the owner reads; the
 * server pointer and port have no such guard and belong to the owner's thread.
 */
#include "services/remote_config/config_document_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "engine/core/log.h"
#include "services/remote_config/config_document.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#error "cpp-httplib must be used with CPPHTTPLIB_OPENSSL_SUPPORT (link PkgConfig::HTTPLIB)"
#endif

namespace services {

namespace fs = std::filesystem;

ConfigDocumentServer::ConfigDocumentServer(Options options) : m_options(std::move(options)) {}

ConfigDocumentServer::~ConfigDocumentServer() {
    // Must come before the members go: the handler uses this object, and destroying a thread that
    // is still joinable ends the process.
    Stop();
}

std::optional<std::string> ConfigDocumentServer::BuildDocument(const fs::path& dir) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        return std::nullopt;
    }
    ConfigMap values;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            return std::nullopt;
        }
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        // Hidden files are editors' scratch copies, not records.
        if (path.extension() != ".json" || name.front() == '.' || !it->is_regular_file(ec)) {
            continue;
        }
        std::ifstream file(path, std::ios::binary);
        std::string text;
        if (file) {
            // These iterators read the buffer directly and do not set the stream's end or fail
            // state, so an empty file passes the check below and becomes an empty value.
            text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        if (!file || file.bad()) {
            engine::log::Warn("config server: cannot read {}, left out", name);
            continue;
        }
        // Only the last extension is dropped: "a.b.json" gives the key "a.b".
        values.insert_or_assign(path.stem().string(), std::move(text));
    }
    return SerializeConfigDocument(values);
}

bool ConfigDocumentServer::Start() {
    if (m_server) {
        engine::log::Error("config server: already running");
        return false;
    }
    auto server = std::make_unique<httplib::Server>();
    // The library's default also sets SO_REUSEPORT, which would let a second server share the
    // port silently; restarting over connections still closing is all we want.
    server->set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    server->Get(".*", [this](const httplib::Request& /*request*/, httplib::Response& response) {
        // Requests may be handled at the same time on the library's worker threads, hence the
        // atomic counter. It is not reset by Stop(), so it runs on across restarts.
        ++m_requests;
        switch (m_options.fail) {
            case FailMode::TooManyRequests:
                response.status = 429;
                if (!m_options.retry_after.empty()) {
                    response.set_header("Retry-After", m_options.retry_after);
                }
                response.set_content("too many requests\n", "text/plain");
                engine::log::Info("config server: answered 429");
                return;
            case FailMode::ServerError:
                response.status = 500;
                response.set_content("server error\n", "text/plain");
                engine::log::Info("config server: answered 500");
                return;
            case FailMode::None:
                break;
        }
        const auto document = BuildDocument(m_options.dir);
        if (!document) {
            response.status = 500;
            response.set_content("cannot read the record folder\n", "text/plain");
            engine::log::Warn("config server: cannot list {}, answered 500", m_options.dir.string());
            return;
        }
        response.status = 200;
        response.set_content(*document, "application/json");
        engine::log::Info("config server: answered 200 ({} bytes)", document->size());
    });

    int port = m_options.port;
    if (port == 0) {
        port = server->bind_to_any_port(m_options.bind_address);
        if (port <= 0) {
            engine::log::Error("config server: cannot bind {}", m_options.bind_address);
            return false;
        }
    } else if (!server->bind_to_port(m_options.bind_address, port)) {
        engine::log::Error("config server: cannot bind {}:{}", m_options.bind_address, port);
        return false;
    }
    // Members are set only after the bind succeeded; a failed Start() leaves the object stopped
    // and can be tried again.
    m_port = port;
    m_server = std::move(server);
    // Cleared before the thread exists. Cleared later, it could wipe out the true set by a loop
    // that ended at once, and the wait below would last its full five seconds.
    m_listen_ended = false;
    // The thread gets the raw pointer, so it never reads m_server; Stop() keeps the server alive
    // until the join.
    m_thread = std::thread([this, server_ptr = m_server.get()] {
        server_ptr->listen_after_bind();
        m_listen_ended = true;
    });
    // The socket already accepts connections; wait until the loop runs so that Stop() reaches
    // it (stopping before that would be lost and leave the thread serving).
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!m_server->is_running() && !m_listen_ended && std::chrono::steady_clock::now() < bound) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ConfigDocumentServer::Stop() {
    if (!m_server) {
        return;
    }
    // The order matters: stop() makes the listening call return, the join waits for that, and only
    // then may the server be destroyed.
    m_server->stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_server.reset();
    m_port = 0;
}

}  // namespace services
