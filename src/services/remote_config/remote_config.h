#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// Key -> text, as the configuration document carries it. Ordered, with lookups by string_view.
using ConfigMap = std::map<std::string, std::string, std::less<>>;

// Whether the service can run on this device. Our stand-in always answers Available; the test
// double can answer any of them.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};

// How the most recent fetch ended. Pending before the first fetch has ended and while one runs.
enum class LastFetchStatus { Success, Failure, Pending };

// Why the most recent fetch failed; None unless the status is Failure.
//   Invalid:   the server answered, but not with a JSON object of key -> string
//   Throttled: the server asked us to wait (HTTP 429); see ConfigInfo::throttled_end_time
//   Error:     no address, unreachable, timed out, or any other HTTP status
enum class FetchFailureReason { None, Invalid, Throttled, Error };

// Where a value handed out by GetValue comes from.
enum class ValueSource { Static, Default, Remote };

// How an asynchronous fetch ended, as its completion callback sees it. Completed when the
// fetch succeeded, Faulted when it failed; Canceled is only ever reported by the test double.
enum class TaskStatus { Completed, Faulted, Canceled };

struct ConfigInfo {
    LastFetchStatus last_fetch_status = LastFetchStatus::Pending;
    FetchFailureReason last_fetch_failure_reason = FetchFailureReason::None;
    // End of the latest throttling period the server asked for (epoch when it never did).
    std::chrono::system_clock::time_point throttled_end_time{};
    // When the values of the latest successful fetch were received (epoch before the first).
    std::chrono::system_clock::time_point fetch_time{};
};

struct ConfigValue {
    std::string string_value;
    ValueSource source = ValueSource::Static;
};

// The remote-configuration service the tuning loader talks to. Main thread only; every
// callback runs on the main thread, from the main-thread queue, never inside the call that
// started the work.
class RemoteConfig {
  public:
    using DependencyCallback = std::function<void(DependencyStatus)>;
    using DoneCallback = std::function<void()>;
    using FetchCallback = std::function<void(TaskStatus)>;
    using ActivateCallback = std::function<void(bool changed)>;

    virtual ~RemoteConfig() = default;

    // Checks (and where it can, repairs) what the service needs on this device.
    virtual void CheckAndFixDependenciesAsync(DependencyCallback done) = 0;

    // Replaces the default values; GetValue sees them at once. `done` (may be empty) is called
    // when they are installed.
    virtual void SetDefaultsAsync(const ConfigMap& defaults, DoneCallback done) = 0;

    // Fetches the document. When the latest successful fetch is younger than
    // `cache_expiration`, completes successfully from those values without asking the server
    // (zero always asks). A fetch started while another runs joins it. The outcome is in
    // Info() by the time `done` (may be empty) is called.
    virtual void FetchAsync(std::chrono::seconds cache_expiration, FetchCallback done) = 0;

    // The outcome of the latest fetch.
    virtual ConfigInfo Info() const = 0;

    // Makes the values of the latest successful fetch the active ones. `changed` tells whether
    // the active values differ from before.
    virtual void ActivateAsync(ActivateCallback done) = 0;

    // The active value of `key`, else its default, else an empty static value.
    virtual ConfigValue GetValue(std::string_view key) const = 0;

    // Every key GetValue knows (active or default), in order.
    virtual std::vector<std::string> GetKeys() const = 0;
};

// Names for log lines ("Available", "UnavailableMissing", ...).
std::string_view ToString(DependencyStatus status);
std::string_view ToString(LastFetchStatus status);
std::string_view ToString(FetchFailureReason reason);
std::string_view ToString(ValueSource source);
std::string_view ToString(TaskStatus status);

}  // namespace services
