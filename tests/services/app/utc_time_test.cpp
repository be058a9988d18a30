/*
 * Checks the conversion between time points and UTC text in both directions, and the helpers that
 * write and read private files. Parsing gives no value for text in another form, for dates that do
 * not exist and for times the clock cannot hold.
 */
#include "services/app/utc_time.h"

#include <gtest/gtest.h>

#include "services/app/private_file.h"
#include "services/support/service_test_support.h"

namespace services {
namespace {

using namespace std::chrono;

TEST(UtcTimeTest, FormatsAndReadsBack) {
    // A leap day just before midnight, with milliseconds that need zeros in front: 7 is written as
    // "007".
    const auto t = sys_days{year{2024} / 2 / 29} + hours{23} + minutes{59} + seconds{58} + milliseconds{7};
    EXPECT_EQ(FormatUtcIso8601(t), "2024-02-29T23:59:58.007Z");
    EXPECT_EQ(ParseUtcIso8601("2024-02-29T23:59:58.007Z"), t);
    // The fraction may be left out when reading and then counts as zero.
    EXPECT_EQ(ParseUtcIso8601("2024-02-29T23:59:58Z"), t - milliseconds{7});
    EXPECT_EQ(FormatUtcIso8601(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
}

TEST(UtcTimeTest, RefusesOtherForms) {
    for (const char* text :
         {"", "2024-02-30T00:00:00Z", "2023-02-29T00:00:00Z", "2024-01-01T24:00:00Z", "2024-01-01T00:00:00",
          "2024-01-01T00:00:00+01:00", "2024-01-01 00:00:00Z", "2024-01-01T00:00:00.Z",
          "2024-01-01T00:00:00.1234567890Z", "2024-1-01T00:00:00Z", "2024-01-01T00:00:00ZZ",
          // Outside what the clock's time point holds: no value rather than an overflow.
          "1600-01-01T00:00:00Z", "2300-01-01T00:00:00Z", "9999-12-31T23:59:59.999999999Z",
          "0000-01-01T00:00:00Z"}) {
        // Where the clock counts nanoseconds in 64 bits, it reaches from about 1677 to 2262, so
        // the years 1600 and 2300 lie just outside.
        EXPECT_FALSE(ParseUtcIso8601(text)) << text;
    }
}

TEST(PrivateFileTest, AtomicWriteReplacesContentOwnerOnly) {
    test::TempDir dir;
    const auto file = dir.Path() / "state.json";
    ASSERT_TRUE(WritePrivateFileAtomically(file, "first"));
    ASSERT_TRUE(WritePrivateFileAtomically(file, "second"));
    EXPECT_EQ(ReadWholeFile(file), "second");
    EXPECT_EQ(test::PermissionBits(file), 0600u);
    // No temporary file may stay behind after a successful write.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "state.json.tmp"));
    // A missing folder makes the write fail; it is not created.
    EXPECT_FALSE(WritePrivateFileAtomically(dir.Path() / "missing" / "x.json", "x"));
    EXPECT_FALSE(ReadWholeFile(dir.Path() / "missing.json"));
}

}  // namespace
}  // namespace services
