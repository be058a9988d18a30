/*
 * Checks how NumberHandler turns a big integer into a short text with a suffix such as K or Qi.
 * OnCreated turns a handler's threshold strings into static thresholds, and the static GetString
 * compares a value with them to pick its row, so a test of the configured tiers calls OnCreated
 * first. Those thresholds are shared state, which the fixture isolates by binding its own state
 * table around each test. Tables of values and expected texts go through one helper, and a log
 * capture shows what loading reports.
 */
#include "game/rules/number_handler.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using game::BigInteger;
using game::NumberHandler;

// Builds the power as decimal text, so it can go far beyond 64 bits; Pow10(0) is "1". k must not
// be negative, as the cast would turn it into a huge length.
std::string Pow10(int k) {
    return "1" + std::string(static_cast<std::size_t>(k), '0');
}

// The scene's thresholds continue the fixed ladder: 10^19, 10^20, 10^21 for Qi up to 10^31, 10^32,
// 10^33 for No.
NumberHandler ConfiguredHandler() {
    NumberHandler handler;
    std::vector<std::string>* tiers[] = {&handler.rngQuintillion, &handler.rngSextillion,
                                         &handler.rngSeptillion, &handler.rngOctillion,
                                         &handler.rngNonillion};
    // Runs on across the tiers without a reset, so the second tier gets 10^22, 10^23 and 10^24.
    int exponent = 19;
    for (auto* tier : tiers) {
        for (int k = 0; k < 3; ++k)
            tier->push_back(Pow10(exponent++));
    }
    // Text that is no number: if OnCreated parsed this tier, the tests that count log lines would
    // see an extra error.
    handler.rngDecillion = {"not", "read", "at all"};
    return handler;
}

// Sends the default logger's lines to a string while it lives.
class LogCapture {
  public:
    // The old logger is held in previous_ so that it outlives the swap and can be put back.
    LogCapture() : previous_(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_);
        // Level first, then message, so a test can look for "error" in the line itself.
        sink->set_pattern("%l %v");
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("number-handler-test", sink));
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // Runs before the members are destroyed, so the default logger no longer writes to stream_
    // when that goes away.
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(stream_.str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

  private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::logger> previous_;
};

// Each test gets a new fixture object and with it an empty table, so thresholds loaded by one test
// can't reach the next. Bind returns the table that was bound before, and TearDown puts it back
// while this one still exists.
class NumberHandlerTest : public ::testing::Test {
  protected:
    // Thresholds of the test's own (no world is needed for the rules).
    void SetUp() override { previous = engine::StateTable::Bind(&table); }
    void TearDown() override { engine::StateTable::Bind(previous); }

    engine::StateTable table;
    engine::StateTable* previous = nullptr;
};

struct DisplayCase {
    std::string value;
    std::string text;
};

// Checks both forms of GetString. The output string is carried from case to case with its old
// content, so a form that appended instead of replacing would fail.
void ExpectDisplays(const std::vector<DisplayCase>& cases) {
    std::string reused = "left over from an earlier call";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const BigInteger value = BigInteger::Parse(c.value);
        EXPECT_EQ(NumberHandler::GetString(value), c.text);
        NumberHandler::GetString(value, reused);
        EXPECT_EQ(reused, c.text);
    }
}

// Below 1000 and for negatives the number is printed plain. Above that, three, two or one decimals
// are kept for one, two or three integer digits, halves round up and trailing zeros go: 12345 is
// 12.345, so 12.35K. The row is chosen before rounding, which is why 999950 gives 1000K and not
// 1M.
TEST_F(NumberHandlerTest, FixedLadderBelowTenToTheEighteen) {
    // Usable without any component: no thresholds are set here.
    ExpectDisplays({
        {"0", "0"},
        {"-250", "-250"},
        {"-5000000", "-5000000"},
        {"999", "999"},
        {"1000", "1K"},
        {"1001", "1.001K"},
        {"9999", "9.999K"},
        {"10000", "10K"},
        {"12345", "12.35K"},
        {"99995", "100K"},
        {"123456", "123.5K"},
        {"999949", "999.9K"},
        {"999950", "1000K"},
        {"1000000", "1M"},
        {"1000500", "1.001M"},
        {"1234500", "1.235M"},
        {"9999500", "10M"},
        {"999999999", "1000M"},
        {"123456789012", "123.5B"},
        {"1000000000001", "1T"},
        {"300000000000000000", "300Qa"},
    });
}

TEST_F(NumberHandlerTest, EveryFixedRowAtItsBounds) {
    ExpectDisplays({
        {"1", "1"},
        {"-1", "-1"},
        {"-999999999999999999999999999999", "-999999999999999999999999999999"},
        {"1234", "1.234K"},
        {"10005", "10.01K"},
        {"10004", "10K"},
        {"100050", "100.1K"},
        {"1234567", "1.235M"},
        {"12345678", "12.35M"},
        {"123456789", "123.5M"},
        {"1234567890", "1.235B"},
        {"12345678901", "12.35B"},
        {"999999999999", "1000B"},
        {"1234567890123", "1.235T"},
        {"12345678901234", "12.35T"},
        {"123456789012345", "123.5T"},
        {"1234567890123456", "1.235Qa"},
        {"12345678901234567", "12.35Qa"},
        {"123456789012345678", "123.5Qa"},
        {"999999999999999999", "1000Qa"},
        {"100000000000000000", "100Qa"},
    });
}

TEST_F(NumberHandlerTest, ConfiguredTiers) {
    // The handler is a temporary; the thresholds it loads are static and outlive it.
    ConfiguredHandler().OnCreated();
    EXPECT_EQ(NumberHandler::m_Quintillion[0], BigInteger::Parse(Pow10(19)));
    EXPECT_EQ(NumberHandler::m_Nonillion[2], BigInteger::Parse(Pow10(33)));
    // Thresholds are exclusive upper bounds: 10^21 is not below the last Qi bound and so starts
    // Sx. From 10^33 on, the last row divides by 10^33, keeps at most two decimals and has no
    // upper end, so 10^40 shows as 10000000Dc.
    ExpectDisplays({
        {Pow10(18), "1Qi"},
        {"1234500000000000000", "1.235Qi"},
        {"9999500000000000000", "10Qi"},
        {"12345000000000000000", "12.35Qi"},  // beyond 64 bits
        {"123456789012345678901", "123.5Qi"},
        {"999950000000000000000", "1000Qi"},
        {Pow10(21), "1Sx"},
        {"1234567890123456789012", "1.235Sx"},
        {"45678901234567890123456", "45.68Sx"},
        {Pow10(24), "1Sp"},
        {"76543210000000000000000000", "76.54Sp"},
        {"999999999999999999999999999", "1000Sp"},
        {Pow10(27), "1Oc"},
        {"5005000000000000000000000000", "5.005Oc"},
        {"550550000000000000000000000000", "550.6Oc"},
        {Pow10(30), "1No"},
        {"12340000000000000000000000000000", "12.34No"},
        {"999950000000000000000000000000000", "1000No"},
        {Pow10(33), "1Dc"},
        {"1234999999999999999999999999999999", "1.23Dc"},
        {"1235000000000000000000000000000000", "1.24Dc"},
        {"999995000000000000000000000000000000", "1000Dc"},
        {Pow10(40), "10000000Dc"},
        {"12345678901234567890123456789012345678901", "12345678.9Dc"},
        {Pow10(80), Pow10(47) + "Dc"},                                      // held on the heap
        {"9" + std::string(150, '9'), "1" + std::string(118, '0') + "Dc"},  // a long integer part
        {"-" + Pow10(40), "-" + Pow10(40)},
    });
}

// Unset thresholds are zero, and no positive value is below zero. The last row still divides by
// 10^33, so 5 x 10^30 is 0.005 and rounds up to 0.01, while one less rounds to 0.
TEST_F(NumberHandlerTest, UnsetThresholdsFallThroughToTheLastRow) {
    // No component created: every comparison above 10^18 fails.
    ExpectDisplays({
        {Pow10(18), "0Dc"},
        {"5000000000000000000000000000000", "0.01Dc"},
        {"4999999999999999999999999999999", "0Dc"},
        {"123456000000000000000000000000000", "0.12Dc"},
        {Pow10(34), "10Dc"},
    });
}

// Loading goes tier by tier and stops at the first bad entry: what came before stays set, what
// follows stays zero, and one error names the field and index.
TEST_F(NumberHandlerTest, MalformedThresholdIsLoggedAndLeavesTheRestUnset) {
    NumberHandler handler = ConfiguredHandler();
    handler.rngSextillion[1] = "1e23";
    {
        LogCapture log;
        handler.OnCreated();
        const auto lines = log.Lines();
        // Must stop the test on failure, since lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("error"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("rngSextillion[1]"), std::string::npos) << lines[0];
    }
    EXPECT_EQ(NumberHandler::m_Quintillion[2], BigInteger::Parse(Pow10(21)));
    EXPECT_EQ(NumberHandler::m_Sextillion[0], BigInteger::Parse(Pow10(22)));
    for (const auto* tier : {&NumberHandler::m_Septillion.get(), &NumberHandler::m_Octillion.get(),
                             &NumberHandler::m_Nonillion.get()}) {
        for (const auto& threshold : *tier)
            EXPECT_TRUE(threshold.IsZero());
    }
    EXPECT_TRUE(NumberHandler::m_Sextillion[1].IsZero());
    EXPECT_TRUE(NumberHandler::m_Sextillion[2].IsZero());
    ExpectDisplays({
        {"123456789012345678901", "123.5Qi"},
        {"5432100000000000000000", "5.432Sx"},
        // Not below any threshold that was filled: the last row.
        {Pow10(22), "0Dc"},
        {"7000000000000000000000000000000000", "7Dc"},
    });
}

// A tier that is too short is reported by the index it lacks. With the last No bound at zero,
// 1.2345 x 10^32 finds no row there and drops to 0.12Dc.
TEST_F(NumberHandlerTest, MissingThresholdIsLogged) {
    NumberHandler handler = ConfiguredHandler();
    handler.rngNonillion.pop_back();
    LogCapture log;
    handler.OnCreated();
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("rngNonillion[2]"), std::string::npos) << lines[0];
    EXPECT_EQ(NumberHandler::m_Nonillion[1], BigInteger::Parse(Pow10(32)));
    EXPECT_TRUE(NumberHandler::m_Nonillion[2].IsZero());
    ExpectDisplays({
        {"12340000000000000000000000000000", "12.34No"},
        {"123450000000000000000000000000000", "0.12Dc"},
    });
}

// Leading spaces, a plus sign and a trailing newline are accepted without a log line.
TEST_F(NumberHandlerTest, ThresholdsAcceptThePlainFormWithSpaces) {
    NumberHandler handler = ConfiguredHandler();
    handler.rngQuintillion[0] = "  +" + Pow10(19) + "\n";
    LogCapture log;
    handler.OnCreated();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(NumberHandler::m_Quintillion[0], BigInteger::Parse(Pow10(19)));
}

TEST_F(NumberHandlerTest, FirstBoundThatHoldsWins) {
    // Bounds are tried top-down; a configured ladder that is not ascending picks the first hit.
    NumberHandler handler = ConfiguredHandler();
    // The first Qi bound now lies above the whole Sx tier. 123456789012345678901 therefore takes
    // the three-decimal row despite its three integer digits, and 10^24 stays in Qi. 10^25 equals
    // this bound and the first Sp bound, so it lands in the second Sp row.
    handler.rngQuintillion[0] = Pow10(25);
    handler.OnCreated();
    ExpectDisplays({
        {"123456789012345678901", "123.457Qi"},
        {Pow10(24), "1000000Qi"},
        {Pow10(25), "10Sp"},
    });
}

TEST_F(NumberHandlerTest, ResetThresholdsClearsEveryTier) {
    ConfiguredHandler().OnCreated();
    // Shows that the tiers were loaded, so the fall to the last row below can only come from the
    // reset.
    ASSERT_EQ(NumberHandler::GetString(BigInteger::Parse(Pow10(21))), "1Sx");
    NumberHandler::ResetThresholds();
    EXPECT_EQ(NumberHandler::GetString(BigInteger::Parse(Pow10(21))), "0Dc");
}

}  // namespace
