#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/main_thread_queue.h"
#include "services/remote_config/remote_config.h"

namespace services {

// The remote configuration over HTTP or HTTPS. A fetch GETs one JSON object of key -> string
// from the configured address on a worker thread and hands the outcome to the main thread
// through the main-thread queue; callbacks run only during the queue's Drain().
//
//   - no address, an address that is not http/https, unreachable, timed out, any HTTP status
//     but 2xx and 429: failure, reason Error
//   - 429: failure, reason Throttled, until the end its Retry-After asks for (seconds or an
//     HTTP date; 60 s when it has none; at most 24 h). While throttled a fetch fails at once
//     without a request.
//   - a body that is not a JSON object of strings, or larger than 4 MiB: failure, reason Invalid
//   - the timeout covers the whole request: connecting, sending, and reading every byte
//
// The queue must outlive this object. Destroying it stops a running request at once; its
// outcome and the callbacks waiting for it are dropped.
class HttpRemoteConfig final : public RemoteConfig {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::seconds(5);

    // `url` may be empty (no address: every fetch fails). `timeout` bounds each request; zero or
    // less means the default. `clock` (default: the system clock) dates fetches and throttling
    // and decides cache expiration; it is called on the main thread only.
    HttpRemoteConfig(engine::MainThreadQueue& queue, std::string url,
                     std::chrono::milliseconds timeout = kDefaultTimeout, Clock clock = {});
    ~HttpRemoteConfig() override;

    HttpRemoteConfig(const HttpRemoteConfig&) = delete;
    HttpRemoteConfig& operator=(const HttpRemoteConfig&) = delete;

    void CheckAndFixDependenciesAsync(DependencyCallback done) override;
    void SetDefaultsAsync(const ConfigMap& defaults, DoneCallback done) override;
    void FetchAsync(std::chrono::seconds cache_expiration, FetchCallback done) override;
    ConfigInfo Info() const override;
    void ActivateAsync(ActivateCallback done) override;
    ConfigValue GetValue(std::string_view key) const override;
    std::vector<std::string> GetKeys() const override;

  private:
    struct Core;
    struct Request;

    void StartRequest();
    // Joins the threads of the latest request; `cancel` stops it first if it still runs.
    void FinishRequest(bool cancel);

    std::shared_ptr<Core> m_core;  // main-thread state; queued work holds it weakly
    std::shared_ptr<Request> m_request;
    std::thread m_worker;    // performs the request
    std::thread m_watchdog;  // ends it at its deadline or when this object goes away
};

}  // namespace services
