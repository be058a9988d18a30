#pragma once

#include <string>
#include <vector>

#include "services/notifications/notification_scheduler.h"

namespace services {

// Test double: keeps everything in memory, records each operation by name ("initialize",
// "create", "schedule", "set_reschedule", "cancel_all", "deliver") and can refuse to create
// notifications. Delivery follows the same rules as the real scheduler; the delivered handler
// runs at once (there is no queue in a test of this double).
class RecordingNotificationScheduler final : public NotificationScheduler {
  public:
    void SetCreateFails(bool fails) { m_createFails = fails; }
    const std::vector<std::string>& Calls() const { return m_calls; }
    const std::vector<NotificationChannel>& Channels() const { return m_channels; }
    const std::vector<PendingNotification>& Delivered() const { return m_deliveredList; }

    void Initialize(const std::vector<NotificationChannel>& channels) override;
    bool IsInitialized() const override { return m_initialized; }
    std::optional<Notification> CreateNotification() override;
    std::optional<PendingNotification> Schedule(const Notification& notification) override;
    bool SetReschedule(int id, bool reschedule) override;
    void CancelAll() override;
    std::span<const PendingNotification> Pending() const override { return m_pending; }
    void Update(std::chrono::system_clock::time_point now) override;
    void SetDeliveredHandler(std::function<void(const PendingNotification&)> handler) override {
        m_handler = std::move(handler);
    }

  private:
    bool m_createFails = false;
    bool m_initialized = false;
    int m_nextId = 1;
    std::vector<std::string> m_calls;
    std::vector<NotificationChannel> m_channels;
    std::vector<PendingNotification> m_pending;
    std::vector<PendingNotification> m_deliveredList;
    std::function<void(const PendingNotification&)> m_handler;
};

}  // namespace services
