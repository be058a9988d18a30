// The C allocation functions, replaced so that each call is counted before it is forwarded to the
// C library's own: operator new (which calls malloc), aligned new, and C libraries that call malloc
// themselves (SQLite, GMP) all pass here. free and malloc_usable_size stay the C library's: the
// blocks are its blocks. A shrink or a growth in place of realloc is not told apart from a move:
// every call with a size counts.
//
// Include this in exactly one file of a program (or shared library), after defining
//   void CountAllocation(std::size_t size);
// in the global namespace, which each allocation calls with its size.
#pragma once

#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* ptr, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);

void* malloc(std::size_t size) {
    CountAllocation(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    CountAllocation(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* ptr, std::size_t size) {
    if (size != 0) {
        CountAllocation(size);
    }
    return __libc_realloc(ptr, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    CountAllocation(size);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    CountAllocation(size);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    CountAllocation(size);
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}
void* valloc(std::size_t size) {
    CountAllocation(size);
    return __libc_valloc(size);
}
void* pvalloc(std::size_t size) {
    CountAllocation(size);
    return __libc_pvalloc(size);
}
}
