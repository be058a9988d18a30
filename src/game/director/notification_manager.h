#pragma once

// Keeps exactly one daily reminder pending: at the configured hour of the day, after the player's
// last visit. Set up once the game has initialised, replaced every time the player comes back.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "engine/scene/world.h"

namespace services {
class NotificationScheduler;
}

namespace game {

class NotificationManager : public engine::Component, public engine::Singleton<NotificationManager> {
  public:
    static constexpr const char* ChannelId = "game_channel";
    using Clock = std::chrono::system_clock;

    // The device's scheduler; by default the one the program gave the game.
    services::NotificationScheduler* manager = nullptr;
    std::string eventSmallIconName = "smallicon";
    std::string eventLargeIconName = "largeicon";

    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

    // Called by the game manager at the end of its initialisation.
    void InitNotifManager();
    // Cancels what the game scheduled and schedules the reminder again.
    void CancelAndReschedule();
    void ScheduleCurrentNotifications();
    // The next occurrence of the configured hour, in local time, after now.
    Clock::time_point GetNextEvent();
    // The same for a given moment and hour (local time of this machine).
    static Clock::time_point NextEventAfter(Clock::time_point now, int hour);

    void SendNotification(const std::string& title, const std::string& body, Clock::time_point deliveryTime,
                          std::optional<int> badgeNumber, bool reschedule, const std::string& channelId,
                          const std::string& smallIcon, const std::string& largeIcon);

    bool initialised() const { return m_initialised; }
    // Where "now" comes from (tests set a clock; default the system's).
    void SetClock(std::function<Clock::time_point()> clock) { m_clock = std::move(clock); }

  private:
    services::NotificationScheduler* Scheduler();

    bool m_initialised = false;
    std::function<Clock::time_point()> m_clock;
};

}  // namespace game
