#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/analytics/http_address.h"

namespace services {

class Settings;

struct EventUploadOptions {
    std::string address;  // empty: nothing is uploaded
    std::size_t batchSize = 50;
    std::chrono::milliseconds interval{30000};
    std::size_t queueLimit = 1000;
    std::chrono::milliseconds timeout{5000};

    static EventUploadOptions FromSettings(const Settings& settings);
};

// Sends event lines in batches to the configured address from one background thread: an HTTP
// POST of newline-separated JSON lines ("application/x-ndjson") when a batch is full or the
// interval has passed. The queue is bounded; when it is full the oldest lines are dropped. A
// failed batch is kept and tried again after the interval. Nothing comes back to the game.
class EventUploader {
  public:
    // No uploader (nullptr) when the address is empty or not a usable http(s) address.
    static std::unique_ptr<EventUploader> Create(const EventUploadOptions& options);

    // Sends what is queued (one attempt per batch), then stops the thread.
    ~EventUploader();

    EventUploader(const EventUploader&) = delete;
    EventUploader& operator=(const EventUploader&) = delete;

    // Thread-safe and never blocks on the network.
    void Enqueue(std::string line);

    std::size_t SentCount() const;
    std::size_t DroppedCount() const;

  private:
    EventUploader(const EventUploadOptions& options, HttpAddress address);
    void Run();
    bool Send(const std::vector<std::string>& batch);

    EventUploadOptions m_options;
    HttpAddress m_address;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_queue;
    bool m_stop = false;
    bool m_dropping = false;
    std::size_t m_sent = 0;
    std::size_t m_dropped = 0;
    std::thread m_thread;
};

}  // namespace services
