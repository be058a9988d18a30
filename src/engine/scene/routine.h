#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

class Component;
class World;

// What a routine may wait for.
struct Seconds {
    double seconds;  // game time: frozen while the time scale is 0
};
struct RealSeconds {
    double seconds;  // real time: runs whatever the time scale
};
struct NextFrame {};
struct EndOfFrame {};
struct Until {
    std::function<bool()> predicate;  // checked once a frame, after the per-frame updates
};

enum class WaitKind : std::uint8_t { None, GameTime, RealTime, NextFrame, EndOfFrame, Predicate };

// The scheduler's record of one started routine (shared by the routines it awaits).
struct RoutineState {
    std::coroutine_handle<> root;
    std::coroutine_handle<> leaf;  // the innermost routine, resumed when the wait is over
    World* world = nullptr;
    Component* owner = nullptr;
    std::function<bool()> predicate;
    double wakeAt = 0.0;
    std::uint64_t minFrame = 0;
    std::uint32_t id = 0;
    WaitKind wait = WaitKind::None;
    bool done = false;
    bool running = false;
    bool stopRequested = false;
};

// Identifies a started routine; stays safe to use after the routine ends.
struct RoutineHandle {
    RoutineState* state = nullptr;
    std::uint32_t id = 0;
    bool IsRunning() const { return state != nullptr && state->id == id && !state->done; }
};

namespace detail {
void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* ptr, std::size_t size);
// Size asked for by the last frame allocated on this thread since the last call (0: none).
std::size_t TakeLastRoutineFrameSize();
// Puts `count` new frames of the size class of `size` into this thread's pool.
void AddRoutineFrames(std::size_t size, std::size_t count);
// Frames this thread has taken from the heap so far, pooled or not (reports and tests).
std::size_t RoutineFramesFromHeap();
void RecordWait(RoutineState& state, std::coroutine_handle<> h, WaitKind kind, double amount);
}  // namespace detail

// A C++20 coroutine run by the engine's scheduler: `co_await Seconds{2}`, `co_await NextFrame{}`,
// `co_await OtherRoutine()` (runs it to its end first). Frames come from a recycling pool, so
// starting routines in steady play does not touch the heap once the pool has warmed up.
class [[nodiscard]] Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    template <typename Wait>
    struct WaitAwaiter {
        WaitKind kind;
        double amount;
        std::function<bool()> predicate;
        bool await_ready() noexcept { return false; }
        void await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        RoutineState* state = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        static void* operator new(std::size_t size) { return detail::AllocateRoutineFrame(size); }
        static void operator delete(void* ptr, std::size_t size) { detail::FreeRoutineFrame(ptr, size); }

        WaitAwaiter<Seconds> await_transform(Seconds s) { return {WaitKind::GameTime, s.seconds, {}}; }
        WaitAwaiter<RealSeconds> await_transform(RealSeconds s) {
            return {WaitKind::RealTime, s.seconds, {}};
        }
        WaitAwaiter<NextFrame> await_transform(NextFrame) { return {WaitKind::NextFrame, 0.0, {}}; }
        WaitAwaiter<EndOfFrame> await_transform(EndOfFrame) { return {WaitKind::EndOfFrame, 0.0, {}}; }
        WaitAwaiter<Until> await_transform(Until u) {
            return {WaitKind::Predicate, 0.0, std::move(u.predicate)};
        }
        // Awaiting another routine runs it inside this one.
        struct ChildAwaiter;
        ChildAwaiter await_transform(Routine child);
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // Gives the frame to the scheduler.
    Handle Release() { return std::exchange(m_handle, {}); }

  private:
    explicit Routine(Handle h) : m_handle(h) {}
    void Reset() {
        if (m_handle) {
            m_handle.destroy();
            m_handle = {};
        }
    }
    Handle m_handle;
};

struct Routine::promise_type::ChildAwaiter {
    Routine child;
    bool await_ready() noexcept { return !child.m_handle || child.m_handle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() noexcept {}
};

inline Routine::promise_type::ChildAwaiter Routine::promise_type::await_transform(Routine child) {
    return ChildAwaiter{std::move(child)};
}

// Puts `count` more frames for the routine `make()` creates into this thread's frame pool, so that
// that many more of them can run at once without allocating (with World::ReserveRoutines for
// their scheduler records). `make` is called once; the routine it returns is never started.
template <typename MakeRoutine>
void ReserveRoutineFrames(std::size_t count, MakeRoutine&& make) {
    detail::TakeLastRoutineFrameSize();
    const std::size_t size = [&make] {
        Routine probe = make();
        return detail::TakeLastRoutineFrameSize();
    }();
    detail::AddRoutineFrames(size, count);
}

template <typename Wait>
void Routine::WaitAwaiter<Wait>::await_suspend(Handle h) noexcept {
    RoutineState& state = *h.promise().state;
    if (kind == WaitKind::Predicate) {
        state.predicate = std::move(predicate);
    }
    detail::RecordWait(state, h, kind, amount);
}

}  // namespace engine
