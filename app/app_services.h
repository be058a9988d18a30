#pragma once

// The platform services of one run of the game, created in dependency order and published to the
// game (game::GameServices) before the first scene loads.
#include <filesystem>
#include <memory>

#include "engine/core/main_thread_queue.h"

namespace services {
class Settings;
class SqlitePreferenceStore;
class Haptics;
class AppFacilities;
class SimulatedAdMediation;
class LocalNotificationScheduler;
class LocalLeaderboard;
}  // namespace services

namespace app {

class AnalyticsServices;
class TrackedRemoteConfig;

class AppServices {
  public:
    // `settings` and `queue` must outlive this object; the world that owns the queue must be
    // destroyed after it. A windowed run gets the desktop's vibration (where a device exists),
    // browser and quit; a headless one records pulses and addresses instead.
    AppServices(const services::Settings& settings, const std::filesystem::path& dataDir,
                engine::MainThreadQueue& queue, bool windowed);
    // Takes the services back from the game first.
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // Fills game::GameServices with these services.
    void Publish();

    // Called after every frame with its real length: the simulated ad network's clock and the
    // notification deliveries.
    void AfterFrame(double realSeconds);

    TrackedRemoteConfig& remoteConfig() { return *m_remoteConfig; }
    services::SqlitePreferenceStore& prefs() { return *m_prefs; }

  private:
    const services::Settings& m_settings;
    std::unique_ptr<services::SqlitePreferenceStore> m_prefs;
    std::unique_ptr<services::Haptics> m_haptics;
    std::unique_ptr<services::AppFacilities> m_app;
    std::unique_ptr<AnalyticsServices> m_analytics;
    std::unique_ptr<TrackedRemoteConfig> m_remoteConfig;
    std::unique_ptr<services::SimulatedAdMediation> m_ads;
    std::unique_ptr<services::LocalNotificationScheduler> m_notifications;
    std::unique_ptr<services::LocalLeaderboard> m_leaderboard;
};

}  // namespace app
