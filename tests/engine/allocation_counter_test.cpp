// The shared allocation counter sees every kind of allocation, so that the tests that expect none
// in a steady frame, save or reuse could fail.
#include "allocation_counter.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

TEST(AllocationCounterTest, CountsEveryFormOfNewAndStartsAgainOnReset) {
    devsupport::AllocationCounter allocations;
    EXPECT_EQ(allocations.count(), 0);
    auto single = std::make_unique<int>(1);
    auto array = std::make_unique<int[]>(8);
    std::unique_ptr<int> nothrow(new (std::nothrow) int(2));
    std::vector<std::string> texts(1, std::string(64, 'x'));
    EXPECT_GE(allocations.count(), 5);
    allocations.Reset();
    EXPECT_EQ(allocations.count(), 0);
    devsupport::AllocationCounter::Note();
    EXPECT_EQ(allocations.count(), 1);
    EXPECT_GE(devsupport::AllocationCounter::Total(), 6);
}

}  // namespace
