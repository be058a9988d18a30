/*
 * Fetches the configuration document on a worker thread and applies the outcome on the main
 * thread. FetchAsync answers from the cache, refuses, or calls StartRequest, and each of these
 * paths ends as a FetchOutcome queued for Core::Deliver, which updates the store and then runs the
 * waiting callbacks. Core belongs to the main thread; the worker and the watchdog share only a
 * Request, whose mutex guards its flags. Both threads must be joined before the next request
 * starts or the object goes away.
 */
#include "services/remote_config/http_remote_config.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "services/remote_config/config_address.h"
#include "services/remote_config/config_document.h"
#include "services/remote_config/config_value_store.h"
#include "services/remote_config/retry_after.h"

// The HTTP library is a prebuilt shared library whose classes change shape with TLS support;
// building against its header without the same definition would break at run time.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#error "cpp-httplib must be used with CPPHTTPLIB_OPENSSL_SUPPORT (link PkgConfig::HTTPLIB)"
#endif

namespace services {

namespace {

using std::chrono::system_clock;
using TimePoint = system_clock::time_point;

// Longest Retry-After text kept from an answer.
constexpr std::size_t kMaxRetryAfterLength = 128;

// Carries the end of a fetch from wherever it was decided to Deliver. `kind` selects which of the
// other fields count: `values` goes with Fetched, and the throttling fields with a Failed outcome
// whose reason is Throttled.
struct FetchOutcome {
    enum class Kind { Fetched, Cached, Failed };
    Kind kind = Kind::Failed;
    FetchFailureReason reason = FetchFailureReason::Error;
    ConfigMap values;
    std::string retry_after;                   // the raw header of a 429 answer
    std::optional<TimePoint> throttled_until;  // already known when no request was made
    std::string detail;                        // for the log line; never the body
};

FetchOutcome Failure(FetchFailureReason reason, std::string detail) {
    FetchOutcome outcome;
    outcome.kind = FetchOutcome::Kind::Failed;
    outcome.reason = reason;
    outcome.detail = std::move(detail);
    return outcome;
}

// A write to a socket the server has closed raises SIGPIPE, which would end the game. The
// signal is thread-directed, so blocking it on the request thread turns it into an EPIPE error.
void BlockSigpipeOnThisThread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Accepts only text that is a decimal number from start to end. "12a" stops at the "a" and gives
// nothing, as do empty text, a sign, and a number too large for 64 bits.
std::optional<std::uint64_t> ParseContentLength(const std::string& text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Main-thread state of the client, kept apart from it so that queued work can hold it weakly and
// find out whether the client still exists.
struct HttpRemoteConfig::Core : std::enable_shared_from_this<HttpRemoteConfig::Core> {
    Core(engine::MainThreadQueue& main_queue, Clock main_clock)
        : queue(main_queue), clock(std::move(main_clock)) {}

    // Hands `outcome` to Deliver on the main thread, unless the client is gone by then.
    static void PostTo(engine::MainThreadQueue& queue, std::weak_ptr<Core> weak, FetchOutcome outcome);
    // Relies on Core being owned by a shared_ptr; without one weak_from_this() would be empty and
    // the outcome would be dropped.
    void Post(FetchOutcome outcome) { PostTo(queue, weak_from_this(), std::move(outcome)); }
    void Deliver(FetchOutcome outcome);

    engine::MainThreadQueue& queue;
    Clock clock;
    // Kept beside `address` so that a missing address and one that could not be parsed get
    // different log messages.
    bool address_given = false;
    std::optional<ConfigAddress> address;
    std::chrono::milliseconds timeout{};

    ConfigValueStore store;
    // Callbacks of the running fetch and of the calls that joined it. Empty callbacks are stored
    // too and skipped in Deliver.
    std::vector<FetchCallback> waiting;
    bool in_flight = false;
    std::optional<TimePoint> last_success;  // when the values of the latest success arrived
    // Starts at the epoch, which with a present-day clock means no throttling.
    TimePoint throttled_until{};
};

// Shared by the worker, the watchdog and the owner. The mutex guards the three flags; `deadline`
// and `client` are set before the threads start and not reassigned afterwards.
struct HttpRemoteConfig::Request {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;       // the worker has its outcome
    bool cancelled = false;  // the owner is going away
    bool timed_out = false;  // the watchdog ended the request at its deadline
    // On the steady clock, so neither a change of the system time nor the injected clock can move
    // it.
    std::chrono::steady_clock::time_point deadline;
    std::unique_ptr<httplib::ClientImpl> client;
};

namespace {

// Runs on the worker and blocks until the request ends. The response handler judges the status
// line and headers before any body is read, the content handler collects the body, and the checks
// afterwards turn what they noted into one outcome.
FetchOutcome PerformRequest(httplib::ClientImpl& client, const ConfigAddress& address,
                            std::chrono::milliseconds timeout) {
    client.set_connection_timeout(timeout);
    // Bounds single waits, not the whole request: with 5 s, a server sending one byte per second
    // would never trip it. The watchdog enforces the total.
    client.set_read_timeout(timeout);
    client.set_write_timeout(timeout);
    client.set_keep_alive(false);
    // Redirects are not followed, so a 302 ends as an HTTP status failure.
    client.set_follow_location(false);

    int status = 0;
    bool too_large = false;
    std::string retry_after;
    std::string body;
    const httplib::Headers headers = {{"Accept", "application/json"}};
    const auto result = client.Get(
        address.path, headers,
        [&](const httplib::Response& response) {
            status = response.status;
            if (status == 429) {
                retry_after = response.get_header_value("Retry-After").substr(0, kMaxRetryAfterLength);
                return false;  // the body is of no use
            }
            if (status < 200 || status > 299) {
                return false;
            }
            if (response.has_header("Content-Length")) {
                // An early refusal that saves the download. A missing or unreadable length passes
                // here, since the content handler counts the bytes anyway.
                const auto length = ParseContentLength(response.get_header_value("Content-Length"));
                if (length && *length > kMaxConfigDocumentBytes) {
                    too_large = true;
                    return false;
                }
            }
            return true;
        },
        [&](const char* data, std::size_t length) {
            // Checked before appending, so `body` never grows past the limit; a document of
            // exactly the limit is accepted.
            if (body.size() + length > kMaxConfigDocumentBytes) {
                too_large = true;
                return false;
            }
            body.append(data, length);
            return true;
        });

    // The handlers' findings come before `result`, because a handler returning false also makes
    // the library report an error. Testing `result` first would turn a 429 or an oversized
    // document into a plain request failure.
    if (too_large) {
        return Failure(FetchFailureReason::Invalid, "the document is larger than 4 MiB");
    }
    if (status == 429) {
        FetchOutcome outcome = Failure(FetchFailureReason::Throttled, "HTTP status 429");
        outcome.retry_after = std::move(retry_after);
        return outcome;
    }
    // A status of 0 means no response headers arrived; that case falls through to the library's
    // own error below.
    if (status != 0 && (status < 200 || status > 299)) {
        return Failure(FetchFailureReason::Error, "HTTP status " + std::to_string(status));
    }
    if (!result) {
        return Failure(FetchFailureReason::Error,
                       "request failed (" + httplib::to_string(result.error()) + ")");
    }
    auto values = ParseConfigDocument(body);
    if (!values) {
        return Failure(FetchFailureReason::Invalid, "the answer is not a JSON object of strings");
    }
    FetchOutcome outcome;
    outcome.kind = FetchOutcome::Kind::Fetched;
    outcome.reason = FetchFailureReason::None;
    outcome.values = std::move(*values);
    return outcome;
}

}  // namespace

// Static and given the queue directly, so the worker can post without locking `weak`. Only the
// queued function takes a strong reference, which also keeps Core alive if a callback destroys the
// client during Deliver.
void HttpRemoteConfig::Core::PostTo(engine::MainThreadQueue& queue, std::weak_ptr<Core> weak,
                                    FetchOutcome outcome) {
    queue.Post([weak = std::move(weak), outcome = std::move(outcome)]() mutable {
        if (const auto core = weak.lock()) {
            core->Deliver(std::move(outcome));
        }
    });
}

// Ends the fetch in a fixed order: store first, then `in_flight`, then the callbacks, so a
// callback already sees the new Info().
void HttpRemoteConfig::Core::Deliver(FetchOutcome outcome) {
    const TimePoint now = clock();
    TaskStatus task = TaskStatus::Faulted;
    switch (outcome.kind) {
        case FetchOutcome::Kind::Fetched:
            engine::log::Info("Remote configuration: fetched {} values from {}", outcome.values.size(),
                              address->Origin());
            store.RecordSuccess(std::move(outcome.values), now);
            last_success = now;
            task = TaskStatus::Completed;
            break;
        case FetchOutcome::Kind::Cached:
            // `last_success` is set here, since FetchAsync chooses Cached only when it is and
            // nothing clears it. It is not renewed, so the cache age still counts from the real
            // download.
            engine::log::Info("Remote configuration: using the values fetched {} s ago",
                              std::chrono::duration_cast<std::chrono::seconds>(now - *last_success).count());
            store.RecordCachedSuccess();
            task = TaskStatus::Completed;
            break;
        case FetchOutcome::Kind::Failed:
            if (outcome.reason == FetchFailureReason::Throttled) {
                // A refusal without a request carries the known end and stores it again unchanged,
                // so retrying does not prolong the wait. After a real 429 the header decides, and
                // the default period applies when it yields nothing.
                const TimePoint end =
                    outcome.throttled_until
                        ? *outcome.throttled_until
                        : ParseRetryAfter(outcome.retry_after, now).value_or(now + kDefaultThrottlePeriod);
                throttled_until = end;
                store.RecordFailure(FetchFailureReason::Throttled, end);
                engine::log::Warn("Remote configuration: fetch throttled for {} s{}",
                                  std::chrono::duration_cast<std::chrono::seconds>(end - now).count(),
                                  outcome.throttled_until ? " (no request sent)" : "");
            } else {
                store.RecordFailure(outcome.reason, {});
                engine::log::Warn("Remote configuration: fetch failed ({}): {}", ToString(outcome.reason),
                                  outcome.detail);
            }
            break;
    }
    // Cleared before the callbacks run; otherwise a FetchAsync made inside one would join a fetch
    // that has already ended and would never be answered.
    in_flight = false;
    // A callback may start the next fetch, which collects its own callbacks.
    std::vector<FetchCallback> callbacks;
    callbacks.swap(waiting);
    for (auto& callback : callbacks) {
        if (callback) {
            callback(task);
        }
    }
}

HttpRemoteConfig::HttpRemoteConfig(engine::MainThreadQueue& queue, std::string url,
                                   std::chrono::milliseconds timeout, Clock clock)
    : m_core(std::make_shared<Core>(queue,
                                    clock ? std::move(clock) : Clock([] { return system_clock::now(); }))) {
    m_core->address_given = !url.empty();
    if (m_core->address_given) {
        m_core->address = ParseConfigAddress(url);
    }
    m_core->timeout = timeout > std::chrono::milliseconds::zero() ? timeout : kDefaultTimeout;
}

HttpRemoteConfig::~HttpRemoteConfig() {
    FinishRequest(/*cancel=*/true);
}

void HttpRemoteConfig::CheckAndFixDependenciesAsync(DependencyCallback done) {
    m_core->queue.Post([weak = std::weak_ptr<Core>(m_core), done = std::move(done)] {
        if (weak.lock() && done) {
            done(DependencyStatus::Available);
        }
    });
}

void HttpRemoteConfig::SetDefaultsAsync(const ConfigMap& defaults, DoneCallback done) {
    // Installed during the call; only the notification waits for the queue.
    m_core->store.SetDefaults(defaults);
    if (done) {
        m_core->queue.Post([weak = std::weak_ptr<Core>(m_core), done = std::move(done)] {
            if (weak.lock()) {
                done();
            }
        });
    }
}

void HttpRemoteConfig::FetchAsync(std::chrono::seconds cache_expiration, FetchCallback done) {
    Core& core = *m_core;
    core.waiting.push_back(std::move(done));
    if (core.in_flight) {
        return;  // joins the running fetch
    }
    core.in_flight = true;
    core.store.MarkPending();

    const TimePoint now = core.clock();
    // Comes before the throttle check, so fresh values succeed even while throttled. With a
    // success at 100 s and an expiration of 60 s, a fetch at 159 s is cached and one at 160 s is
    // not. A clock set back before the last success does not count as fresh.
    if (core.last_success && now >= *core.last_success && now - *core.last_success < cache_expiration) {
        FetchOutcome outcome;
        outcome.kind = FetchOutcome::Kind::Cached;
        outcome.reason = FetchFailureReason::None;
        core.Post(std::move(outcome));
        return;
    }
    if (now < core.throttled_until) {
        FetchOutcome outcome = Failure(FetchFailureReason::Throttled, "still throttled");
        outcome.throttled_until = core.throttled_until;
        core.Post(std::move(outcome));
        return;
    }
    if (!core.address_given) {
        core.Post(Failure(FetchFailureReason::Error, "no configuration address is set"));
        return;
    }
    if (!core.address) {
        core.Post(Failure(FetchFailureReason::Error,
                          "the configuration address is not a valid http or https address"));
        return;
    }
    StartRequest();
}

ConfigInfo HttpRemoteConfig::Info() const {
    return m_core->store.Info();
}

void HttpRemoteConfig::ActivateAsync(ActivateCallback done) {
    m_core->queue.Post([weak = std::weak_ptr<Core>(m_core), done = std::move(done)] {
        const auto core = weak.lock();
        if (!core) {
            return;
        }
        // Activates whatever has been fetched when the queue gets here, including a fetch
        // delivered after ActivateAsync was called.
        const bool changed = core->store.Activate();
        if (done) {
            done(changed);
        }
    });
}

ConfigValue HttpRemoteConfig::GetValue(std::string_view key) const {
    return m_core->store.GetValue(key);
}

std::vector<std::string> HttpRemoteConfig::GetKeys() const {
    return m_core->store.Keys();
}

void HttpRemoteConfig::StartRequest() {
    // The previous request has delivered its outcome, so its threads are done or about to be.
    FinishRequest(/*cancel=*/false);

    const ConfigAddress& address = *m_core->address;
    auto request = std::make_shared<Request>();
    if (address.https) {
        auto tls = std::make_unique<httplib::SSLClient>(address.host, address.port);
        tls->enable_server_certificate_verification(true);
        request->client = std::move(tls);
    } else {
        request->client = std::make_unique<httplib::ClientImpl>(address.host, address.port);
    }
    request->deadline = std::chrono::steady_clock::now() + m_core->timeout;
    m_request = request;

    // The worker owns copies of the address and timeout and shares the Request, so it does not
    // touch Core. The queue is held by reference, which works because it must outlive this object.
    m_worker = std::thread([request, address, timeout = m_core->timeout, weak = std::weak_ptr<Core>(m_core),
                            &queue = m_core->queue] {
        BlockSigpipeOnThisThread();
        FetchOutcome outcome;
        // An exception leaving a thread function would end the program, so it becomes a failed
        // outcome instead.
        try {
            outcome = PerformRequest(*request->client, address, timeout);
        } catch (const std::exception& error) {
            outcome = Failure(FetchFailureReason::Error, error.what());
        } catch (...) {
            outcome = Failure(FetchFailureReason::Error, "unexpected failure");
        }
        {
            // `done` is set and the other flags are read under one lock, so the watchdog either
            // sees a finished request or has already marked it timed out. A cancelled worker posts
            // nothing; a timed-out one replaces the library's error with the deadline message.
            std::lock_guard lock(request->mutex);
            request->done = true;
            if (request->cancelled) {
                request->changed.notify_all();
                return;
            }
            if (request->timed_out) {
                outcome = Failure(FetchFailureReason::Error,
                                  "no complete answer within " + std::to_string(timeout.count()) + " ms");
            }
        }
        request->changed.notify_all();
        Core::PostTo(queue, weak, std::move(outcome));
    });

    m_watchdog = std::thread([request] {
        std::unique_lock lock(request->mutex);
        // Wakes on completion, cancellation or the deadline, whichever is first. The condition is
        // tested again on each wake-up, so a stray one does not end the wait.
        request->changed.wait_until(lock, request->deadline,
                                    [&] { return request->done || request->cancelled; });
        if (request->done) {
            return;
        }
        if (!request->cancelled) {
            request->timed_out = true;
        }
        // Shutting the socket down makes the worker's blocking call return. Repeat until it
        // does: a request that is still connecting has no socket to shut down yet.
        while (!request->done) {
            // Released during stop() because the worker needs the mutex to set `done`.
            lock.unlock();
            request->client->stop();
            lock.lock();
            request->changed.wait_for(lock, std::chrono::milliseconds(10), [&] { return request->done; });
        }
    });
}

void HttpRemoteConfig::FinishRequest(bool cancel) {
    if (m_request && cancel) {
        std::lock_guard lock(m_request->mutex);
        // Set under the mutex so the watchdog cannot miss it between testing its condition and
        // going to sleep.
        m_request->cancelled = true;
    }
    if (m_request) {
        m_request->changed.notify_all();
    }
    // Before the first request neither thread is joinable and the whole method does nothing.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    if (m_watchdog.joinable()) {
        m_watchdog.join();
    }
    m_request.reset();
}

}  // namespace services
