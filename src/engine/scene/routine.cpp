/*
 * Runs coroutines as cooperative tasks. StartRoutine runs a frame to its first wait, RecordWait
 * notes in the shared RoutineState when it may go on, and ResumeRoutines resumes those whose wait
 * is over. A routine and the ones it awaits share one state, whose leaf names the frame to resume
 * next. Ending a routine empties its slot in m_routines, and the empty slots are erased after a
 * resume pass. Frame memory comes from per-thread free lists, so the pool takes no lock.
 */
#include "engine/scene/routine.h"

#include <array>
#include <exception>
#include <new>
#include <utility>

#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace engine {

namespace detail {

namespace {
// Coroutine frames are recycled by size class (64-byte steps up to 4 KiB), per thread.
constexpr std::size_t kClassStep = 64;
constexpr std::size_t kClassCount = 64;
struct FreeBlock {
    FreeBlock* next;
};
// A thread's free frames go back to the heap when the thread ends (a world stepped on a worker
// thread leaves none behind).
struct FreeLists {
    std::array<FreeBlock*, kClassCount> heads{};
    FreeBlock*& operator[](std::size_t cls) { return heads[cls]; }
    ~FreeLists() {
        for (FreeBlock*& head : heads) {
            while (head != nullptr) {
                FreeBlock* next = head->next;
                ::operator delete(head);
                head = next;
            }
        }
    }
};
thread_local FreeLists t_freeLists;
thread_local std::size_t t_lastFrameSize = 0;
thread_local std::size_t t_heapFrames = 0;

// Rounds up, so a 200-byte frame gives (200 + 63) / 64 = 4, a 256-byte block. The largest pooled
// class is 63, or 4032 bytes.
std::size_t ClassOf(std::size_t size) {
    return (size + kClassStep - 1) / kClassStep;
}
}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
    t_lastFrameSize = size;
    const std::size_t cls = ClassOf(size);
    if (cls < kClassCount) {
        if (FreeBlock* block = t_freeLists[cls]) {
            t_freeLists[cls] = block->next;
            return block;
        }
        ++t_heapFrames;
        return ::operator new(cls* kClassStep);
    }
    ++t_heapFrames;
    return ::operator new(size);
}

// The size must be the one given at allocation: it alone decides whether the block goes to a free
// list, and to which one.
void FreeRoutineFrame(void* ptr, std::size_t size) {
    const std::size_t cls = ClassOf(size);
    if (cls < kClassCount) {
        auto* block = static_cast<FreeBlock*>(ptr);
        block->next = t_freeLists[cls];
        t_freeLists[cls] = block;
        return;
    }
    ::operator delete(ptr);
}

std::size_t RoutineFramesFromHeap() {
    return t_heapFrames;
}

// Reading also clears, which lets ReserveRoutineFrames tell the size of its probe from that of an
// earlier frame.
std::size_t TakeLastRoutineFrameSize() {
    return std::exchange(t_lastFrameSize, 0);
}

void AddRoutineFrames(std::size_t size, std::size_t count) {
    const std::size_t cls = ClassOf(size);
    if (size == 0 || cls >= kClassCount) {
        return;  // not pooled: such frames come from the heap whatever is reserved
    }
    for (std::size_t i = 0; i < count; ++i) {
        ++t_heapFrames;
        auto* block = static_cast<FreeBlock*>(::operator new(cls* kClassStep));
        block->next = t_freeLists[cls];
        t_freeLists[cls] = block;
    }
}

// Turns a relative wait into absolute limits. At game time 5.0, Seconds{2} gives wakeAt 7.0, and
// minFrame keeps even a wait of 0 seconds from ending in the frame it began.
void RecordWait(RoutineState& state, std::coroutine_handle<> h, WaitKind kind, double amount) {
    World& w = *state.world;
    const Time& t = w.time();
    state.leaf = h;
    state.wait = kind;
    state.minFrame = t.frameCount() + 1;
    switch (kind) {
        case WaitKind::GameTime:
            state.wakeAt = t.time() + amount;
            break;
        case WaitKind::RealTime:
            state.wakeAt = t.unscaledTime() + amount;
            break;
        case WaitKind::EndOfFrame:
            // Awaited during the updates of frame 10, this wait can end in frame 10; awaited in
            // the end-of-frame phase itself, it ends in frame 11 at the earliest.
            state.minFrame =
                w.m_phase == World::FramePhase::kEndOfFrame ? t.frameCount() + 1 : t.frameCount();
            break;
        default:
            break;
    }
}

}  // namespace detail

// A finished child hands control straight to its parent by returning the parent's handle, so
// nested calls do not pile up on the stack. If the child failed, done is already set: the parent
// is not resumed, and control goes back to World::Resume, which has the whole chain destroyed.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation && p.state != nullptr && !p.state->done) {
        p.state->leaf = p.continuation;
        return p.continuation;
    }
    if (p.state != nullptr) {
        p.state->done = true;
    }
    return std::noop_coroutine();
}

// The child takes over the parent's state before it runs, because its own waits write there, and
// leaf moves to it so that the scheduler resumes the child, not the parent.
std::coroutine_handle<> Routine::promise_type::ChildAwaiter::await_suspend(Handle parent) noexcept {
    promise_type& cp = child.m_handle.promise();
    cp.state = parent.promise().state;
    cp.continuation = parent;
    if (cp.state != nullptr) {
        cp.state->leaf = child.m_handle;
    }
    return child.m_handle;
}

// Runs before the final suspend, so setting done here ends the awaiting routines too. The
// exception goes no further than the log.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log::Error("a routine ended with an error: {}", e.what());
    } catch (...) {
        log::Error("a routine ended with an unknown error");
    }
    if (state != nullptr) {
        state->done = true;
    }
}

// ---- the scheduler, in World ----

RoutineHandle World::StartRoutine(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) {
        return {};
    }
    if (owner == nullptr || owner->m_destroyed || !owner->m_node->m_activeInHierarchy) {
        log::Warn("a routine cannot start on an inactive object ({})",
                  owner != nullptr ? owner->m_node->PathName() : std::string("none"));
        h.destroy();
        return {};
    }
    RoutineState* state;
    if (!m_freeStates.empty()) {
        state = m_freeStates.back();
        m_freeStates.pop_back();
    } else {
        state = new RoutineState();
        ++m_routineStateCount;
    }
    state->root = h;
    state->leaf = h;
    state->world = this;
    state->owner = owner;
    ++owner->m_routinesOwned;
    // A fresh id makes handles to the record's earlier routine report that it is not running.
    state->id = m_nextRoutineId++;
    state->wait = WaitKind::None;
    state->done = false;
    state->running = false;
    state->stopRequested = false;
    h.promise().state = state;
    m_routines.push_back(state);
    // Copied before Resume, since a routine that ends in its first run has the id in the record
    // reset.
    const RoutineHandle handle{state, state->id};
    Resume(state);  // runs at once up to its first wait
    return handle;
}

// The running flag makes FinishRoutine postpone a stop asked for from inside the routine;
// destroying a coroutine that is not suspended is undefined.
void World::Resume(RoutineState* state) {
    state->running = true;
    state->wait = WaitKind::None;
    state->leaf.resume();
    state->running = false;
    if (state->done || state->stopRequested) {
        FinishRoutine(state);
    }
}

void World::FinishRoutine(RoutineState* state) {
    if (state->running) {
        state->stopRequested = true;
        return;
    }
    if (state->root) {
        // Destroying the root also destroys awaited routines, as each child is held by an awaiter
        // inside its parent's frame.
        state->root.destroy();
        state->root = {};
    }
    state->leaf = {};
    state->predicate = nullptr;
    if (state->owner != nullptr) {
        --state->owner->m_routinesOwned;
    }
    state->owner = nullptr;
    state->done = true;
    state->id = 0;
    for (auto& slot : m_routines) {
        if (slot == state) {
            slot = nullptr;
            break;
        }
    }
    m_freeStates.push_back(state);
}

void World::ReserveRoutines(std::size_t count) {
    m_routines.reserve(count);
    m_freeStates.reserve(count);
    // Counts records in use as well as free ones: with 10 made so far, a count of 32 adds 22.
    while (m_routineStateCount < count) {
        m_freeStates.push_back(new RoutineState());
        ++m_routineStateCount;
    }
}

void World::StopRoutine(RoutineHandle handle) {
    if (handle.IsRunning()) {
        FinishRoutine(handle.state);
    }
}

void World::StopRoutinesOf(Component* owner) {
    if (owner != nullptr && owner->m_routinesOwned == 0) {
        return;  // nothing to look for
    }
    for (std::size_t i = 0; i < m_routines.size(); ++i) {
        RoutineState* s = m_routines[i];
        if (s != nullptr && s->owner == owner) {
            FinishRoutine(s);
        }
    }
}

void World::StopAllRoutines() {
    for (std::size_t i = 0; i < m_routines.size(); ++i) {
        if (RoutineState* s = m_routines[i]) {
            FinishRoutine(s);
        }
    }
}

void World::ResumeRoutines(bool endOfFrame) {
    const std::uint64_t frame = m_time.frameCount();
    // n is fixed up front, so routines started during the pass, which already ran to their first
    // wait, are left for the next one.
    for (std::size_t i = 0, n = m_routines.size(); i < n; ++i) {
        RoutineState* s = m_routines[i];
        if (s == nullptr || s->done || s->running || frame < s->minFrame) {
            continue;
        }
        bool ready = false;
        switch (s->wait) {
            case WaitKind::EndOfFrame:
                ready = endOfFrame;
                break;
            case WaitKind::GameTime:
                ready = !endOfFrame && m_time.time() + kTimeTolerance >= s->wakeAt;
                break;
            case WaitKind::RealTime:
                ready = !endOfFrame && m_time.unscaledTime() + kTimeTolerance >= s->wakeAt;
                break;
            case WaitKind::NextFrame:
                ready = !endOfFrame;
                break;
            case WaitKind::Predicate:
                ready = !endOfFrame && (!s->predicate || s->predicate());
                break;
            case WaitKind::None:
                break;
        }
        // The predicate may have stopped this routine, and its record may already serve a new one
        // in another slot, hence the second look.
        if (ready && m_routines[i] == s && !s->done) {
            Resume(s);
        }
    }
    std::erase(m_routines, nullptr);
}

std::size_t World::runningRoutineCount() const {
    std::size_t n = 0;
    for (const RoutineState* s : m_routines) {
        n += (s != nullptr && !s->done) ? 1 : 0;
    }
    return n;
}

}  // namespace engine
