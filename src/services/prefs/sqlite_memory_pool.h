#pragma once

#include <cstddef>

namespace services {

// SQLite's memory, in recycled blocks. The SQLite library of the platform is built without its
// per-connection lookaside memory, so every statement step takes its cursors and records from the
// C heap and gives them back. Installed as SQLite's allocator, this pool keeps the blocks SQLite
// frees (by size class, up to 128 KiB each, at most kMaxIdleBytes in all) and hands them out
// again, so once the store has opened and saved, a save of the same keys takes nothing from the
// heap. Larger blocks go to and from the heap directly. (A transaction that finds the page cache
// emptied, as the first save after the store's opening backup does, takes a block just over
// 64 KiB: the opening's own transactions leave one in the pool for it.) Thread-safe, and process-wide by
// nature: SQLite takes one allocator for the whole process, so every store of every world shares the pool.
//
// SQLite takes an allocator only before it starts; the preference store installs the pool as it
// opens, and the pool also installs itself as the program starts, before anything can use SQLite.
class SqliteMemoryPool {
  public:
    // Idle blocks beyond this many bytes go back to the heap.
    static constexpr std::size_t kMaxIdleBytes = std::size_t{4} << 20;
    // The largest block the pool keeps.
    static constexpr std::size_t kMaxPooledBlock = std::size_t{128} << 10;

    // Makes the pool SQLite's allocator; true when it is (now or from an earlier call), false when
    // SQLite had already started with another allocator.
    static bool Install();
    static bool IsInstalled();

    // Takes from the heap now what SQLite will ask for later: at least `blocks` idle blocks of
    // every size class from the one of `smallest` bytes to the one of `largest` (classes past
    // kMaxPooledBlock left out, kMaxIdleBytes in all at most).
    static void Prime(std::size_t smallest, std::size_t largest, std::size_t blocks);

    // Blocks the pool has taken from the heap so far (growth of the pool and large blocks).
    static std::size_t HeapBlocks();
    // Bytes in idle blocks ready for reuse.
    static std::size_t IdleBytes();
};

}  // namespace services
