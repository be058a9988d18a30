#pragma once

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/inplace_call.h"

namespace engine {

// Work posted from any thread, run on the game's main thread at the start of the next frame.
// Services use it to hand asynchronous results (fetches, ad events) back to the game, so game
// code never runs on another thread and needs no locks.
class MainThreadQueue {
  public:
    // Kept in place (up to eight pointers of captures): posting in play allocates nothing.
    using Task = InplaceCall<64>;
    // Room for this many waiting tasks from the start.
    static constexpr std::size_t kTaskRoom = 64;

    MainThreadQueue();

    // Thread-safe. The task runs on the main thread during the next Drain(). A task whose captures
    // pass the room (one-shot results of fetches and the like) is boxed on the heap: keep what is
    // posted in play small.
    template <typename F>
    void Post(F&& task) {
        using D = std::decay_t<F>;
        if constexpr (std::is_same_v<D, Task> || Task::kFits<D>) {
            PostTask(Task(std::forward<F>(task)));
        } else {
            PostTask(Task([boxed = std::make_unique<D>(std::forward<F>(task))] { (*boxed)(); }));
        }
    }

    // Main thread only. Runs every task posted before the call, in posting order; tasks posted
    // while draining wait for the next drain. Returns the number of tasks run.
    std::size_t Drain();

    // Thread-safe snapshot of how many tasks wait.
    std::size_t Pending() const;

  private:
    void PostTask(Task task);

    mutable std::mutex m_mutex;
    std::vector<Task> m_tasks;
    std::vector<Task> m_running;  // reused between drains so a steady frame allocates nothing
};

}  // namespace engine
