#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/main_thread_queue.h"
#include "services/remote_config/config_value_store.h"
#include "services/remote_config/remote_config.h"

namespace services {

// How a fetch of the test double ends.
struct FakeFetchResult {
    LastFetchStatus status = LastFetchStatus::Success;
    FetchFailureReason reason = FetchFailureReason::None;
    ConfigMap values;  // the fetched values of a success
    std::chrono::system_clock::time_point throttled_end{};
    std::chrono::system_clock::time_point fetch_time{};
    TaskStatus task = TaskStatus::Completed;  // what the completion callbacks are told

    static FakeFetchResult Success(ConfigMap values);
    static FakeFetchResult Failure(FetchFailureReason reason,
                                   std::chrono::system_clock::time_point throttled_end = {});
    // The fetch task ends while the last-fetch status still reads pending.
    static FakeFetchResult StillPending(TaskStatus task = TaskStatus::Completed);
};

// The remote configuration for tests: nothing leaves the process and nothing happens by
// itself. Values, defaults and activation behave as in the real client; fetches end only as the
// test says, and every callback still arrives through the main-thread queue.
class FakeRemoteConfig final : public RemoteConfig {
  public:
    explicit FakeRemoteConfig(engine::MainThreadQueue& queue);
    ~FakeRemoteConfig() override;

    FakeRemoteConfig(const FakeRemoteConfig&) = delete;
    FakeRemoteConfig& operator=(const FakeRemoteConfig&) = delete;

    void CheckAndFixDependenciesAsync(DependencyCallback done) override;
    void SetDefaultsAsync(const ConfigMap& defaults, DoneCallback done) override;
    void FetchAsync(std::chrono::seconds cache_expiration, FetchCallback done) override;
    ConfigInfo Info() const override;
    void ActivateAsync(ActivateCallback done) override;
    ConfigValue GetValue(std::string_view key) const override;
    std::vector<std::string> GetKeys() const override;

    // --- control ---
    // What the dependency check answers (Available by default).
    void SetDependencyStatus(DependencyStatus status) { m_dependency_status = status; }
    // When set, every fetch ends with `result` (delivered at the next drain); when unset (the
    // default), fetches wait for CompleteFetch.
    void SetAutoFetchResult(std::optional<FakeFetchResult> result) { m_auto_result = std::move(result); }
    // Ends the waiting fetch with `result` at the next drain. False when no fetch waits.
    bool CompleteFetch(FakeFetchResult result);

    // --- observation ---
    int FetchCount() const { return static_cast<int>(m_cache_expirations.size()); }
    const std::vector<std::chrono::seconds>& CacheExpirations() const { return m_cache_expirations; }
    bool FetchWaiting() const;
    int ActivateCount() const { return m_activate_count; }
    int DependencyCheckCount() const { return m_dependency_check_count; }
    const ConfigMap& Defaults() const { return m_state->store.Defaults(); }

  private:
    struct State {
        ConfigValueStore store;
        std::vector<FetchCallback> waiting;
        bool in_flight = false;
    };

    std::shared_ptr<State> m_state;  // queued work holds it weakly
    engine::MainThreadQueue& m_queue;
    DependencyStatus m_dependency_status = DependencyStatus::Available;
    std::optional<FakeFetchResult> m_auto_result;
    std::vector<std::chrono::seconds> m_cache_expirations;
    int m_activate_count = 0;
    int m_dependency_check_count = 0;
};

}  // namespace services
