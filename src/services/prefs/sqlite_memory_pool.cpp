/*
 * Gives SQLite an allocator that keeps freed blocks for reuse. Requests are rounded up to a size
 * class, and each class has a linked list of idle blocks: PoolMalloc takes from it, PoolFree and
 * Prime add to it, PoolShutdown empties it. A header in front of the block carries its class, so
 * freeing needs no search. g_mutex guards the lists and their byte total. Install has to reach
 * sqlite3_config before SQLite is initialised, hence the call from a static initialiser.
 */
#include "services/prefs/sqlite_memory_pool.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace services {

namespace {

// Size classes: 16-byte steps up to 512 bytes, then four steps per doubling up to 128 KiB.
constexpr std::size_t kSmallStep = 16;
constexpr std::size_t kSmallClasses = 32;  // 16 .. 512
constexpr std::size_t kStepsPerDoubling = 4;
constexpr std::size_t kDoublings = 8;  // 512 .. 128 KiB
constexpr std::size_t kClassCount = kSmallClasses + kStepsPerDoubling * kDoublings;
constexpr std::size_t kNotPooled = ~std::size_t{0};
static_assert((std::size_t{512} << kDoublings) == SqliteMemoryPool::kMaxPooledBlock);

// Before every block: its usable size and its class (kNotPooled for a large block). 16 bytes, so
// the block keeps the alignment malloc gives.
struct alignas(16) Header {
    std::size_t size;
    std::size_t cls;
};
static_assert(sizeof(Header) == 16);

// The link lies in the idle block's own first bytes, after the header, which stays intact. The
// smallest class, 16 bytes, has room for it.
struct FreeBlock {
    FreeBlock* next;
};

// The inverse of ClassOf, giving the largest request a class serves. Class 33 has k = 1 and base
// 512, so 512 + 128 * 2 = 768.
std::size_t ClassSize(std::size_t cls) {
    if (cls < kSmallClasses) {
        return kSmallStep * (cls + 1);
    }
    const std::size_t k = cls - kSmallClasses;
    const std::size_t base = std::size_t{512} << (k / kStepsPerDoubling);
    return base + (base / kStepsPerDoubling) * (k % kStepsPerDoubling + 1);
}

// The smallest class that holds n bytes, or kNotPooled above 128 KiB. For n = 700, e is 9 and the
// step 128, so j = (188 + 127) / 128 = 2 and the class is 33, of 768 bytes.
std::size_t ClassOf(std::size_t n) {
    if (n <= kSmallStep * kSmallClasses) {
        return n == 0 ? 0 : (n + kSmallStep - 1) / kSmallStep - 1;
    }
    // 2^e < n <= 2^(e+1), e >= 9.
    std::size_t e = 0;
    // Starting from n - 1 keeps an exact power of two in the lower doubling: 1024 gets e = 9 and j
    // = 4, a block of exactly 1024.
    for (std::size_t v = n - 1; v > 1; v >>= 1) {
        ++e;
    }
    const std::size_t base = std::size_t{1} << e;
    const std::size_t step = base / kStepsPerDoubling;
    const std::size_t j = (n - base + step - 1) / step;  // 1 .. 4
    const std::size_t cls = kSmallClasses + (e - 9) * kStepsPerDoubling + (j - 1);
    return cls < kClassCount ? cls : kNotPooled;
}

std::mutex g_mutex;
std::array<FreeBlock*, kClassCount> g_free{};
std::size_t g_idleBytes = 0;
// Counts blocks ever taken from malloc; frees do not lower it. Nothing is ordered by it, so
// relaxed access is enough.
std::atomic<std::size_t> g_heapBlocks{0};
std::atomic<bool> g_installed{false};

Header* HeaderOf(void* p) {
    return static_cast<Header*>(p) - 1;
}

void* FromHeap(std::size_t size, std::size_t cls) {
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (header == nullptr) {
        return nullptr;
    }
    g_heapBlocks.fetch_add(1, std::memory_order_relaxed);
    header->size = size;
    header->cls = cls;
    return header + 1;
}

// Puts a pooled block on its class's free list; called with g_mutex held.
void PushIdle(FreeBlock* block, std::size_t cls) {
    block->next = g_free[cls];
    g_free[cls] = block;
    g_idleBytes += HeaderOf(block)->size;
}

void* PoolMalloc(int bytes) {
    const std::size_t n = bytes > 0 ? static_cast<std::size_t>(bytes) : 1;
    const std::size_t cls = ClassOf(n);
    if (cls == kNotPooled) {
        // Large blocks bypass the lists and are rounded only to a multiple of 8.
        return FromHeap((n + 7) & ~std::size_t{7}, kNotPooled);
    }
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (FreeBlock* block = g_free[cls]) {
            g_free[cls] = block->next;
            // Equals the header's size that PushIdle added, since pooled blocks are made with
            // exactly ClassSize(cls) bytes.
            g_idleBytes -= ClassSize(cls);
            return block;
        }
    }
    // The lock is released by now, so other threads need not wait for malloc.
    return FromHeap(ClassSize(cls), cls);
}

void PoolFree(void* p) {
    if (p == nullptr) {
        return;
    }
    Header* header = HeaderOf(p);
    if (header->cls != kNotPooled) {
        const std::lock_guard<std::mutex> lock(g_mutex);
        // A block that would push the idle total over the cap goes back to the heap instead.
        if (g_idleBytes + header->size <= SqliteMemoryPool::kMaxIdleBytes) {
            PushIdle(static_cast<FreeBlock*>(p), header->cls);
            return;
        }
    }
    // malloc returned the header's address, not p, so that is what must be freed.
    std::free(header);
}

int PoolSize(void* p) {
    return p != nullptr ? static_cast<int>(HeaderOf(p)->size) : 0;
}

void* PoolRealloc(void* p, int bytes) {
    if (p == nullptr) {
        return PoolMalloc(bytes);
    }
    const std::size_t have = HeaderOf(p)->size;
    // Shrinking, or growing within the rounding, stays in place: 700 bytes sit in a 768-byte
    // block, so growing to 760 moves nothing.
    if (bytes > 0 && static_cast<std::size_t>(bytes) <= have) {
        return p;
    }
    void* grown = PoolMalloc(bytes);
    if (grown == nullptr) {
        return nullptr;  // SQLite keeps the old block
    }
    std::memcpy(grown, p, have);
    PoolFree(p);
    return grown;
}

// Must round exactly as PoolMalloc does, so that the size announced is the size PoolSize later
// reports. A result too big for int leaves the request unrounded.
int PoolRoundup(int bytes) {
    const std::size_t n = bytes > 0 ? static_cast<std::size_t>(bytes) : 1;
    const std::size_t cls = ClassOf(n);
    const std::size_t rounded = cls == kNotPooled ? (n + 7) & ~std::size_t{7} : ClassSize(cls);
    return rounded <= static_cast<std::size_t>(INT32_MAX) ? static_cast<int>(rounded) : bytes;
}

int PoolInit(void*) {
    return SQLITE_OK;
}

// Frees idle blocks only; those still in use are on no list. The link is read before its block is
// freed.
void PoolShutdown(void*) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    for (FreeBlock*& head : g_free) {
        while (head != nullptr) {
            FreeBlock* next = head->next;
            std::free(HeaderOf(head));
            head = next;
        }
    }
    g_idleBytes = 0;
}

// As the program starts, before anything can have used SQLite.
[[maybe_unused]] const bool kInstalledAtStart = SqliteMemoryPool::Install();

}  // namespace

bool SqliteMemoryPool::Install() {
    static std::mutex installMutex;
    const std::lock_guard<std::mutex> lock(installMutex);
    if (g_installed) {
        return true;
    }
    static const sqlite3_mem_methods kMethods = {PoolMalloc,  PoolFree, PoolRealloc,  PoolSize,
                                                 PoolRoundup, PoolInit, PoolShutdown, nullptr};
    const bool installed = sqlite3_config(SQLITE_CONFIG_MALLOC, &kMethods) == SQLITE_OK;
    // A failure is not remembered as final: the next call tries again.
    g_installed = installed;
    return installed;
}

bool SqliteMemoryPool::IsInstalled() {
    return g_installed;
}

// Tops up each class in the range to `blocks` idle blocks, counting those already there.
// Prime(600, 1000, 4) covers the classes of 640, 768, 896 and 1024 bytes.
void SqliteMemoryPool::Prime(std::size_t smallest, std::size_t largest, std::size_t blocks) {
    const std::size_t first = ClassOf(smallest);
    // kNotPooled is the largest size_t, so a `largest` beyond the pool is clamped to the last
    // class.
    const std::size_t last = std::min(ClassOf(largest), kClassCount - 1);
    if (first == kNotPooled) {
        return;
    }
    const std::lock_guard<std::mutex> lock(g_mutex);
    for (std::size_t cls = first; cls <= last; ++cls) {
        std::size_t idle = 0;
        for (const FreeBlock* b = g_free[cls]; b != nullptr && idle < blocks; b = b->next) {
            ++idle;
        }
        for (; idle < blocks && g_idleBytes + ClassSize(cls) <= kMaxIdleBytes; ++idle) {
            // FromHeap takes no lock; PoolMalloc here would lock g_mutex a second time.
            auto* block = static_cast<FreeBlock*>(FromHeap(ClassSize(cls), cls));
            if (block == nullptr) {
                return;
            }
            PushIdle(block, cls);
        }
    }
}

std::size_t SqliteMemoryPool::HeapBlocks() {
    return g_heapBlocks.load(std::memory_order_relaxed);
}

std::size_t SqliteMemoryPool::IdleBytes() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    return g_idleBytes;
}

}  // namespace services
