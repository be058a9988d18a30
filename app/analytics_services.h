#pragma once

// The event file and the analytics, attribution and crash clients that write to it.
#include <filesystem>
#include <memory>

namespace services {
class Settings;
class JsonlEventSink;
class AnalyticsClient;
class AttributionClient;
class CrashReporter;
}  // namespace services

namespace app {

class AnalyticsServices {
  public:
    // Events go to events.jsonl in `dataDir` (and to the upload address when one is set).
    AnalyticsServices(const services::Settings& settings, const std::filesystem::path& dataDir);
    ~AnalyticsServices();
    AnalyticsServices(const AnalyticsServices&) = delete;
    AnalyticsServices& operator=(const AnalyticsServices&) = delete;

    services::AnalyticsClient* analytics() const { return m_analytics.get(); }
    services::AttributionClient* attribution() const { return m_attribution.get(); }
    services::CrashReporter* crash() const { return m_crash.get(); }

  private:
    std::unique_ptr<services::JsonlEventSink> m_events;
    std::unique_ptr<services::AnalyticsClient> m_analytics;
    std::unique_ptr<services::AttributionClient> m_attribution;
    std::unique_ptr<services::CrashReporter> m_crash;
};

}  // namespace app
