/*
 * Drives a scheduler that keeps its pending notifications in a file, using fixed UTC moments
 * instead of the real clock. A test opens the scheduler on a temporary directory with a
 * main-thread queue, calls Initialize with a channel before it schedules, and moves time forward
 * by handing a chosen moment to Update. The delivered handler runs only when the queue is drained,
 * so the tests check state on both sides of Drain. What was saved is checked by opening another
 * scheduler on the same directory. The last test puts the recording double through similar calls
 * and compares its call log.
 */
#include "services/notifications/local_notification_scheduler.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "services/app/utc_time.h"
#include "services/notifications/recording_notification_scheduler.h"
#include "services/support/service_test_support.h"

namespace services {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

const NotificationChannel kChannel{"game_channel", "Game Alerts", "Game notifications",
                                   NotificationImportance::Default};

// Pass only well-formed literals: the parse result is dereferenced without asking whether parsing
// worked.
std::chrono::system_clock::time_point At(const char* iso) {
    return *ParseUtcIso8601(iso);
}

// The group must equal the id of kChannel, or Schedule refuses the notification. The title is also
// searched for in the log by the delivery test, so change both together.
Notification Reminder(std::chrono::system_clock::time_point when) {
    Notification n;
    n.title = "Your factory misses you";
    n.body = "Come back and collect";
    n.group = "game_channel";
    n.deliveryTime = when;
    n.smallIcon = "smallicon";
    n.largeIcon = "largeicon";
    return n;
}

// Gives the hour in the machine's own time zone, not in UTC, because a repeat is expected to keep
// its local hour even across a day that a clock change makes 23 or 25 hours long.
int LocalHour(std::chrono::system_clock::time_point t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&tt, &local);
    return local.tm_hour;
}

TEST(LocalNotificationSchedulerTest, PendingListSurvivesAReopen) {
    TempDir dir;
    engine::MainThreadQueue queue;
    const auto when = At("2030-01-02T17:00:00Z");
    int firstId = 0;
    {
        // The inner scope destroys this scheduler before the file is examined and reopened, so
        // what the second one finds can only have come from disk.
        LocalNotificationScheduler scheduler(dir.Path(), queue);
        scheduler.Initialize({kChannel});
        auto notification = scheduler.CreateNotification();
        ASSERT_TRUE(notification);
        *notification = Reminder(when);
        // Set after the assignment above, which replaces the whole object and would wipe an
        // earlier badge number.
        notification->badgeNumber = 3;
        const auto entry = scheduler.Schedule(*notification);
        ASSERT_TRUE(entry);
        EXPECT_FALSE(entry->reschedule);
        firstId = entry->id;
        EXPECT_TRUE(scheduler.SetReschedule(entry->id, true));
        EXPECT_FALSE(scheduler.SetReschedule(entry->id + 100, true));
    }
    const auto file = dir.Path() / LocalNotificationScheduler::kFileName;
    // Octal 0600: the owner may read and write, group and others get nothing.
    EXPECT_EQ(test::PermissionBits(file), 0600u);

    LocalNotificationScheduler reopened(dir.Path(), queue);
    ASSERT_EQ(reopened.Pending().size(), 1u);
    const auto& entry = reopened.Pending()[0];
    EXPECT_EQ(entry.id, firstId);
    EXPECT_TRUE(entry.reschedule);
    EXPECT_EQ(entry.notification.title, "Your factory misses you");
    EXPECT_EQ(entry.notification.body, "Come back and collect");
    EXPECT_EQ(entry.notification.group, "game_channel");
    EXPECT_EQ(entry.notification.deliveryTime, when);
    EXPECT_EQ(entry.notification.smallIcon, "smallicon");
    EXPECT_EQ(entry.notification.largeIcon, "largeicon");
    EXPECT_EQ(entry.notification.badgeNumber, 3);
    // Channels come back from the file as well, before Initialize is called on the reopened
    // scheduler.
    ASSERT_EQ(reopened.Channels().size(), 1u);
    EXPECT_EQ(reopened.Channels()[0].name, "Game Alerts");

    // A new run initialises again; ids keep counting so an old entry is never confused with a new one.
    reopened.Initialize({kChannel});
    const auto second = reopened.Schedule(Reminder(when));
    ASSERT_TRUE(second);
    EXPECT_GT(second->id, firstId);
}

TEST(LocalNotificationSchedulerTest, NothingIsMadeBeforeInitialisationOrForAnUnknownChannel) {
    TempDir dir;
    engine::MainThreadQueue queue;
    LocalNotificationScheduler scheduler(dir.Path(), queue);
    EXPECT_FALSE(scheduler.CreateNotification());
    EXPECT_FALSE(scheduler.Schedule(Reminder(At("2030-01-02T17:00:00Z"))));
    scheduler.Initialize({kChannel});
    auto other = Reminder(At("2030-01-02T17:00:00Z"));
    other.group = "other_channel";
    // The scheduler is initialised by now, so the unknown group alone causes this refusal; the one
    // above came from the missing Initialize.
    EXPECT_FALSE(scheduler.Schedule(other));
    EXPECT_TRUE(scheduler.Pending().empty());
}

TEST(LocalNotificationSchedulerTest, DueNotificationIsDeliveredOnceAndRemoved) {
    TempDir dir;
    engine::MainThreadQueue queue;
    test::LogCapture log;
    std::vector<int> delivered;
    {
        LocalNotificationScheduler scheduler(dir.Path(), queue);
        scheduler.SetDeliveredHandler([&](const PendingNotification& p) { delivered.push_back(p.id); });
        scheduler.Initialize({kChannel});
        const auto entry = scheduler.Schedule(Reminder(At("2030-01-02T17:00:00Z")));
        ASSERT_TRUE(entry);
        // One second early: nothing may be queued and the entry has to stay pending.
        scheduler.Update(At("2030-01-02T16:59:59Z"));
        queue.Drain();
        EXPECT_TRUE(delivered.empty());
        EXPECT_EQ(scheduler.Pending().size(), 1u);

        // A delivery time equal to the given moment already counts as due.
        scheduler.Update(At("2030-01-02T17:00:00Z"));
        EXPECT_TRUE(delivered.empty()) << "the game hears of it through the queue";
        queue.Drain();
        EXPECT_EQ(delivered, std::vector<int>{entry->id});
        EXPECT_TRUE(scheduler.Pending().empty());
        // A day later the entry is gone from the list, so a further Update must not queue it a
        // second time.
        scheduler.Update(At("2030-01-03T17:00:00Z"));
        queue.Drain();
        EXPECT_EQ(delivered.size(), 1u);
    }
    const std::string text = log.Text();
    const auto first = text.find("delivered");
    ASSERT_NE(first, std::string::npos);
    // The search resumes just past the first match, so finding nothing more proves that the word
    // was logged exactly once.
    EXPECT_EQ(text.find("delivered", first + 1), std::string::npos) << "one line per delivery";
    EXPECT_NE(text.find("Your factory misses you"), std::string::npos);
    EXPECT_TRUE(LocalNotificationScheduler(dir.Path(), queue).Pending().empty()) << "the removal is saved";
}

TEST(LocalNotificationSchedulerTest, RescheduledNotificationMovesToTheSameHourOfALaterDay) {
    TempDir dir;
    engine::MainThreadQueue queue;
    LocalNotificationScheduler scheduler(dir.Path(), queue);
    scheduler.Initialize({kChannel});
    const auto when = At("2030-03-20T17:00:00Z");
    const auto entry = scheduler.Schedule(Reminder(when));
    ASSERT_TRUE(entry);
    scheduler.SetReschedule(entry->id, true);

    // The game was away for three days and a bit: delivered once, set for the next day to come.
    const auto now = when + 3 * 24h + 1h;
    // Here now is 23 March 18:00 UTC, so the next delivery must fall after that and no later than
    // 24 March 18:00. With no clock change in between, that is 24 March 17:00, not one of the
    // missed days.
    scheduler.Update(now);
    ASSERT_EQ(scheduler.Pending().size(), 1u);
    const auto next = scheduler.Pending()[0].notification.deliveryTime;
    EXPECT_GT(next, now);
    EXPECT_LE(next, now + 24h);
    EXPECT_EQ(LocalHour(next), LocalHour(when));
    // Read from disk while the first scheduler is still alive, so the new time must have been
    // saved by Update and not by a destructor.
    EXPECT_EQ(LocalNotificationScheduler(dir.Path(), queue).Pending()[0].notification.deliveryTime, next);
}

TEST(LocalNotificationSchedulerTest, CancelAllEmptiesTheSavedList) {
    TempDir dir;
    engine::MainThreadQueue queue;
    {
        LocalNotificationScheduler scheduler(dir.Path(), queue);
        scheduler.Initialize({kChannel});
        scheduler.Schedule(Reminder(At("2030-01-02T17:00:00Z")));
        scheduler.Schedule(Reminder(At("2030-01-03T17:00:00Z")));
        scheduler.CancelAll();
        EXPECT_TRUE(scheduler.Pending().empty());
    }
    EXPECT_TRUE(LocalNotificationScheduler(dir.Path(), queue).Pending().empty());
}

TEST(LocalNotificationSchedulerTest, DamagedFileStartsEmpty) {
    TempDir dir;
    engine::MainThreadQueue queue;
    const auto file = dir.Path() / LocalNotificationScheduler::kFileName;
    std::ofstream(file) << "{ broken";
    EXPECT_TRUE(LocalNotificationScheduler(dir.Path(), queue).Pending().empty());
    // Entry 4 is dropped for its unreadable time, while entry 5 is kept although it has only an id
    // and a time: one bad entry doesn't cost the rest of the list.
    std::ofstream(file, std::ios::trunc)
        << R"({"pending":[{"id":4,"delivery_time":"not a time"},{"id":5,"delivery_time":"2030-01-02T17:00:00Z"}]})";
    LocalNotificationScheduler scheduler(dir.Path(), queue);
    ASSERT_EQ(scheduler.Pending().size(), 1u);
    EXPECT_EQ(scheduler.Pending()[0].id, 5);
}

TEST(RecordingNotificationSchedulerTest, RecordsCallsAndCanRefuseToCreate) {
    RecordingNotificationScheduler scheduler;
    scheduler.Initialize({kChannel});
    scheduler.SetCreateFails(true);
    EXPECT_FALSE(scheduler.CreateNotification());
    scheduler.SetCreateFails(false);
    ASSERT_TRUE(scheduler.CreateNotification());
    const auto entry = scheduler.Schedule(Reminder(At("2030-01-02T17:00:00Z")));
    ASSERT_TRUE(entry);
    scheduler.SetReschedule(entry->id, false);
    scheduler.Update(At("2030-01-02T17:00:00Z"));
    scheduler.CancelAll();
    // The refused creation is logged like the one that succeeds, hence two "create" entries.
    // Update shows up as "deliver", and SetCreateFails leaves no trace.
    EXPECT_EQ(scheduler.Calls(), (std::vector<std::string>{"initialize", "create", "create", "schedule",
                                                           "set_reschedule", "deliver", "cancel_all"}));
    ASSERT_EQ(scheduler.Delivered().size(), 1u);
    EXPECT_EQ(scheduler.Delivered()[0].notification.title, "Your factory misses you");
}

}  // namespace
}  // namespace services
