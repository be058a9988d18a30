#pragma once

// Switches the analytics service's data collection on when the game starts, and carries the
// diagnostics of the analytics, crash-reporting and remote-configuration services. Nothing in the
// game calls the diagnostics; they exist to be bound to debug buttons.
#include "engine/scene/world.h"
#include "services/remote_config/remote_config.h"

namespace game {

class ServicesDiagnostics : public engine::Component {
  public:
    static constexpr int kSessionTimeoutMinutes = 30;

    void OnEnable() override;

    // Checks the analytics service; when it can keep events, turns collection on with a 30 minute
    // inactivity timeout, else logs the dependency status.
    void InitializeAnalytics();
    bool IsCollectionSetUp() const { return m_collectionSetUp; }
    services::DependencyStatus DependencyStatus() const { return m_dependencyStatus; }

    // --- diagnostics ---
    // The analytics service's standard login event.
    void AnalyticsLogin();
    // "progress" with "percent" = 0.4.
    void AnalyticsProgress();
    // The standard post-score event with score 42.
    void AnalyticsScore();
    // Throws an exception nobody catches.
    [[noreturn]] void ThrowUncaughtException();
    // Throws, catches and reports an exception to the crash reporter.
    void ThrowAndCatchException();
    // A custom line, a custom key and a user identifier for the crash reporter.
    void WriteCrashReporterCustoms();
    // The remote values of the config_test_* keys.
    void DisplayTestValues();
    // Every remote key, then those starting with config_test_s.
    void DisplayAllKeys();
    // A fetch with the tuning loader's log lines that loads no record.
    void FetchTestData();

  private:
    services::DependencyStatus m_dependencyStatus = services::DependencyStatus::UnavailableOther;
    bool m_collectionSetUp = false;
    bool m_initialised = false;
};

}  // namespace game
