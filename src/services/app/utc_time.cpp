/*
 * Converts between the system clock and ISO-8601 text in UTC, using the chrono calendar types.
 * Formatting rounds down to the millisecond; parsing checks a fixed layout position by position
 * and then the calendar date. ToClockTime is the range check that parsed moments pass before they
 * become clock time points.
 */
#include "services/app/utc_time.h"

#include <algorithm>

#include <charconv>
#include <cstdio>

namespace services {

namespace chr = std::chrono;

std::string FormatUtcIso8601(chr::system_clock::time_point time) {
    UtcIso8601Text text;
    return std::string(FormatUtcIso8601(time, text));
}

std::string_view FormatUtcIso8601(chr::system_clock::time_point time, UtcIso8601Text& text) {
    // floor, unlike a cast, also rounds down before 1970: half a millisecond before the epoch
    // becomes 23:59:59.999 of the day before, and ms - day stays non-negative.
    const auto ms = chr::floor<chr::milliseconds>(time);
    const auto day = chr::floor<chr::days>(ms);
    const chr::year_month_day date{day};
    const chr::hh_mm_ss clock{ms - day};
    const int length = std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    // snprintf returns the length it wanted, or a negative value on error; the clamp keeps the
    // view within the 39 characters the buffer can hold.
    return std::string_view(
        text, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof text) - 1)));
}

std::optional<chr::system_clock::time_point> ToClockTime(chr::sys_seconds moment) {
    using TimePoint = chr::system_clock::time_point;
    // A second of margin at each end, so that a fraction added later cannot overflow either.
    const auto earliest = chr::ceil<chr::seconds>(TimePoint::min()) + chr::seconds{1};
    const auto latest = chr::floor<chr::seconds>(TimePoint::max()) - chr::seconds{1};
    // Compared in whole seconds, before the cast below could overflow in the clock's finer ticks.
    if (moment < earliest || moment > latest) {
        return std::nullopt;
    }
    return chr::time_point_cast<TimePoint::duration>(moment);
}

namespace {

// Takes exactly count ASCII digits, so signs and spaces fail; out is untouched on failure.
bool ReadDigits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > text.size()) {
        return false;
    }
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

}  // namespace

std::optional<chr::system_clock::time_point> ParseUtcIso8601(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The shortest valid form, "2024-05-01T17:00:00Z", has 20 characters. Checking the size first
    // keeps the fixed indexes here and text[19] below in range.
    if (text.size() < 20 || !ReadDigits(text, 0, 4, y) || text[4] != '-' || !ReadDigits(text, 5, 2, mo) ||
        text[7] != '-' || !ReadDigits(text, 8, 2, d) || text[10] != 'T' || !ReadDigits(text, 11, 2, h) ||
        text[13] != ':' || !ReadDigits(text, 14, 2, mi) || text[16] != ':' || !ReadDigits(text, 17, 2, s)) {
        return std::nullopt;
    }
    std::size_t pos = 19;
    chr::nanoseconds fraction{0};
    if (text[pos] == '.') {
        ++pos;
        std::int64_t nanos = 0;
        int digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (++digits > 9) {
                return std::nullopt;
            }
            nanos = nanos * 10 + (text[pos] - '0');
            ++pos;
        }
        if (digits == 0) {
            return std::nullopt;
        }
        // Scales the fraction to nanoseconds: ".25" is read as 25 with 2 digits, and seven more
        // factors of ten make it 250000000.
        for (int i = digits; i < 9; ++i) {
            nanos *= 10;
        }
        fraction = chr::nanoseconds{nanos};
    }
    // The first test also covers text that ends without a zone, so text[pos] is not read past the
    // end.
    if (pos + 1 != text.size() || text[pos] != 'Z') {
        return std::nullopt;
    }
    const chr::year_month_day date{chr::year{y}, chr::month{static_cast<unsigned>(mo)},
                                   chr::day{static_cast<unsigned>(d)}};
    // ok() refuses dates such as 2023-02-29; a leap second written as 60 is refused too.
    if (!date.ok() || h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    const auto whole = ToClockTime(chr::sys_days{date} + chr::hours{h} + chr::minutes{mi} + chr::seconds{s});
    if (!whole) {
        return std::nullopt;
    }
    // The fraction is below one second, so it fits in the margin ToClockTime leaves.
    return *whole + chr::duration_cast<chr::system_clock::duration>(fraction);
}

}  // namespace services
