// The real main scene, headless: the player leaves a game in play (the window minimised, the phone
// locked) and comes back later, through the one call the window makes on minimise and restore.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>

#include "engine/support/log_capture.h"
#include "game/director/application_pause.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/notification_manager.h"
#include "game/rules/date_stamp.h"
#include "game/screens/screen_base.h"
#include "game/support/main_scene_run.h"
#include "game/world/game_services.h"
#include "services/analytics/attribution_client.h"
#include "services/analytics/memory_event_sink.h"
#include "services/notifications/recording_notification_scheduler.h"

namespace {

using Clock = std::chrono::system_clock;
using namespace std::chrono_literals;

std::string Stored(const services::MemoryPreferenceStore& store, std::string_view key) {
    const auto& saved = store.FlushedSnapshot();
    const auto it = saved.find(std::string(key));
    if (it == saved.end()) {
        return "<none>";
    }
    const auto* text = std::get_if<std::string>(&it->second);
    return text != nullptr ? *text : "<not text>";
}

// Leaving stores the credit and the moment; coming back 90 minutes later measures the time away,
// points the one reminder at the next hour after the return and reconnects analytics, and pays
// nothing: time away pays only at the next start.
TEST(ComingBack, LeavingAGameInPlayAndComingBackLater) {
    testsupport::LogCapture log;
    gametest::MainSceneRun run;
    services::RecordingNotificationScheduler reminders;
    services::MemoryEventSink sink;
    services::AttributionClient attribution(sink, "");  // no key: every return tries to connect
    game::GameServices::Get().notifications = &reminders;
    game::GameServices::Get().attribution = &attribution;
    ASSERT_TRUE(run.Start());
    Clock::time_point now = Clock::time_point(std::chrono::sys_days(std::chrono::year(2030) / 3 / 14)) + 9h;
    game::LocalDataManager* save = game::LocalDataManager::instance();
    game::NotificationManager* notifications = game::NotificationManager::instance();
    ASSERT_NE(save, nullptr);
    ASSERT_NE(notifications, nullptr);
    save->SetClock([&now] { return now; });
    notifications->SetClock([&now] { return now; });
    ASSERT_TRUE(
        run.RunUntil([&run] { return run.manager() != nullptr && run.manager()->isInitCompleted; }, 10.0));
    run.runner.RunFor(60.0);
    game::GameplayManager* manager = run.manager();
    ASSERT_EQ(reminders.Pending().size(), 1u);
    const int hour = manager->gameSettings.sendNotificationAt;
    const std::string unkeyed = "attribution API key is not set";
    const int triesBefore = log.Count(unkeyed);

    game::OnApplicationPause(true);
    const game::BigInteger credit = manager->playerCredit;
    ASSERT_GT(credit, game::BigInteger());
    EXPECT_EQ(Stored(run.store, game::LocalDataManager::kPauseTimeKey), game::DateStamp::Format(now));
    EXPECT_EQ(Stored(run.store, game::LocalDataManager::kPlayerCreditKey), credit.ToString());

    now += 90min;
    game::OnApplicationPause(false);
    EXPECT_EQ(manager->offlineMinutes, 90);
    EXPECT_EQ(manager->playerCredit, credit);
    ASSERT_EQ(reminders.Pending().size(), 1u);
    EXPECT_EQ(reminders.Pending()[0].notification.deliveryTime,
              game::NotificationManager::NextEventAfter(now, hour));
    EXPECT_EQ(log.Count(unkeyed), triesBefore + 1);

    // Play goes on: no welcome-back screen, the line keeps earning.
    run.runner.RunFor(5.0);
    EXPECT_FALSE(game::ScreenBase::IsPopupPresent());
    EXPECT_FALSE(log.Contains("Welcome back"));
    EXPECT_GT(manager->playerCredit, credit);
}

}  // namespace
