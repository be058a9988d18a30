/*
 * Builds one event sink from the settings and hands it by reference to the analytics, attribution
 * and crash clients, so all three write through the same object. The sink has to exist before the
 * first client and stay until the last one is gone, which fixes both the construction and the
 * destruction order.
 */
#include "analytics_services.h"

#include "services/analytics/analytics_client.h"
#include "services/analytics/attribution_client.h"
#include "services/analytics/crash_reporter.h"
#include "services/analytics/event_uploader.h"
#include "services/analytics/jsonl_event_sink.h"
#include "services/settings/settings.h"

namespace app {

AnalyticsServices::AnalyticsServices(const services::Settings& settings, const std::filesystem::path& dataDir)
    : m_events(std::make_unique<services::JsonlEventSink>(
          dataDir, settings.SecretValues(), services::EventUploadOptions::FromSettings(settings),
          services::JsonlEventSink::Clock{},
          static_cast<std::uintmax_t>(
              settings.GetInt(services::setting_keys::kAnalyticsEventFileLimitBytes)))),
      m_analytics(std::make_unique<services::AnalyticsClient>(*m_events)),
      m_attribution(std::make_unique<services::AttributionClient>(
          *m_events, settings.GetString(services::setting_keys::kAttributionApiKey))),
      m_crash(std::make_unique<services::CrashReporter>(*m_events)) {
    // An exception nobody catches is reported (through the same secret-scrubbing event file).
    m_crash->InstallTerminateHandler();
}

// The clients go before the event file they write to.
AnalyticsServices::~AnalyticsServices() {
    // Reverse of the construction order. The sink is not reset here: it is released as a member
    // after this body, when no client refers to it any more.
    m_crash.reset();
    m_attribution.reset();
    m_analytics.reset();
}

}  // namespace app
