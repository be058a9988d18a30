#pragma once

namespace services {
class PreferenceStore;
class RemoteConfig;
class AdMediation;
class AnalyticsClient;
class AttributionClient;
class CrashReporter;
class NotificationScheduler;
class LeaderboardService;
class Haptics;
class AppFacilities;
class Settings;
}  // namespace services

namespace game {

// The platform services the game talks to. The program (or a test) creates them and fills this
// in before the first scene loads; game components read it. A missing service is null, and the
// code that needs it logs once and carries on. Each world has its own set: Get() is the one of the
// world of this thread.
struct GameServices {
    services::PreferenceStore* prefs = nullptr;
    services::RemoteConfig* remoteConfig = nullptr;
    services::AdMediation* ads = nullptr;
    services::AnalyticsClient* analytics = nullptr;
    services::AttributionClient* attribution = nullptr;
    services::CrashReporter* crash = nullptr;
    services::NotificationScheduler* notifications = nullptr;
    services::LeaderboardService* leaderboard = nullptr;
    services::Haptics* haptics = nullptr;
    services::AppFacilities* app = nullptr;
    const services::Settings* settings = nullptr;

    static GameServices& Get();
    // The set of this thread's world back to all null.
    static void Reset();
};

}  // namespace game
