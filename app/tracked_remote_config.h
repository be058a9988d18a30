#pragma once

// The remote configuration with a count of the answers still to come, so a headless run on a
// virtual clock can wait for the network instead of racing past it.
#include <memory>

#include "services/remote_config/remote_config.h"

namespace app {

class TrackedRemoteConfig final : public services::RemoteConfig {
  public:
    explicit TrackedRemoteConfig(std::unique_ptr<services::RemoteConfig> inner);

    // Fetches and activations started whose callbacks have not run yet.
    int Outstanding() const { return *m_outstanding; }

    void CheckAndFixDependenciesAsync(DependencyCallback done) override;
    void SetDefaultsAsync(const services::ConfigMap& defaults, DoneCallback done) override;
    void FetchAsync(std::chrono::seconds cache_expiration, FetchCallback done) override;
    services::ConfigInfo Info() const override { return m_inner->Info(); }
    void ActivateAsync(ActivateCallback done) override;
    services::ConfigValue GetValue(std::string_view key) const override { return m_inner->GetValue(key); }
    std::vector<std::string> GetKeys() const override { return m_inner->GetKeys(); }

  private:
    std::unique_ptr<services::RemoteConfig> m_inner;
    // Shared with the callbacks, which may outlive a call but never this object's queue.
    std::shared_ptr<int> m_outstanding = std::make_shared<int>(0);
};

}  // namespace app
