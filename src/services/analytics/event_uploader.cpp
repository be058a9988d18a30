/*
 * Sends event lines over HTTP from one background thread. Enqueue adds lines to a bounded queue,
 * and Run takes them out in batches, posts them and puts a failed batch back. The queue, the
 * counters and the stop flag are shared under one mutex, which is released while a request is
 * under way. Destruction sets the stop flag and waits for the thread to finish.
 */
#include "services/analytics/event_uploader.h"

#include <httplib.h>

#include "engine/core/log.h"
#include "services/settings/settings.h"

namespace services {

namespace keys = setting_keys;

EventUploadOptions EventUploadOptions::FromSettings(const Settings& settings) {
    EventUploadOptions options;
    options.address = settings.GetString(keys::kAnalyticsUploadUrl);
    options.batchSize = static_cast<std::size_t>(settings.GetInt(keys::kAnalyticsUploadBatchSize));
    // Seconds become whole milliseconds: 0.5 gives 500. The timeout is not read from the settings
    // and keeps its default.
    options.interval = std::chrono::milliseconds(
        static_cast<std::int64_t>(settings.GetDouble(keys::kAnalyticsUploadIntervalSeconds) * 1000.0));
    options.queueLimit = static_cast<std::size_t>(settings.GetInt(keys::kAnalyticsUploadQueueLimit));
    return options;
}

std::unique_ptr<EventUploader> EventUploader::Create(const EventUploadOptions& options) {
    if (options.address.empty()) {
        return nullptr;
    }
    auto address = HttpAddress::Parse(options.address);
    if (!address) {
        engine::log::Error("event upload address is not a usable http(s) address; events stay in the file");
        return nullptr;
    }
    EventUploadOptions checked = options;
    // A batch size of 0 would make the wait in Run end at once on an empty queue and spin. The
    // queue must also have room for a full batch: size 50 with limit 10 gives limit 50.
    checked.batchSize = std::max<std::size_t>(1, checked.batchSize);
    checked.queueLimit = std::max(checked.batchSize, checked.queueLimit);
    checked.interval = std::max(checked.interval, std::chrono::milliseconds(100));
    return std::unique_ptr<EventUploader>(new EventUploader(checked, std::move(*address)));
}

EventUploader::EventUploader(const EventUploadOptions& options, HttpAddress address)
    : m_options(options), m_address(std::move(address)) {
    engine::log::Info("events are also sent to {}://{}:{} in batches of {}", m_address.scheme, m_address.host,
                      m_address.port, m_options.batchSize);
    // Started last, since Run uses the other members at once.
    m_thread = std::thread([this] { Run(); });
}

EventUploader::~EventUploader() {
    {
        // Setting the flag under the mutex means Run cannot miss it between testing its condition
        // and going to sleep.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void EventUploader::Enqueue(std::string line) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        // The newest line always gets in, at the cost of the oldest. The warning comes once per
        // full spell; Run resets m_dropping when it has taken lines out.
        if (m_queue.size() >= m_options.queueLimit) {
            m_queue.pop_front();
            ++m_dropped;
            if (!m_dropping) {
                m_dropping = true;
                engine::log::Warn("event upload queue is full; the oldest events are dropped");
            }
        }
        m_queue.push_back(std::move(line));
        // Fewer lines than a batch do not wake the thread; they go out when the interval ends.
        wake = m_queue.size() >= m_options.batchSize;
    }
    if (wake) {
        m_wake.notify_one();
    }
}

std::size_t EventUploader::SentCount() const {
    std::lock_guard lock(m_mutex);
    return m_sent;
}

std::size_t EventUploader::DroppedCount() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

bool EventUploader::Send(const std::vector<std::string>& batch) {
    std::string body;
    for (const auto& line : batch) {
        body += line;
        body += '\n';
    }
    httplib::Client client(m_address.SchemeHostPort());
    const auto seconds = [](std::chrono::milliseconds ms) {
        // Splits into seconds and microseconds: 1500 ms gives 1 and 500000.
        return std::pair<time_t, time_t>(ms.count() / 1000, (ms.count() % 1000) * 1000);
    };
    const auto [sec, usec] = seconds(m_options.timeout);
    client.set_connection_timeout(sec, usec);
    client.set_read_timeout(sec, usec);
    client.set_write_timeout(sec, usec);
    const auto result = client.Post(m_address.path, body, "application/x-ndjson");
    // The result is empty when no response came; a status outside 200 to 299 also counts as
    // failure.
    return result && result->status >= 200 && result->status < 300;
}

void EventUploader::Run() {
    std::unique_lock lock(m_mutex);
    // failing limits the log to one warning per outage and one line on recovery; backoff picks the
    // longer wait for the next round only.
    bool failing = false;
    bool backoff = false;
    while (true) {
        if (backoff) {
            // After a failure wait the whole interval, even with a full batch waiting.
            m_wake.wait_for(lock, m_options.interval, [this] { return m_stop; });
            backoff = false;
        } else {
            m_wake.wait_for(lock, m_options.interval,
                            [this] { return m_stop || m_queue.size() >= m_options.batchSize; });
        }
        // Stop is obeyed here only once the queue is empty, so shutdown still sends what is left:
        // 120 lines with a batch size of 50 go as 50, 50 and 20.
        if (m_queue.empty()) {
            if (m_stop) {
                return;
            }
            continue;
        }
        const std::size_t count = std::min(m_options.batchSize, m_queue.size());
        std::vector<std::string> batch(
            std::make_move_iterator(m_queue.begin()),
            std::make_move_iterator(m_queue.begin() + static_cast<std::ptrdiff_t>(count)));
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(count));
        if (m_queue.size() < m_options.queueLimit) {
            m_dropping = false;
        }
        // Released during the request so that Enqueue never waits for the network.
        lock.unlock();
        const bool ok = Send(batch);
        lock.lock();
        if (ok) {
            m_sent += batch.size();
            if (failing) {
                engine::log::Info("event upload works again");
                failing = false;
            }
            continue;
        }
        if (!failing) {
            engine::log::Warn("event upload to {} failed; retrying", m_address.host);
            failing = true;
        }
        // A failure during shutdown is final: this batch and everything still queued count as
        // dropped, so the destructor is not held up by retries.
        if (m_stop) {
            m_dropped += batch.size() + m_queue.size();
            engine::log::Warn("{} events were not uploaded before shutdown (they remain in the event file)",
                              batch.size() + m_queue.size());
            return;
        }
        // Put the batch back in front, keeping within the limit by dropping the oldest.
        for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
            // Going backwards restores the order: a, b, c are pushed as c, b, a, leaving a in
            // front.
            m_queue.push_front(std::move(*it));
        }
        // Lines may have arrived during the request. With limit 1000 and a refilled queue, putting
        // back 50 makes 1050, and the 50 dropped are the batch itself.
        while (m_queue.size() > m_options.queueLimit) {
            m_queue.pop_front();
            ++m_dropped;
        }
        backoff = true;
    }
}

}  // namespace services
