#pragma once

// Heap allocations counted, for the programs that show a steady frame, save or reuse makes none:
// the tests, render-check and the money benchmark. A program that links beltbay_allocation_counter
// gets the replacement operator new of allocation_counter.cpp, which counts each call (every form,
// every thread) before it takes the memory from malloc.
namespace devsupport {

class AllocationCounter {
  public:
    // Starts counting now.
    AllocationCounter();
    // Allocations since the counter was made (or last reset).
    long count() const;
    void Reset();

    // Every allocation counted since the program started.
    static long Total();
    // Counts one allocation that did not go through operator new (a C library's allocation hook).
    static void Note();

  private:
    long m_start = 0;
};

}  // namespace devsupport
