/*
 * Holds configuration values in layers, with the outcome of the last fetch beside them. A fetched
 * set waits apart until Activate() copies it over the active one, so recording a fetch never
 * changes what lookups return. Lookups try the active values first, then the defaults.
 */
#include "services/remote_config/config_value_store.h"

#include <algorithm>
#include <utility>

namespace services {

ConfigValue ConfigValueStore::GetValue(std::string_view key) const {
    if (const auto it = m_active.find(key); it != m_active.end()) {
        return {it->second, ValueSource::Remote};
    }
    if (const auto it = m_defaults.find(key); it != m_defaults.end()) {
        return {it->second, ValueSource::Default};
    }
    // The Static source tells an unknown key from one whose stored value is empty.
    return {std::string(), ValueSource::Static};
}

std::vector<std::string> ConfigValueStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(m_active.size() + m_defaults.size());
    for (const auto& [key, value] : m_active) {
        keys.push_back(key);
    }
    for (const auto& [key, value] : m_defaults) {
        if (!m_active.contains(key)) {
            keys.push_back(key);
        }
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

void ConfigValueStore::MarkPending() {
    m_info.last_fetch_status = LastFetchStatus::Pending;
    m_info.last_fetch_failure_reason = FetchFailureReason::None;
}

void ConfigValueStore::RecordSuccess(ConfigMap values, TimePoint fetch_time) {
    // Replaces the whole set, so a key missing from the new one disappears on activation.
    m_fetched = std::move(values);
    m_has_fetched = true;
    m_info.last_fetch_status = LastFetchStatus::Success;
    m_info.last_fetch_failure_reason = FetchFailureReason::None;
    m_info.fetch_time = fetch_time;
}

// Leaves the fetched values and the fetch time as they were.
void ConfigValueStore::RecordCachedSuccess() {
    m_info.last_fetch_status = LastFetchStatus::Success;
    m_info.last_fetch_failure_reason = FetchFailureReason::None;
}

void ConfigValueStore::RecordFailure(FetchFailureReason reason, TimePoint throttled_end) {
    m_info.last_fetch_status = LastFetchStatus::Failure;
    m_info.last_fetch_failure_reason =
        reason == FetchFailureReason::None ? FetchFailureReason::Error : reason;
    // Other failures keep the earlier throttle end time.
    if (reason == FetchFailureReason::Throttled) {
        m_info.throttled_end_time = throttled_end;
    }
}

bool ConfigValueStore::Activate() {
    // The flag tells "never fetched" from "fetched an empty set", which does clear the active
    // values. Copying rather than moving lets a repeated call find both equal and return false.
    if (!m_has_fetched || m_active == m_fetched) {
        return false;
    }
    m_active = m_fetched;
    return true;
}

}  // namespace services
