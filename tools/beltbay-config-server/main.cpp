// beltbay-config-server: serves a folder of tuning records as the game's remote configuration.
//
//   beltbay-config-server --dir assets/remote --port 8080
//   beltbay --config-url http://127.0.0.1:8080/
//
// Every GET, whatever its path, is answered with one JSON object: for each DIR/NAME.json,
// "NAME" -> the file's text. Files are read again for each request, so edits show up at the
// next fetch. --status-429 / --status-500 make every answer that error, to try the game's
// fallback. The first line on stdout is "listening on ADDRESS:PORT"; logs go to stderr.

#include <pthread.h>
#include <signal.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "services/remote_config/config_document_server.h"
#include "services/remote_config/retry_after.h"

int main(int argc, char** argv) {
    CLI::App app{"Serves the *.json files of a folder as one remote-configuration document."};
    services::ConfigDocumentServer::Options options;
    std::string dir;
    bool status_429 = false;
    bool status_500 = false;
    app.add_option("--dir", dir, "folder of NAME.json record files")
        ->required()
        ->check(CLI::ExistingDirectory);
    app.add_option("--port", options.port, "port to listen on; 0 picks a free one")
        ->default_val(8080)
        ->check(CLI::Range(0, 65535));
    app.add_option("--bind", options.bind_address, "address to listen on")->default_val("127.0.0.1");
    auto* too_many =
        app.add_flag("--status-429", status_429, "answer every request with 429 Too Many Requests");
    app.add_option("--retry-after", options.retry_after,
                   "Retry-After of the 429 answers: seconds, or an HTTP date")
        ->needs(too_many)
        ->check(
            [](const std::string& value) -> std::string {
                const auto now = std::chrono::system_clock::now();
                return services::ParseRetryAfter(value, now) ? "" : "expected seconds or an HTTP date";
            },
            "SECONDS|HTTP-DATE");
    auto* server_error = app.add_flag("--status-500", status_500, "answer every request with 500");
    too_many->excludes(server_error);
    CLI11_PARSE(app, argc, argv);

    // stdout carries only the listening line, which scripts read.
    spdlog::set_default_logger(spdlog::stderr_color_mt("config-server"));

    options.dir = dir;
    if (status_429) {
        options.fail = services::ConfigDocumentServer::FailMode::TooManyRequests;
    } else if (status_500) {
        options.fail = services::ConfigDocumentServer::FailMode::ServerError;
    }

    // Block the stop signals before any thread starts so that only sigwait below sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    services::ConfigDocumentServer server(options);
    if (!server.Start()) {
        return 1;
    }
    std::printf("listening on %s:%d\n", options.bind_address.c_str(), server.Port());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stop_signals, &received);
    spdlog::info("config server: stopping on signal {}", received);
    server.Stop();
    return 0;
}
