#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/main_thread_queue.h"
#include "services/notifications/notification_scheduler.h"

namespace services {

// The stand-in for the device's notification service: channels and the pending list live in
// notifications.json in the data folder (owner-only, replaced atomically), so a reminder survives
// a restart. A notification "is delivered" when Update() sees its time pass while the game runs,
// or at the first Update() after a start when its time passed while the game was closed.
class LocalNotificationScheduler final : public NotificationScheduler {
  public:
    static constexpr const char* kFileName = "notifications.json";

    LocalNotificationScheduler(const std::filesystem::path& dataDir, engine::MainThreadQueue& queue);

    void Initialize(const std::vector<NotificationChannel>& channels) override;
    bool IsInitialized() const override { return m_initialized; }
    std::optional<Notification> CreateNotification() override;
    std::optional<PendingNotification> Schedule(const Notification& notification) override;
    bool SetReschedule(int id, bool reschedule) override;
    void CancelAll() override;
    std::span<const PendingNotification> Pending() const override { return m_pending; }
    void Update(std::chrono::system_clock::time_point now) override;
    void SetDeliveredHandler(std::function<void(const PendingNotification&)> handler) override;

    const std::vector<NotificationChannel>& Channels() const { return m_channels; }

  private:
    void LoadFile();
    void Save() const;

    std::filesystem::path m_dir;
    std::filesystem::path m_path;
    engine::MainThreadQueue& m_queue;
    bool m_initialized = false;
    std::vector<NotificationChannel> m_channels;
    std::vector<PendingNotification> m_pending;
    int m_nextId = 1;
    std::shared_ptr<std::function<void(const PendingNotification&)>> m_delivered;
};

}  // namespace services
