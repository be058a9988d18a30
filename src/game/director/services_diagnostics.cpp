/*
 * Turns analytics collection on the first time the component is enabled, and holds hand-triggered
 * checks of the analytics, crash-reporting and remote-configuration services. Each call looks its
 * service up in GameServices again, so the component keeps no service pointer. A missing service
 * is tolerated: the analytics events and crash calls skip their reports, the configuration calls
 * warn through Remote() and stop, and InitializeAnalytics takes it as an unavailable dependency.
 * The component's own state is just the start-up result: whether the check has run, its status and
 * whether collection was set up.
 */
#include "game/director/services_diagnostics.h"

#include <chrono>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "game/director/r_config_manager.h"
#include "game/rules/date_stamp.h"
#include "game/world/game_services.h"
#include "services/analytics/analytics_client.h"
#include "services/analytics/crash_reporter.h"

namespace game {

namespace {

constexpr const char* kTestKeys[] = {"config_test_string", "config_test_int", "config_test_float",
                                     "config_test_bool"};
// Of the four test keys just config_test_string begins with this, so the prefix listing differs
// from the full one.
constexpr std::string_view kTestStringPrefix = "config_test_s";

// Callers must test the result: it is null when no service is registered, and the warning has then
// been logged already.
services::RemoteConfig* Remote() {
    services::RemoteConfig* config = GameServices::Get().remoteConfig;
    if (config == nullptr) {
        engine::log::Warn("diagnostics: no remote-configuration service");
    }
    return config;
}

}  // namespace

void ServicesDiagnostics::OnEnable() {
    if (!m_initialised) {
        // Set before the check and whatever its outcome, so enabling the component again neither
        // repeats the set-up nor retries a failed one.
        m_initialised = true;
        InitializeAnalytics();
    }
}

void ServicesDiagnostics::InitializeAnalytics() {
    services::AnalyticsClient* analytics = GameServices::Get().analytics;
    if (analytics != nullptr &&
        analytics->CheckDependencies() == services::AnalyticsDependencyStatus::Available) {
        m_dependencyStatus = services::DependencyStatus::Available;
        engine::log::Info("Enabling data collection.");
        analytics->SetCollectionEnabled(true);
        analytics->SetSessionTimeout(std::chrono::minutes(kSessionTimeoutMinutes));
        m_collectionSetUp = true;
        return;
    }
    // Reached both without an analytics service and with one that reports anything but Available;
    // the two cases end in the same status.
    m_dependencyStatus = services::DependencyStatus::UnavailableMissing;
    engine::log::Error("Could not resolve all analytics dependencies: {}",
                       services::ToString(m_dependencyStatus));
}

void ServicesDiagnostics::AnalyticsLogin() {
    if (services::AnalyticsClient* analytics = GameServices::Get().analytics) {
        engine::log::Debug("analytics event {}", services::AnalyticsClient::kLoginEvent);
        analytics->LogLogin();
    }
}

void ServicesDiagnostics::AnalyticsProgress() {
    if (services::AnalyticsClient* analytics = GameServices::Get().analytics) {
        engine::log::Debug("analytics event progress percent=0.4");
        analytics->LogEvent("progress", {services::EventParameter::Double("percent", 0.4)});
    }
}

void ServicesDiagnostics::AnalyticsScore() {
    if (services::AnalyticsClient* analytics = GameServices::Get().analytics) {
        engine::log::Debug("analytics event {} score=42", services::AnalyticsClient::kPostScoreEvent);
        analytics->LogPostScore(42);
    }
}

void ServicesDiagnostics::ThrowUncaughtException() {
    engine::log::Debug("Causing a platform crash.");
    throw std::runtime_error("Uncaught exception created from UI.");
}

void ServicesDiagnostics::ThrowAndCatchException() {
    engine::log::Debug("Catching and logging an exception.");
    try {
        throw std::runtime_error("This exception should be caught");
    } catch (const std::exception& e) {
        if (services::CrashReporter* crash = GameServices::Get().crash) {
            crash->ReportException(e.what());
        }
    }
}

void ServicesDiagnostics::WriteCrashReporterCustoms() {
    services::CrashReporter* crash = GameServices::Get().crash;
    if (crash == nullptr) {
        return;
    }
    engine::log::Debug("Setting the crash reporter's custom line, key and user identifier.");
    crash->Log("This is a log message.");
    crash->SetCustomKey("MyKey", std::string("MyValue"));
    crash->SetUserId("SomeUserId");
}

void ServicesDiagnostics::DisplayTestValues() {
    if (services::RemoteConfig* config = Remote()) {
        engine::log::Info("Current data:");
        for (const char* key : kTestKeys) {
            engine::log::Info("{}: {}", key, config->GetValue(key).string_value);
        }
    }
}

void ServicesDiagnostics::DisplayAllKeys() {
    services::RemoteConfig* config = Remote();
    if (config == nullptr) {
        return;
    }
    // One list serves both listings, so the prefix filter below works on the same keys as the full
    // listing.
    const std::vector<std::string> keys = config->GetKeys();
    engine::log::Info("Current Keys:");
    for (const std::string& key : keys) {
        engine::log::Info("    {}", key);
    }
    engine::log::Info("GetKeysByPrefix(\"{}\"):", kTestStringPrefix);
    for (const std::string& key : keys) {
        if (key.starts_with(kTestStringPrefix)) {
            engine::log::Info("    {}", key);
        }
    }
}

void ServicesDiagnostics::FetchTestData() {
    services::RemoteConfig* config = Remote();
    if (config == nullptr) {
        return;
    }
    engine::log::Info("Fetching data...");
    // The callback holds the service pointer and not this component, so the component may be gone
    // when the fetch ends, but the service must still exist.
    config->FetchAsync(std::chrono::seconds(0), [config](services::TaskStatus task) {
        RConfigManager::LogFetchTask(task);
        const services::ConfigInfo info = config->Info();
        // The service's own record of the last fetch picks the message; the task status goes to
        // LogFetchTask alone.
        if (info.last_fetch_status == services::LastFetchStatus::Success) {
            engine::log::Info("Remote data loaded and ready (last fetch time {}).",
                              DateStamp::Format(info.fetch_time).view());
        } else {
            RConfigManager::LogFetchNotSucceeded(info);
        }
    });
}

}  // namespace game
