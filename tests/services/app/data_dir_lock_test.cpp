// One game per data folder: the second lock on a folder is refused while the first is held.
#include "services/app/data_dir_lock.h"

#include <gtest/gtest.h>

#include "services/support/service_test_support.h"

namespace services {
namespace {

TEST(DataDirLockTest, ASecondGameOnTheFolderIsRefusedUntilTheFirstEnds) {
    test::TempDir dir;
    {
        const DataDirLock first(dir.Path());
        ASSERT_TRUE(first.Held());
        // A lock of its own open file, as a second game's would be.
        const DataDirLock second(dir.Path());
        EXPECT_FALSE(second.Held());
        EXPECT_TRUE(second.HeldElsewhere());
    }
    const DataDirLock after(dir.Path());
    EXPECT_TRUE(after.Held());
    EXPECT_FALSE(after.HeldElsewhere());
}

}  // namespace
}  // namespace services
