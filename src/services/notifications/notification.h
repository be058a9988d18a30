#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace services {

enum class NotificationImportance { Low, Default, High };

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    NotificationImportance importance = NotificationImportance::Default;
};

// A local notification being built: the scheduler hands out an empty one, the game fills it in.
struct Notification {
    std::string title;
    std::string body;
    std::string group;  // the channel it is shown on
    std::chrono::system_clock::time_point deliveryTime{};
    std::string smallIcon;
    std::string largeIcon;
    std::optional<int> badgeNumber;
};

// A scheduled notification waiting for its time. With `reschedule` set, delivery moves it to the
// same time on the next day instead of removing it.
struct PendingNotification {
    int id = 0;
    Notification notification;
    bool reschedule = false;
};

}  // namespace services
