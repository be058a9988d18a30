/*
 * Hands work from posting threads to the draining one through two vectors: posts append to m_tasks
 * under the mutex, and Drain swaps that vector out and runs it unlocked.
 */
#include "engine/core/main_thread_queue.h"

namespace engine {

MainThreadQueue::MainThreadQueue() {
    m_tasks.reserve(kTaskRoom);
    m_running.reserve(kTaskRoom);
}

void MainThreadQueue::PostTask(Task task) {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
}

std::size_t MainThreadQueue::Drain() {
    {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty()) {
            return 0;
        }
        // The lock ends before the tasks run, so a task may post again without deadlock; its post
        // lands in m_tasks.
        m_running.swap(m_tasks);
    }
    const std::size_t count = m_running.size();
    for (auto& task : m_running) {
        task();
    }
    // Destroys the callables but keeps the capacity, which the next swap hands to m_tasks.
    m_running.clear();
    return count;
}

std::size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(m_mutex);
    return m_tasks.size();
}

}  // namespace engine
