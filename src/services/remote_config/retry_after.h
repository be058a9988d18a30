#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace services {

// The longest throttling period the client honours, whatever the server asks for.
inline constexpr std::chrono::seconds kMaxThrottlePeriod = std::chrono::hours(24);
// The throttling period used when a 429 answer carries no usable Retry-After.
inline constexpr std::chrono::seconds kDefaultThrottlePeriod = std::chrono::seconds(60);

// Reads an HTTP date in any of the three forms HTTP allows ("Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"). nullopt when it is none.
std::optional<std::chrono::system_clock::time_point> ParseHttpDate(std::string_view text);

// The end of the throttling period a Retry-After value asks for, counted from `now`: a number
// of seconds or an HTTP date. A date in the past gives `now`; the period is capped at
// kMaxThrottlePeriod. nullopt when the value is neither form.
std::optional<std::chrono::system_clock::time_point> ParseRetryAfter(
    std::string_view value, std::chrono::system_clock::time_point now);

}  // namespace services
