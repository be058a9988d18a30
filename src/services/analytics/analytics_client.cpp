/*
 * Passes named events to an event sink after two checks: the name must not be empty and collection
 * must be on. Every logging call ends in the LogEvent() overload that takes a span, so both checks
 * live there. The session timeout is only stored and does not affect what is recorded.
 */
#include "services/analytics/analytics_client.h"

#include "engine/core/log.h"

namespace services {

// The sink is held by reference and has to outlive this client.
AnalyticsClient::AnalyticsClient(EventSink& sink) : m_sink(sink) {}

AnalyticsDependencyStatus AnalyticsClient::CheckDependencies() const {
    return m_sink.IsAvailable() ? AnalyticsDependencyStatus::Available
                                : AnalyticsDependencyStatus::Unavailable;
}

void AnalyticsClient::SetCollectionEnabled(bool enabled) {
    if (enabled != m_collectionEnabled) {
        engine::log::Info("analytics collection {}", enabled ? "on" : "off");
    }
    m_collectionEnabled = enabled;
}

void AnalyticsClient::SetSessionTimeout(std::chrono::seconds timeout) {
    m_sessionTimeout = timeout;
}

void AnalyticsClient::LogEvent(std::string_view name) {
    // Naming the span type picks the overload that does the checks.
    LogEvent(name, std::span<const EventParameter>{});
}

void AnalyticsClient::LogEvent(std::string_view name, std::initializer_list<EventParameter> parameters) {
    LogEvent(name, std::span<const EventParameter>(parameters.begin(), parameters.size()));
}

void AnalyticsClient::LogEvent(std::string_view name, std::span<const EventParameter> parameters) {
    // Tested before the switch, so a nameless event is logged as a mistake even while collection
    // is off.
    if (name.empty()) {
        engine::log::Warn("analytics event without a name ignored");
        return;
    }
    if (m_collectionEnabled) {
        m_sink.Record(EventService::Analytics, name, parameters);
    }
}

void AnalyticsClient::LogLogin() {
    LogEvent(kLoginEvent);
}

void AnalyticsClient::LogPostScore(std::int64_t score) {
    LogEvent(kPostScoreEvent, {EventParameter::Int(std::string(kScoreParameter), score)});
}

}  // namespace services
