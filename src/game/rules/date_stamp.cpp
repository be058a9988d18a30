/*
 * Turns a moment into fixed-width UTC text and back, formatting with calendar arithmetic in place
 * and leaving parsing to the shared ISO 8601 reader.
 */
#include "game/rules/date_stamp.h"

#include <cstdio>

#include "services/app/utc_time.h"

namespace game {

namespace chr = std::chrono;

DateStamp::Text DateStamp::Format(TimePoint time) {
    const auto seconds = chr::floor<chr::seconds>(time);
    // Flooring keeps the remainder within 0 to 86399 even before 1970: -1 s gives day -1 and
    // 23:59:59.
    const auto day = chr::floor<chr::days>(seconds);
    const chr::year_month_day date{day};
    const chr::hh_mm_ss clock{seconds - day};
    char text[kTextRoom];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::optional<DateStamp::TimePoint> DateStamp::Parse(std::string_view text) {
    return services::ParseUtcIso8601(text);
}

}  // namespace game
