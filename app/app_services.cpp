/*
 * Creates the services of a run, picks windowed or headless variants, and lends them to the game
 * as raw pointers in a global table. The expected order is construct, Publish, AfterFrame once per
 * frame, then destroy. Ownership stays here throughout, so the destructor clears the table before
 * the members are released.
 */
#include "app_services.h"

#include <chrono>
#include <string>
#include <vector>

#include "analytics_services.h"
#include "game/world/game_services.h"
#include "platform/sdl/sdl_app_facilities.h"
#include "platform/sdl/sdl_haptics.h"
#include "services/ads/simulated_ad_mediation.h"
#include "services/app/headless_app_facilities.h"
#include "services/haptics/recording_haptics.h"
#include "services/leaderboard/local_leaderboard.h"
#include "services/notifications/local_notification_scheduler.h"
#include "services/prefs/sqlite_preference_store.h"
#include "services/remote_config/http_remote_config.h"
#include "services/settings/settings.h"
#include "tracked_remote_config.h"

namespace app {

namespace {

// Converts the setting from seconds to whole milliseconds; the cast drops any remaining fraction,
// so 2.5 becomes 2500 and 0.0004 becomes 0.
std::chrono::milliseconds RemoteTimeout(const services::Settings& settings) {
    const double seconds = settings.GetDouble(services::setting_keys::kRemoteConfigTimeoutSeconds);
    return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000.0));
}

// Keeps the order of kLeaderboardIds, one entry per key, so a position in the result matches the
// position of its key.
std::vector<std::string> LeaderboardIds(const services::Settings& settings) {
    std::vector<std::string> ids;
    for (std::string_view key : services::setting_keys::kLeaderboardIds) {
        ids.push_back(settings.GetString(key));
    }
    return ids;
}

}  // namespace

AppServices::AppServices(const services::Settings& settings, const std::filesystem::path& dataDir,
                         engine::MainThreadQueue& queue, bool windowed)
    : m_settings(settings) {
    namespace keys = services::setting_keys;
    m_prefs = std::make_unique<services::SqlitePreferenceStore>(dataDir);
    if (windowed) {
        m_haptics = engine::SdlHaptics::Open();
        m_app = std::make_unique<engine::SdlAppFacilities>(settings);
    } else {
        m_haptics = std::make_unique<services::RecordingHaptics>();
        m_app = std::make_unique<services::HeadlessAppFacilities>(settings);
    }
    // The variant does not depend on `windowed`: a headless run records its events in the data
    // folder too.
    m_analytics = std::make_unique<AnalyticsServices>(settings, dataDir);
    // The HTTP client is wrapped so that the run can ask how many requests are outstanding;
    // NetworkWait in the game session relies on that count.
    m_remoteConfig = std::make_unique<TrackedRemoteConfig>(std::make_unique<services::HttpRemoteConfig>(
        queue, settings.GetString(keys::kRemoteConfigUrl), RemoteTimeout(settings)));
    services::AdSimulationConfig ads = services::AdSimulationConfig::FromSettings(settings);
    // Headless there is no one to close an interstitial: it closes itself when it may.
    ads.autoCloseInterstitial = !windowed;
    m_ads = std::make_unique<services::SimulatedAdMediation>(ads, queue);
    m_notifications = std::make_unique<services::LocalNotificationScheduler>(dataDir, queue);
    m_leaderboard = std::make_unique<services::LocalLeaderboard>(dataDir, LeaderboardIds(settings), queue);
}

// The table holds raw pointers into this object. Resetting it in the body, before the members are
// destroyed, keeps the game from finding a pointer to a dead service.
AppServices::~AppServices() {
    game::GameServices::Reset();
}

// Lends pointers without giving up ownership; they stay good until the destructor resets the
// table. `settings` points at the caller's object, not at a copy.
void AppServices::Publish() {
    game::GameServices& s = game::GameServices::Get();
    s.prefs = m_prefs.get();
    s.remoteConfig = m_remoteConfig.get();
    s.ads = m_ads.get();
    s.analytics = m_analytics->analytics();
    s.attribution = m_analytics->attribution();
    s.crash = m_analytics->crash();
    s.notifications = m_notifications.get();
    s.leaderboard = m_leaderboard.get();
    s.haptics = m_haptics.get();
    s.app = m_app.get();
    s.settings = &m_settings;
}

// The two services run on different clocks: the ads advance by the length passed in, which is the
// fixed frame length in a headless run, while notifications compare against the system's wall
// clock.
void AppServices::AfterFrame(double realSeconds) {
    m_ads->Tick(realSeconds);
    m_notifications->Update(std::chrono::system_clock::now());
}

}  // namespace app
