/*
 * Schedules the game's reminder for the next occurrence of an hour of the day. InitNotifManager
 * registers the channel and opens the gate for CancelAndReschedule, which clears what is pending
 * before it schedules again, so repeated calls do not pile up reminders. Text and hour are read
 * from the gameplay manager's settings at scheduling time, so a settings change takes effect at
 * the next reschedule.
 */
#include "game/director/notification_manager.h"

#include <ctime>
#include <vector>

#include "engine/core/log.h"
#include "game/director/gameplay_manager.h"
#include "game/world/game_services.h"
#include "services/notifications/notification_scheduler.h"

namespace game {

namespace {

constexpr int kDefaultHour = 17;

// Uses localtime_r, which fills the caller's own buffer instead of one shared by the process.
std::tm LocalTime(NotificationManager::Clock::time_point moment) {
    const std::time_t t = NotificationManager::Clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

}  // namespace

void NotificationManager::Awake() {
    RegisterInstance(this);
}

void NotificationManager::OnDestroy() {
    UnregisterInstance(this);
}

void NotificationManager::Reflect(engine::FieldVisitor& v) {
    v.Field("eventSmallIconName", eventSmallIconName);
    v.Field("eventLargeIconName", eventLargeIconName);
}

// A scheduler already set in manager wins; otherwise the game's service is looked up, and looked
// up again on later calls while it is still null.
services::NotificationScheduler* NotificationManager::Scheduler() {
    if (manager == nullptr) {
        manager = GameServices::Get().notifications;
    }
    return manager;
}

void NotificationManager::InitNotifManager() {
    services::NotificationScheduler* scheduler = Scheduler();
    if (scheduler == nullptr) {
        engine::log::Warn("NotificationManager: no notification service; no reminder is scheduled");
        return;
    }
    services::NotificationChannel channel;
    channel.id = ChannelId;
    channel.name = "Game Alerts";
    channel.description = "Game notifications";
    scheduler->Initialize({channel});
    // Must be set before the call below, which returns at once while the flag is false.
    m_initialised = true;
    CancelAndReschedule();
}

void NotificationManager::CancelAndReschedule() {
    services::NotificationScheduler* scheduler = Scheduler();
    if (!m_initialised || scheduler == nullptr) {
        return;
    }
    scheduler->CancelAll();
    ScheduleCurrentNotifications();
}

// Without a gameplay manager the reminder is still scheduled, with an empty title and body.
void NotificationManager::ScheduleCurrentNotifications() {
    std::string title;
    std::string body;
    if (const GameplayManager* game = GameplayManager::instance()) {
        title = game->gameSettings.notificationTitle;
        body = game->gameSettings.notificationBody;
    }
    SendNotification(title, body, GetNextEvent(), std::nullopt, false, ChannelId, eventSmallIconName,
                     eventLargeIconName);
}

// The result is strictly later than now: with hour 17, a call at 16:59 gives today 17:00, and a
// call at 17:00 or 17:30 gives tomorrow 17:00. On 31 January the day becomes 32, which mktime
// turns into 1 February.
NotificationManager::Clock::time_point NotificationManager::NextEventAfter(Clock::time_point now, int hour) {
    std::tm day = LocalTime(now);
    if (day.tm_hour >= hour) {
        ++day.tm_mday;  // mktime carries into the next month and year
    }
    day.tm_hour = hour;
    day.tm_min = 0;
    day.tm_sec = 0;
    day.tm_isdst = -1;  // whatever daylight saving says on that day
    return Clock::from_time_t(std::mktime(&day));
}

NotificationManager::Clock::time_point NotificationManager::GetNextEvent() {
    int hour = kDefaultHour;
    if (const GameplayManager* game = GameplayManager::instance()) {
        hour = game->gameSettings.sendNotificationAt;
    }
    // An hour outside 0 to 23 would be normalised by mktime into another day, so it is replaced
    // before the calculation.
    if (hour < 0 || hour > 23) {
        engine::log::Warn("NotificationManager: reminder hour {} is not an hour of the day; {} is used", hour,
                          kDefaultHour);
        hour = kDefaultHour;
    }
    const Clock::time_point next = NextEventAfter(m_clock ? m_clock() : Clock::now(), hour);
    const std::tm local = LocalTime(next);
    char text[32];
    std::strftime(text, sizeof text, "%x  %H:%M", &local);
    engine::log::Info("Scheduling Notif at : {}", text);
    return next;
}

void NotificationManager::SendNotification(const std::string& title, const std::string& body,
                                           Clock::time_point deliveryTime, std::optional<int> badgeNumber,
                                           bool reschedule, const std::string& channelId,
                                           const std::string& smallIcon, const std::string& largeIcon) {
    services::NotificationScheduler* scheduler = Scheduler();
    if (scheduler == nullptr) {
        return;
    }
    std::optional<services::Notification> notification = scheduler->CreateNotification();
    if (!notification) {
        return;
    }
    notification->title = title;
    notification->body = body;
    notification->group = channelId.empty() ? std::string(ChannelId) : channelId;
    notification->deliveryTime = deliveryTime;
    notification->smallIcon = smallIcon;
    notification->largeIcon = largeIcon;
    // Without a badge number the notification keeps whatever CreateNotification put there.
    if (badgeNumber) {
        notification->badgeNumber = badgeNumber;
    }
    // The reschedule flag is attached by the id that Schedule returns, so it can only be set once
    // scheduling has succeeded.
    if (const auto pending = scheduler->Schedule(*notification)) {
        scheduler->SetReschedule(pending->id, reschedule);
    }
}

}  // namespace game
