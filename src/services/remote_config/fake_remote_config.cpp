/*
 * Plays the part of the configuration service for tests, with no network and no threads. Calls
 * change a shared State on the spot or queue work that does so, and callbacks run when the
 * main-thread queue drains. A fetch stays in flight until CompleteFetch gives it a result, or ends
 * straight away when an automatic result is set. Queued work holds State weakly, so whatever is
 * still queued when the object is destroyed does nothing.
 */
#include "services/remote_config/fake_remote_config.h"

#include <utility>

namespace services {

FakeFetchResult FakeFetchResult::Success(ConfigMap values) {
    // The member defaults already describe a completed success, so only the values are filled in;
    // fetch_time stays at the epoch unless the test sets it on the returned result.
    FakeFetchResult result;
    result.values = std::move(values);
    return result;
}

FakeFetchResult FakeFetchResult::Failure(FetchFailureReason reason,
                                         std::chrono::system_clock::time_point throttled_end) {
    FakeFetchResult result;
    result.status = LastFetchStatus::Failure;
    result.reason = reason;
    result.throttled_end = throttled_end;
    result.task = TaskStatus::Faulted;
    return result;
}

FakeFetchResult FakeFetchResult::StillPending(TaskStatus task) {
    FakeFetchResult result;
    result.status = LastFetchStatus::Pending;
    result.task = task;
    return result;
}

FakeRemoteConfig::FakeRemoteConfig(engine::MainThreadQueue& queue)
    : m_state(std::make_shared<State>()), m_queue(queue) {}

FakeRemoteConfig::~FakeRemoteConfig() = default;

void FakeRemoteConfig::CheckAndFixDependenciesAsync(DependencyCallback done) {
    ++m_dependency_check_count;
    m_queue.Post(
        [weak = std::weak_ptr<State>(m_state), status = m_dependency_status, done = std::move(done)] {
            if (weak.lock() && done) {
                done(status);
            }
        });
}

void FakeRemoteConfig::SetDefaultsAsync(const ConfigMap& defaults, DoneCallback done) {
    m_state->store.SetDefaults(defaults);
    if (done) {
        m_queue.Post([weak = std::weak_ptr<State>(m_state), done = std::move(done)] {
            if (weak.lock()) {
                done();
            }
        });
    }
}

void FakeRemoteConfig::FetchAsync(std::chrono::seconds cache_expiration, FetchCallback done) {
    // Recorded before the join check, so a call that joins a running fetch counts too: two calls
    // during one fetch give a FetchCount of 2.
    m_cache_expirations.push_back(cache_expiration);
    m_state->waiting.push_back(std::move(done));
    if (m_state->in_flight) {
        return;
    }
    m_state->in_flight = true;
    m_state->store.MarkPending();
    if (m_auto_result) {
        // Passes a copy, so the automatic result stays in place for later fetches.
        CompleteFetch(*m_auto_result);
    }
}

bool FakeRemoteConfig::FetchWaiting() const {
    return m_state->in_flight;
}

// Closes the fetch at once but records its result and runs its callbacks at the next drain. Until
// then FetchWaiting is already false while Info still reads pending.
bool FakeRemoteConfig::CompleteFetch(FakeFetchResult result) {
    if (!m_state->in_flight) {
        return false;
    }
    // Ended now, with the callbacks waiting now: a fetch started before the drain is a new one.
    m_state->in_flight = false;
    std::vector<FetchCallback> callbacks;
    callbacks.swap(m_state->waiting);
    m_queue.Post([weak = std::weak_ptr<State>(m_state), result = std::move(result),
                  callbacks = std::move(callbacks)]() mutable {
        const auto state = weak.lock();
        if (!state) {
            return;
        }
        switch (result.status) {
            case LastFetchStatus::Success:
                state->store.RecordSuccess(std::move(result.values), result.fetch_time);
                break;
            case LastFetchStatus::Failure:
                state->store.RecordFailure(result.reason, result.throttled_end);
                break;
            // Records nothing, so the status stays as MarkPending left it while the callbacks are
            // still told `result.task`.
            case LastFetchStatus::Pending:
                break;
        }
        for (auto& callback : callbacks) {
            if (callback) {
                callback(result.task);
            }
        }
    });
    return true;
}

ConfigInfo FakeRemoteConfig::Info() const {
    return m_state->store.Info();
}

void FakeRemoteConfig::ActivateAsync(ActivateCallback done) {
    ++m_activate_count;
    m_queue.Post([weak = std::weak_ptr<State>(m_state), done = std::move(done)] {
        const auto state = weak.lock();
        if (!state) {
            return;
        }
        // Runs at the drain, so GetValue returns the old values between the call and the drain.
        const bool changed = state->store.Activate();
        if (done) {
            done(changed);
        }
    });
}

ConfigValue FakeRemoteConfig::GetValue(std::string_view key) const {
    return m_state->store.GetValue(key);
}

std::vector<std::string> FakeRemoteConfig::GetKeys() const {
    return m_state->store.Keys();
}

}  // namespace services
