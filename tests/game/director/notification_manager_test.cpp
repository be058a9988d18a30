// The daily reminder: the next configured hour after now in local time, one pending reminder with
// the settings' texts on the game's channel, replaced on every return, untouched before the game
// has initialised, and nothing when the scheduler cannot make one.
#include "game/director/notification_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "engine/scene/world.h"
#include "engine/support/log_capture.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/notifications/recording_notification_scheduler.h"
#include "services/prefs/memory_preference_store.h"

namespace game {
namespace {

using Clock = std::chrono::system_clock;

// A moment given in this machine's local time, so the cases hold in any time zone.
Clock::time_point Local(int year, int month, int day, int hour, int minute, int second = 0) {
    // std::tm counts years from 1900 and months from 0, so March 2030 is stored as 130 and 2.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving applies on that date. A fixed
    // 0 or 1 could shift the result by an hour in some zones.
    t.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&t));
}

TEST(NotificationNextEvent, IsTheNextConfiguredHourInLocalTime) {
    struct Case {
        const char* what;
        Clock::time_point now;
        int hour;
        Clock::time_point expected;
    };
    // The result is strictly later than now: 16:59 gives 17:00 the same day, but 17:00 exactly
    // gives the next day. The remaining rows roll over a midnight, a year end and a leap day,
    // since 2032 has a 29 February.
    const Case cases[] = {
        {"a minute before the hour: today", Local(2030, 3, 14, 16, 59), 17, Local(2030, 3, 14, 17, 0)},
        {"at the hour itself: tomorrow", Local(2030, 3, 14, 17, 0), 17, Local(2030, 3, 15, 17, 0)},
        {"after the hour: tomorrow", Local(2030, 3, 14, 18, 0), 17, Local(2030, 3, 15, 17, 0)},
        {"just before midnight", Local(2030, 3, 14, 23, 59, 59), 17, Local(2030, 3, 15, 17, 0)},
        {"just after midnight", Local(2030, 3, 15, 0, 0, 1), 17, Local(2030, 3, 15, 17, 0)},
        {"midnight as the hour, before it", Local(2030, 3, 14, 23, 30), 0, Local(2030, 3, 15, 0, 0)},
        {"midnight as the hour, at it", Local(2030, 3, 15, 0, 0), 0, Local(2030, 3, 16, 0, 0)},
        {"the last day of the year", Local(2030, 12, 31, 20, 0), 17, Local(2031, 1, 1, 17, 0)},
        {"the end of February", Local(2032, 2, 28, 18, 0), 17, Local(2032, 2, 29, 17, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NotificationManager::NextEventAfter(c.now, c.hour), c.expected) << c.what;
    }
}

class NotificationManagerTest : public ::testing::Test {
  protected:
    // The services are registered before any component is created, and the texts and hour are set
    // before a test can call InitNotifManager. Each test makes that call itself, so it can first
    // change the settings or the scheduler.
    NotificationManagerTest() {
        world.MakeCurrent();
        GameServices::Get().notifications = &scheduler;
        GameServices::Get().prefs = &store;
        game = world.CreateNode("GameplayManager")->AddComponent<GameplayManager>();
        game->gameSettings.sendNotificationAt = 17;
        game->gameSettings.notificationTitle = "Your trucks are waiting!";
        game->gameSettings.notificationBody = "Come back and collect your credit.";
        save = world.CreateNode("LocalDataManager")->AddComponent<LocalDataManager>();
        // Both clocks capture the fixture and read its current moment on each call, so assigning
        // that one field moves time for the save manager and the reminders together.
        save->SetClock([this] { return now; });
        reminders = world.CreateNode("NotificationManager")->AddComponent<NotificationManager>();
        reminders->SetClock([this] { return now; });
    }
    // The player leaves and comes back at `moment`.
    void ComeBackAt(Clock::time_point moment) {
        // Only the save manager receives the pause and the resume; the reminder is refreshed as a
        // consequence of its resume. The clock moves between the two calls, so the resume already
        // sees the new moment.
        save->OnApplicationPause(true);
        now = moment;
        save->OnApplicationPause(false);
    }

    // Nine in the morning lies before the configured hour of 17, so a reminder made without moving
    // the clock falls on the same day.
    Clock::time_point now = Local(2030, 3, 14, 9, 0);
    engine::World world{5};
    services::RecordingNotificationScheduler scheduler;
    services::MemoryPreferenceStore store;
    GameplayManager* game = nullptr;
    LocalDataManager* save = nullptr;
    NotificationManager* reminders = nullptr;
    testsupport::LogCapture log;
};

TEST_F(NotificationManagerTest, InitialisingSetsUpTheChannelAndOneReminder) {
    reminders->InitNotifManager();

    // The size is asserted, not just expected, because the lines below index the first element.
    ASSERT_EQ(scheduler.Channels().size(), 1u);
    EXPECT_EQ(scheduler.Channels()[0].id, "game_channel");
    EXPECT_EQ(scheduler.Channels()[0].name, "Game Alerts");
    EXPECT_EQ(scheduler.Channels()[0].description, "Game notifications");
    ASSERT_EQ(scheduler.Pending().size(), 1u);
    const services::PendingNotification& pending = scheduler.Pending()[0];
    EXPECT_EQ(pending.notification.title, "Your trucks are waiting!");
    EXPECT_EQ(pending.notification.body, "Come back and collect your credit.");
    EXPECT_EQ(pending.notification.group, "game_channel");
    EXPECT_EQ(pending.notification.smallIcon, "smallicon");
    EXPECT_EQ(pending.notification.largeIcon, "largeicon");
    EXPECT_FALSE(pending.notification.badgeNumber.has_value());
    // It is a single reminder, not a repeating one, which is why each return has to set the next.
    EXPECT_FALSE(pending.reschedule);
    EXPECT_EQ(pending.notification.deliveryTime, Local(2030, 3, 14, 17, 0));
    EXPECT_TRUE(log.Contains("Scheduling Notif at : "));
}

TEST_F(NotificationManagerTest, EveryReturnReplacesTheReminderAndNoneEverPilesUp) {
    // Returns reschedule only once the game manager has finished initialising, so the flag is
    // raised by hand here.
    game->isInitCompleted = true;
    reminders->InitNotifManager();

    // Three days, visited at different hours: each return points the one reminder at the next
    // 17:00 after it.
    const struct {
        Clock::time_point back;
        Clock::time_point reminder;
    } visits[] = {
        {Local(2030, 3, 14, 18, 0), Local(2030, 3, 15, 17, 0)},
        {Local(2030, 3, 15, 7, 30), Local(2030, 3, 15, 17, 0)},
        {Local(2030, 3, 16, 23, 59), Local(2030, 3, 17, 17, 0)},
    };
    // The second visit, at 7:30 on the 15th, keeps 17:00 that same day, while the third, at 23:59
    // on the 16th, moves on to the 17th. A pending count of one after each visit shows that the
    // earlier reminder was replaced.
    for (const auto& visit : visits) {
        ComeBackAt(visit.back);
        ASSERT_EQ(scheduler.Pending().size(), 1u);
        EXPECT_EQ(scheduler.Pending()[0].notification.deliveryTime, visit.reminder);
    }
}

TEST_F(NotificationManagerTest, AReturnBeforeTheGameHasInitialisedChangesNothing) {
    ComeBackAt(Local(2030, 3, 14, 18, 0));
    EXPECT_TRUE(scheduler.Pending().empty());
    // The call record is checked as well as the pending list, so even a cancel that leaves nothing
    // behind would be noticed.
    EXPECT_TRUE(scheduler.Calls().empty());

    // Initialised, but the game manager has not finished: still nothing on a return.
    reminders->InitNotifManager();
    // InitNotifManager has already made its own scheduler calls, so the count is taken after it.
    // Comparing counts would also catch a reminder that was cancelled and made again unchanged.
    const auto calls = scheduler.Calls().size();
    ComeBackAt(Local(2030, 3, 14, 19, 0));
    EXPECT_EQ(scheduler.Calls().size(), calls);
}

TEST_F(NotificationManagerTest, NoReminderWhenTheSchedulerCannotMakeOne) {
    // The failure is switched on before initialising, because that is when the first reminder is
    // requested.
    scheduler.SetCreateFails(true);
    reminders->InitNotifManager();
    EXPECT_TRUE(scheduler.Pending().empty());
}

TEST_F(NotificationManagerTest, AnHourOutsideTheDayFallsBackToTheDefault) {
    // Hours run from 0 to 23, so 31 is rejected. From 9:00 the reminder still lands on 17:00 the
    // same day, which makes 17 the fallback hour, and the log reports the bad value.
    game->gameSettings.sendNotificationAt = 31;
    reminders->InitNotifManager();
    ASSERT_EQ(scheduler.Pending().size(), 1u);
    EXPECT_EQ(scheduler.Pending()[0].notification.deliveryTime, Local(2030, 3, 14, 17, 0));
    EXPECT_TRUE(log.Contains("not an hour of the day"));
}

}  // namespace
}  // namespace game
