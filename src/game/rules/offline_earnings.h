#pragma once

// Credit paid for the minutes the player was away: the credit-per-minute estimate times the
// minutes times the tuning's offline earnings rate (a percentage).
#include <cstdint>
#include <optional>

#include "game/rules/big_integer.h"

namespace game::rules {

// creditPerMin x minutes, times rate / 100 (worked out in single precision), truncated toward
// zero; exact beyond the double range. std::nullopt when rate / 100 is not a finite number.
std::optional<BigInteger> OfflineEarnings(const BigInteger& creditPerMin, std::int64_t minutes,
                                          float offlineEarningsRate);

}  // namespace game::rules
