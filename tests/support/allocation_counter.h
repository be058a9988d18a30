#pragma once

// Heap allocations counted for tests that show a steady frame, save or reuse makes none. Every
// test program links the replacement operator new of allocation_counter.cpp, which counts each
// call (every form, every thread) before it takes the memory from malloc.
namespace testsupport {

class AllocationCounter {
  public:
    // Starts counting now.
    AllocationCounter();
    // Operator new calls since the counter was made (or last reset).
    long count() const;
    void Reset();

  private:
    long m_start = 0;
};

}  // namespace testsupport
