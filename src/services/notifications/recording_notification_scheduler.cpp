/*
 * Drives notifications from memory, with time passed in by the caller, so due dates can be tested
 * without waiting. Schedule fills the pending list; Update moves due entries to the delivered list
 * and then calls the handler. Operations are logged by name before any check, so refused calls
 * show up too.
 */
#include "services/notifications/recording_notification_scheduler.h"

namespace services {

void RecordingNotificationScheduler::Initialize(const std::vector<NotificationChannel>& channels) {
    m_calls.emplace_back("initialize");
    m_channels = channels;
    m_initialized = true;
}

std::optional<Notification> RecordingNotificationScheduler::CreateNotification() {
    m_calls.emplace_back("create");
    if (m_createFails || !m_initialized) {
        return std::nullopt;
    }
    return Notification{};
}

std::optional<PendingNotification> RecordingNotificationScheduler::Schedule(
    const Notification& notification) {
    m_calls.emplace_back("schedule");
    if (!m_initialized) {
        return std::nullopt;
    }
    // Ids count up from 1 and CancelAll leaves the counter alone, so an id is not handed out
    // twice.
    PendingNotification entry{m_nextId++, notification, false};
    m_pending.push_back(entry);
    return entry;
}

bool RecordingNotificationScheduler::SetReschedule(int id, bool reschedule) {
    m_calls.emplace_back("set_reschedule");
    for (auto& entry : m_pending) {
        if (entry.id == id) {
            entry.reschedule = reschedule;
            return true;
        }
    }
    return false;
}

void RecordingNotificationScheduler::CancelAll() {
    m_calls.emplace_back("cancel_all");
    m_pending.clear();
}

void RecordingNotificationScheduler::Update(std::chrono::system_clock::time_point now) {
    // Marks where this call's deliveries begin, so earlier ones are not handed to the handler
    // again.
    const std::size_t first = m_deliveredList.size();
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->notification.deliveryTime > now) {
            ++it;
            continue;
        }
        m_calls.emplace_back("deliver");
        // Copied before the time is moved, so the record keeps the time that came due.
        m_deliveredList.push_back(*it);
        if (it->reschedule) {
            // Missed days collapse into one delivery: due day 1 at 09:00 and updated day 3 at
            // 10:00, the entry moves to day 4 at 09:00.
            while (it->notification.deliveryTime <= now) {
                it->notification.deliveryTime += std::chrono::hours(24);
            }
            ++it;
        } else {
            it = m_pending.erase(it);
        }
    }
    // After the walk: a handler may schedule the next notification.
    for (std::size_t i = first; m_handler && i < m_deliveredList.size(); ++i) {
        // A copy, because a handler that calls Update could grow the list and move its elements.
        const PendingNotification entry = m_deliveredList[i];
        m_handler(entry);
    }
}

}  // namespace services
