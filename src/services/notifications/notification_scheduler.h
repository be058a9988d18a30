#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "services/notifications/notification.h"

namespace services {

// The device's local-notification service. Main thread only.
class NotificationScheduler {
  public:
    virtual ~NotificationScheduler() = default;

    virtual void Initialize(const std::vector<NotificationChannel>& channels) = 0;
    virtual bool IsInitialized() const = 0;

    // A new, empty notification, or none when the scheduler cannot make one (not initialised).
    virtual std::optional<Notification> CreateNotification() = 0;

    // Schedules the notification and returns its pending entry, or none when it is refused
    // (not initialised, or its group names no channel).
    virtual std::optional<PendingNotification> Schedule(const Notification& notification) = 0;
    // Sets the reschedule flag of a pending entry; false when no entry has that id.
    virtual bool SetReschedule(int id, bool reschedule) = 0;

    virtual void CancelAll() = 0;
    virtual std::span<const PendingNotification> Pending() const = 0;

    // Delivers what has come due by `now`: one log line each, then removed or moved to the next
    // day per its flag. Called every frame; nothing due costs nothing.
    virtual void Update(std::chrono::system_clock::time_point now) = 0;

    // Runs on the main thread (through the queue) for every delivered notification.
    virtual void SetDeliveredHandler(std::function<void(const PendingNotification&)> handler) = 0;
};

}  // namespace services
