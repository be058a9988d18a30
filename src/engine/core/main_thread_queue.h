#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work posted from any thread, run on the game's main thread at the start of the next frame.
// Services use it to hand asynchronous results (fetches, ad events) back to the game, so game
// code never runs on another thread and needs no locks.
class MainThreadQueue {
  public:
    using Task = std::function<void()>;

    // Thread-safe. The task runs on the main thread during the next Drain().
    void Post(Task task);

    // Main thread only. Runs every task posted before the call, in posting order; tasks posted
    // while draining wait for the next drain. Returns the number of tasks run.
    std::size_t Drain();

    // Thread-safe snapshot of how many tasks wait.
    std::size_t Pending() const;

  private:
    mutable std::mutex m_mutex;
    std::vector<Task> m_tasks;
    std::vector<Task> m_running;  // reused between drains so a steady frame allocates nothing
};

}  // namespace engine
