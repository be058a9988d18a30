#pragma once

#include <chrono>
#include <string_view>

#include "services/remote_config/remote_config.h"

namespace services {

// The values side of the remote configuration: defaults, the values of the latest successful
// fetch, the active values and the last-fetch information. Shared by the HTTP client and the
// test double so both hand out values the same way. Main thread only.
class ConfigValueStore {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    void SetDefaults(const ConfigMap& defaults) { m_defaults = defaults; }
    const ConfigMap& Defaults() const { return m_defaults; }

    // Active value, else default, else an empty static value.
    ConfigValue GetValue(std::string_view key) const;
    // The keys of the active values and the defaults, each once, in order.
    std::vector<std::string> Keys() const;

    // A fetch has started: the status is pending until it ends.
    void MarkPending();
    // A fetch brought `values`; they wait for activation.
    void RecordSuccess(ConfigMap values, TimePoint fetch_time);
    // A fetch was answered from the values already fetched.
    void RecordCachedSuccess();
    // A fetch failed; the values already fetched stay. `throttled_end` is used for Throttled.
    void RecordFailure(FetchFailureReason reason, TimePoint throttled_end);

    // Makes the fetched values the active ones; true when that changed the active values.
    bool Activate();

    const ConfigInfo& Info() const { return m_info; }
    bool HasFetched() const { return m_has_fetched; }
    const ConfigMap& Fetched() const { return m_fetched; }
    const ConfigMap& Active() const { return m_active; }

  private:
    ConfigMap m_defaults;
    ConfigMap m_fetched;
    ConfigMap m_active;
    bool m_has_fetched = false;
    ConfigInfo m_info;
};

}  // namespace services
