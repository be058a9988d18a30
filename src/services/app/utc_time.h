#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace services {

// "2024-05-01T17:00:00.000Z": UTC, millisecond precision. Used by the event file, the pending
// notifications and the local leaderboard, so every file of the data folder writes time alike.
std::string FormatUtcIso8601(std::chrono::system_clock::time_point time);
// The same into `out`, without allocating; the view is of `out`.
using UtcIso8601Text = char[40];
std::string_view FormatUtcIso8601(std::chrono::system_clock::time_point time, UtcIso8601Text& out);

// A moment in whole seconds (which hold any four-digit year) as the clock's time point; no value
// when the time point's type cannot hold it (about 1678 to 2262 for nanosecond ticks).
std::optional<std::chrono::system_clock::time_point> ToClockTime(std::chrono::sys_seconds moment);

// Reads the form above; the fraction is optional (up to 9 digits) and the zone must be "Z".
// Anything else, a calendar date that does not exist, or a moment outside what a
// system_clock::time_point can hold, gives no value.
std::optional<std::chrono::system_clock::time_point> ParseUtcIso8601(std::string_view text);

}  // namespace services
