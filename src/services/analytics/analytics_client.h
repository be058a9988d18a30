#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "services/analytics/event_sink.h"

namespace services {

enum class AnalyticsDependencyStatus { Available, Unavailable };

// The analytics service: named events with typed parameters, and a collection switch.
class AnalyticsClient {
  public:
    static constexpr std::string_view kLoginEvent = "login";
    static constexpr std::string_view kPostScoreEvent = "post_score";
    static constexpr std::string_view kScoreParameter = "score";

    explicit AnalyticsClient(EventSink& sink);

    // Available when events can be kept (the event file is open).
    AnalyticsDependencyStatus CheckDependencies() const;

    // While off, events are dropped. On at start.
    void SetCollectionEnabled(bool enabled);
    bool IsCollectionEnabled() const { return m_collectionEnabled; }

    // Kept for whoever reads the uploaded events to cut visits; no event of its own is sent.
    void SetSessionTimeout(std::chrono::seconds timeout);
    std::chrono::seconds SessionTimeout() const { return m_sessionTimeout; }

    void LogEvent(std::string_view name);
    void LogEvent(std::string_view name, std::span<const EventParameter> parameters);
    void LogEvent(std::string_view name, std::initializer_list<EventParameter> parameters);

    // The service's standard events.
    void LogLogin();
    void LogPostScore(std::int64_t score);

  private:
    EventSink& m_sink;
    bool m_collectionEnabled = true;
    std::chrono::seconds m_sessionTimeout{1800};
};

}  // namespace services
