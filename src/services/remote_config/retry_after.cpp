/*
 * Turns the text of a Retry-After value into a point in time, either by counting seconds from
 * `now` or by reading an HTTP date. Each date form has its own reader, which walks the text from
 * left to right with a Cursor of its own and hands the numbers to Build for the calendar and range
 * checks. A form that fails therefore leaves nothing behind for the next one. No state is kept
 * between calls, and unreadable input ends in nullopt.
 */
#include "services/remote_config/retry_after.h"

#include <array>
#include <cctype>
#include <cstdint>

#include "services/app/utc_time.h"

namespace services {

namespace {

using std::chrono::system_clock;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// A small cursor over the date text; every read fails softly.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : m_text(text) {}

    // Consumes `expected` only on a full match. When less text is left, substr returns the shorter
    // rest and the comparison fails, so no length check is needed.
    bool Literal(std::string_view expected) {
        if (m_text.substr(0, expected.size()) != expected) {
            return false;
        }
        m_text.remove_prefix(expected.size());
        return true;
    }
    // Exactly `digits` decimal digits.
    bool Number(int digits, int& out) {
        if (m_text.size() < static_cast<std::size_t>(digits)) {
            return false;
        }
        int value = 0;
        // The digits are all checked before the text is consumed or `out` is written, so a failed
        // read changes neither.
        for (int i = 0; i < digits; ++i) {
            const char c = m_text[static_cast<std::size_t>(i)];
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        m_text.remove_prefix(static_cast<std::size_t>(digits));
        out = value;
        return true;
    }
    // Letters up to the next non-letter.
    std::string_view Word() {
        std::size_t n = 0;
        // isalpha is undefined for negative values, which a plain char may hold for bytes above
        // 127, hence the cast.
        while (n < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[n])) != 0) {
            ++n;
        }
        const std::string_view word = m_text.substr(0, n);
        m_text.remove_prefix(n);
        return word;
    }
    bool AtEnd() const { return m_text.empty(); }

  private:
    std::string_view m_text;
};

constexpr std::array<std::string_view, 7> kShortDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                       "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view word) {
    for (const auto name : names) {
        if (name == word) {
            return true;
        }
    }
    return false;
}

// The word is consumed even when it names no month, so a caller has to give up on false. Case
// matters: "Nov" is index 10 and gives 11, "nov" fails.
bool Month(Cursor& cursor, int& month) {
    const std::string_view word = cursor.Word();
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (kMonths[i] == word) {
            month = static_cast<int>(i) + 1;
            return true;
        }
    }
    return false;
}

bool Clock(Cursor& cursor, int& hour, int& minute, int& second) {
    return cursor.Number(2, hour) && cursor.Literal(":") && cursor.Number(2, minute) && cursor.Literal(":") &&
           cursor.Number(2, second);
}

// Holds the range checks for all three forms. year_month_day takes bad numbers without complaint,
// and date.ok() then rejects day 0 or 30 Feb. The time parts need no lower bound because
// Cursor::Number yields no negative values. 23:59:60 comes out as 00:00:00 of the next day.
std::optional<system_clock::time_point> Build(int year, int month, int day, int hour, int minute,
                                              int second) {
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Leap second 60 is allowed by the date grammar; it reads as the next second.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    // A year the clock cannot hold (0997, 9999) is no date rather than an overflow.
    return ToClockTime(std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                       std::chrono::seconds(second));
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<system_clock::time_point> ImfFixdate(std::string_view text) {
    Cursor c(text);
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    // The weekday only has to be a known name; it is not compared with the date. AtEnd refuses
    // text left after GMT.
    if (!OneOf(kShortDays, c.Word()) || !c.Literal(", ") || !c.Number(2, day) || !c.Literal(" ") ||
        !Month(c, month) || !c.Literal(" ") || !c.Number(4, year) || !c.Literal(" ") ||
        !Clock(c, hour, minute, second) || !c.Literal(" GMT") || !c.AtEnd()) {
        return std::nullopt;
    }
    return Build(year, month, day, hour, minute, second);
}

// "Sunday, 06-Nov-94 08:49:37 GMT"; two-digit years below 70 are read as 20xx.
std::optional<system_clock::time_point> Rfc850Date(std::string_view text) {
    Cursor c(text);
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!OneOf(kLongDays, c.Word()) || !c.Literal(", ") || !c.Number(2, day) || !c.Literal("-") ||
        !Month(c, month) || !c.Literal("-") || !c.Number(2, year) || !c.Literal(" ") ||
        !Clock(c, hour, minute, second) || !c.Literal(" GMT") || !c.AtEnd()) {
        return std::nullopt;
    }
    // 94 becomes 1994, 69 becomes 2069 and 70 becomes 1970.
    year += year < 70 ? 2000 : 1900;
    return Build(year, month, day, hour, minute, second);
}

// "Sun Nov  6 08:49:37 1994"
std::optional<system_clock::time_point> AsctimeDate(std::string_view text) {
    Cursor c(text);
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!OneOf(kShortDays, c.Word()) || !c.Literal(" ") || !Month(c, month) || !c.Literal(" ")) {
        return std::nullopt;
    }
    // A one-digit day is padded with a space. The space after the month is already consumed, so a
    // second one means that a single digit follows: "Nov  6" takes this branch, "Nov 16" the
    // other.
    if (c.Literal(" ")) {
        if (!c.Number(1, day)) {
            return std::nullopt;
        }
    } else if (!c.Number(2, day)) {
        return std::nullopt;
    }
    if (!c.Literal(" ") || !Clock(c, hour, minute, second) || !c.Literal(" ") || !c.Number(4, year) ||
        !c.AtEnd()) {
        return std::nullopt;
    }
    return Build(year, month, day, hour, minute, second);
}

}  // namespace

std::optional<system_clock::time_point> ParseHttpDate(std::string_view text) {
    text = Trim(text);
    // No text fits two forms, as they differ in the day name or in what follows it, so the order
    // of the attempts does not change the result.
    if (auto parsed = ImfFixdate(text)) {
        return parsed;
    }
    if (auto parsed = Rfc850Date(text)) {
        return parsed;
    }
    return AsctimeDate(text);
}

std::optional<system_clock::time_point> ParseRetryAfter(std::string_view value,
                                                        system_clock::time_point now) {
    value = Trim(value);
    if (value.empty()) {
        return std::nullopt;
    }
    // A sign or a point makes this false, so "-5" and "1.5" go on to the date reader and end as
    // nullopt. An empty value would count as all digits, which is why it is refused above.
    const bool all_digits = value.find_first_not_of("0123456789") == std::string_view::npos;
    if (all_digits) {
        // Anything longer than the cap is capped; stop reading before the number can overflow.
        std::int64_t seconds = 0;
        for (const char c : value) {
            seconds = seconds * 10 + (c - '0');
            // With the cap at 86400, "90000" is cut at its fifth digit. The sum cannot pass
            // 864009, however long the text is.
            if (seconds > kMaxThrottlePeriod.count()) {
                seconds = kMaxThrottlePeriod.count();
                break;
            }
        }
        return now + std::chrono::seconds(seconds);
    }
    const auto date = ParseHttpDate(value);
    if (!date) {
        return std::nullopt;
    }
    if (*date <= now) {
        return now;
    }
    if (*date - now > kMaxThrottlePeriod) {
        return now + kMaxThrottlePeriod;
    }
    return *date;
}

}  // namespace services
