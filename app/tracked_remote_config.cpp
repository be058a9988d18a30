/*
 * Forwards calls to the wrapped configuration; fetches and activations also raise a shared
 * counter, which their wrapped callbacks lower again.
 */
#include "tracked_remote_config.h"

#include <utility>

namespace app {

TrackedRemoteConfig::TrackedRemoteConfig(std::unique_ptr<services::RemoteConfig> inner)
    : m_inner(std::move(inner)) {}

void TrackedRemoteConfig::CheckAndFixDependenciesAsync(DependencyCallback done) {
    m_inner->CheckAndFixDependenciesAsync(std::move(done));
}

void TrackedRemoteConfig::SetDefaultsAsync(const services::ConfigMap& defaults, DoneCallback done) {
    m_inner->SetDefaultsAsync(defaults, std::move(done));
}

void TrackedRemoteConfig::FetchAsync(std::chrono::seconds cache_expiration, FetchCallback done) {
    // Counted before the inner call, so an answer delivered during that call cannot take the count
    // to -1.
    ++*m_outstanding;
    m_inner->FetchAsync(cache_expiration,
                        [count = m_outstanding, done = std::move(done)](services::TaskStatus status) {
                            // Lowered before done runs: if done starts an activation, the count
                            // goes 1, 0, 1 and the new request is still seen.
                            --*count;
                            if (done) {
                                done(status);
                            }
                        });
}

void TrackedRemoteConfig::ActivateAsync(ActivateCallback done) {
    ++*m_outstanding;
    m_inner->ActivateAsync([count = m_outstanding, done = std::move(done)](bool changed) {
        --*count;
        if (done) {
            done(changed);
        }
    });
}

}  // namespace app
