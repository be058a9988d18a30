#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};

void* Allocate(std::size_t size) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

namespace devsupport {

AllocationCounter::AllocationCounter() : m_start(g_allocations.load(std::memory_order_relaxed)) {}

long AllocationCounter::count() const {
    return g_allocations.load(std::memory_order_relaxed) - m_start;
}

void AllocationCounter::Reset() {
    m_start = g_allocations.load(std::memory_order_relaxed);
}

long AllocationCounter::Total() {
    return g_allocations.load(std::memory_order_relaxed);
}

void AllocationCounter::Note() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace devsupport

// The replacements pair malloc with free; the compiler cannot see that once it inlines both sides.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
// The nothrow forms too, so that every allocation of the program is paired with these deletes.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
