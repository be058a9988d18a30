/*
 * Keeps pending notifications in memory, mirrors them to a JSON file and hands over the due ones
 * when Update is called. The constructor reads the file once; from then on memory is the master
 * copy, and Save rewrites the whole file after a change. Initialize has to run before
 * CreateNotification and Schedule, which give no value until then. Deliveries travel through the
 * main-thread queue to the handler.
 */
#include "services/notifications/local_notification_scheduler.h"

#include <algorithm>
#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "services/app/data_dir.h"
#include "services/app/private_file.h"
#include "services/app/utc_time.h"

namespace services {

namespace chr = std::chrono;
using json = nlohmann::json;

namespace {

// These names are the file format: ImportanceFrom has to recognise them, or a channel comes back
// as Default.
const char* ImportanceName(NotificationImportance importance) {
    switch (importance) {
        case NotificationImportance::Low:
            return "low";
        case NotificationImportance::Default:
            return "default";
        case NotificationImportance::High:
            return "high";
    }
    return "default";
}

// Other text, including the empty string LoadFile passes for a missing key, counts as Default.
NotificationImportance ImportanceFrom(const std::string& name) {
    if (name == "low") {
        return NotificationImportance::Low;
    }
    if (name == "high") {
        return NotificationImportance::High;
    }
    return NotificationImportance::Default;
}

// The same local clock time on the next calendar day (so a daylight-saving change keeps 17:00 at
// 17:00), at second precision.
chr::system_clock::time_point NextLocalDay(chr::system_clock::time_point time) {
    const std::time_t t = chr::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&t, &local);
    // mktime normalises the date, so 32 January becomes 1 February.
    local.tm_mday += 1;
    // -1 makes mktime work out daylight saving for the new day; keeping today's flag could move
    // the hour across a change.
    local.tm_isdst = -1;
    const std::time_t next = std::mktime(&local);
    // The result must be later than the input, because Update repeats this call until the time has
    // passed now.
    if (next == static_cast<std::time_t>(-1) || next <= t) {
        return time + chr::hours(24);
    }
    return chr::system_clock::from_time_t(next);
}

// Titles come from remote settings: keep the log to one line whatever they hold.
std::string OneLine(const std::string& text) {
    std::string line = text.substr(0, 120);
    for (char& c : line) {
        // The cast keeps bytes from 0x80 up from looking negative where char is signed, so UTF-8
        // letters are not blanked.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = ' ';
        }
    }
    return line;
}

json ToJson(const PendingNotification& entry) {
    const Notification& n = entry.notification;
    json j;
    j["id"] = entry.id;
    j["title"] = n.title;
    j["body"] = n.body;
    j["group"] = n.group;
    j["delivery_time"] = FormatUtcIso8601(n.deliveryTime);
    j["small_icon"] = n.smallIcon;
    j["large_icon"] = n.largeIcon;
    // null stands for no badge; FromJson accepts only an integer and so reads it back as none.
    j["badge"] = n.badgeNumber ? json(*n.badgeNumber) : json(nullptr);
    j["reschedule"] = entry.reschedule;
    return j;
}

std::optional<PendingNotification> FromJson(const json& j) {
    // The id and delivery time are required, and an entry without them is dropped. The other
    // fields fall back to defaults.
    if (!j.is_object() || !j.contains("id") || !j["id"].is_number_integer() || !j.contains("delivery_time") ||
        !j["delivery_time"].is_string()) {
        return std::nullopt;
    }
    const auto time = ParseUtcIso8601(j["delivery_time"].get<std::string>());
    if (!time) {
        return std::nullopt;
    }
    // Missing or wrongly typed text becomes an empty string instead of costing the whole entry.
    const auto text = [&](const char* key) {
        return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
    };
    PendingNotification entry;
    entry.id = j["id"].get<int>();
    entry.notification.title = text("title");
    entry.notification.body = text("body");
    entry.notification.group = text("group");
    entry.notification.deliveryTime = *time;
    entry.notification.smallIcon = text("small_icon");
    entry.notification.largeIcon = text("large_icon");
    if (j.contains("badge") && j["badge"].is_number_integer()) {
        entry.notification.badgeNumber = j["badge"].get<int>();
    }
    entry.reschedule =
        j.contains("reschedule") && j["reschedule"].is_boolean() && j["reschedule"].get<bool>();
    return entry;
}

}  // namespace

// m_delivered points to an empty function from the start. SetDeliveredHandler replaces the
// function behind the same pointer, so a queued delivery uses the handler set at the time it runs.
LocalNotificationScheduler::LocalNotificationScheduler(const std::filesystem::path& dataDir,
                                                       engine::MainThreadQueue& queue)
    : m_dir(dataDir),
      m_path(dataDir / kFileName),
      m_queue(queue),
      m_delivered(std::make_shared<std::function<void(const PendingNotification&)>>()) {
    LoadFile();
}

void LocalNotificationScheduler::LoadFile() {
    const auto text = ReadWholeFile(m_path);
    if (!text) {
        return;
    }
    const json root = json::parse(*text, nullptr, false);
    if (!root.is_object()) {
        engine::log::Warn("notifications file {} is unreadable; no notification is pending", m_path.string());
        return;
    }
    if (root.contains("channels") && root["channels"].is_array()) {
        for (const auto& c : root["channels"]) {
            if (c.is_object() && c.contains("id") && c["id"].is_string()) {
                m_channels.push_back(
                    NotificationChannel{c["id"].get<std::string>(), c.value("name", std::string()),
                                        c.value("description", std::string()),
                                        ImportanceFrom(c.value("importance", std::string()))});
            }
        }
    }
    int highest = 0;
    if (root.contains("pending") && root["pending"].is_array()) {
        for (const auto& p : root["pending"]) {
            // A damaged entry costs only itself; the rest still load.
            if (auto entry = FromJson(p)) {
                highest = std::max(highest, entry->id);
                m_pending.push_back(std::move(*entry));
            } else {
                engine::log::Warn("a damaged pending notification was dropped");
            }
        }
    }
    // New ids must not clash with pending ones: ids 3 and 7 give 8. A stored next_id of 12 raises
    // that to 12, so ids of entries already delivered are not handed out again.
    m_nextId = highest + 1;
    if (root.contains("next_id") && root["next_id"].is_number_integer()) {
        m_nextId = std::max(m_nextId, root["next_id"].get<int>());
    }
}

void LocalNotificationScheduler::Save() const {
    json root;
    root["next_id"] = m_nextId;
    root["channels"] = json::array();
    for (const auto& c : m_channels) {
        root["channels"].push_back({{"id", c.id},
                                    {"name", c.name},
                                    {"description", c.description},
                                    {"importance", ImportanceName(c.importance)}});
    }
    root["pending"] = json::array();
    for (const auto& entry : m_pending) {
        root["pending"].push_back(ToJson(entry));
    }
    if (EnsurePrivateDir(m_dir)) {
        WritePrivateFileAtomically(m_path, root.dump(2, ' ', false, json::error_handler_t::replace));
    }
}

void LocalNotificationScheduler::Initialize(const std::vector<NotificationChannel>& channels) {
    // Replaces the channels loaded from the file; pending entries stay, even if their channel is
    // no longer listed.
    m_channels = channels;
    m_initialized = true;
    Save();
}

std::optional<Notification> LocalNotificationScheduler::CreateNotification() {
    if (!m_initialized) {
        return std::nullopt;
    }
    return Notification{};
}

std::optional<PendingNotification> LocalNotificationScheduler::Schedule(const Notification& notification) {
    if (!m_initialized) {
        engine::log::Warn("notification not scheduled: the scheduler is not initialised");
        return std::nullopt;
    }
    // The notification's group must equal the id of a channel, not its name.
    const bool known = std::any_of(m_channels.begin(), m_channels.end(),
                                   [&](const NotificationChannel& c) { return c.id == notification.group; });
    if (!known) {
        engine::log::Warn("notification not scheduled: no channel \"{}\"", OneLine(notification.group));
        return std::nullopt;
    }
    // New entries are delivered once unless SetReschedule turns repetition on. The caller gets a
    // copy, which later changes do not reach.
    PendingNotification entry{m_nextId++, notification, false};
    m_pending.push_back(entry);
    Save();
    return entry;
}

bool LocalNotificationScheduler::SetReschedule(int id, bool reschedule) {
    for (auto& entry : m_pending) {
        if (entry.id == id) {
            // The file is written only on a real change; the return value tells whether the id is
            // pending, not whether anything changed.
            if (entry.reschedule != reschedule) {
                entry.reschedule = reschedule;
                Save();
            }
            return true;
        }
    }
    return false;
}

void LocalNotificationScheduler::CancelAll() {
    const bool had = !m_pending.empty();
    m_pending.clear();
    // With nothing pending and no file yet, none is created just to hold an empty list.
    if (had || std::filesystem::exists(m_path)) {
        Save();
    }
}

void LocalNotificationScheduler::SetDeliveredHandler(
    std::function<void(const PendingNotification&)> handler) {
    *m_delivered = std::move(handler);
}

void LocalNotificationScheduler::Update(chr::system_clock::time_point now) {
    const auto due = [&](const PendingNotification& e) { return e.notification.deliveryTime <= now; };
    // Returning early when nothing is due avoids rewriting the file on each call.
    if (std::none_of(m_pending.begin(), m_pending.end(), due)) {
        return;
    }
    std::vector<PendingNotification> delivered;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!due(*it)) {
            ++it;
            continue;
        }
        // Copied before the time moves on, so the handler sees the time that came due.
        delivered.push_back(*it);
        if (it->reschedule) {
            auto& time = it->notification.deliveryTime;
            // Missed days are skipped, not delivered one by one: an entry due Monday 17:00 and
            // first seen Thursday 09:00 is delivered once and moves to Thursday 17:00.
            while (time <= now) {
                time = NextLocalDay(time);
            }
            ++it;
        } else {
            // erase returns the following element, so this branch does not advance the iterator
            // itself.
            it = m_pending.erase(it);
        }
    }
    // m_pending is not kept in time order, so overdue entries are sorted to arrive earliest first.
    std::sort(delivered.begin(), delivered.end(),
              [](const PendingNotification& a, const PendingNotification& b) {
                  return a.notification.deliveryTime < b.notification.deliveryTime;
              });
    for (const auto& entry : delivered) {
        engine::log::Info("notification {} delivered: {}", entry.id, OneLine(entry.notification.title));
        // The entry is captured by copy because the vector is gone when the queue runs. If the
        // scheduler is gone too, lock() fails and the delivery is dropped.
        m_queue.Post([weak = std::weak_ptr(m_delivered), entry] {
            if (auto handler = weak.lock(); handler && *handler) {
                (*handler)(entry);
            }
        });
    }
    // One write covers all entries removed or moved above.
    Save();
}

}  // namespace services
