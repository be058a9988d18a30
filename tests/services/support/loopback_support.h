#pragma once

// Helpers of the remote-configuration tests: a main-thread pump with a real-time bound, a
// scratch folder, an adjustable clock and a bare loopback HTTP server for hostile answers.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "engine/core/main_thread_queue.h"

namespace remote_config_test {

// Drains the queue until `done` holds or `bound` of real time passes (the loopback I/O is real).
template <typename Pred>
bool PumpUntil(engine::MainThreadQueue& queue, Pred done,
               std::chrono::milliseconds bound = std::chrono::seconds(4)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        queue.Drain();
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class ScratchDir {
  public:
    ScratchDir() {
        std::random_device seed;
        m_path = std::filesystem::temp_directory_path() /
                 ("beltbay-remote-config-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(m_path / name, std::ios::binary) << text;
    }

  private:
    std::filesystem::path m_path;
};

// The injected clock: time moves only when a test moves it.
struct TestClock {
    std::chrono::system_clock::time_point now =
        std::chrono::sys_days(std::chrono::year(2030) / 3 / 14) + std::chrono::hours(9);
    std::function<std::chrono::system_clock::time_point()> Function() {
        return [this] { return now; };
    }
};

// A loopback server whose handlers the test writes. Handlers that stall wait on Released()
// so that the server can always be stopped quickly.
class RawServer {
  public:
    httplib::Server& server() { return m_server; }

    int Start() {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::yield();
        }
        return m_port;
    }
    ~RawServer() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_release.notify_all();
        m_server.stop();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    // Blocks a handler for up to `bound`; true when the test is over and it should stop.
    bool WaitReleased(std::chrono::milliseconds bound) {
        std::unique_lock lock(m_mutex);
        return m_release.wait_for(lock, bound, [this] { return m_released; });
    }

    std::string Url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

  private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_release;
    bool m_released = false;
};

}  // namespace remote_config_test
