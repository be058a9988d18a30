/*
 * Multiplies the per-minute credit by the minutes as big integers and applies the percentage in
 * double, turning to exact arithmetic only when that product overflows.
 */
#include "game/rules/offline_earnings.h"

#include <cmath>

namespace game::rules {

std::optional<BigInteger> OfflineEarnings(const BigInteger& creditPerMin, std::int64_t minutes,
                                          float offlineEarningsRate) {
    const BigInteger amount = creditPerMin * BigInteger(minutes);
    const float factor = offlineEarningsRate / 100.f;
    // Keeps NaN and infinity out of both products below.
    if (!std::isfinite(factor)) {
        return std::nullopt;
    }
    const double scaled = amount.ToDouble() * static_cast<double>(factor);
    if (std::isfinite(scaled)) {
        return BigInteger(scaled);
    }
    // Beyond the double range: the same product, worked out exactly.
    return BigInteger::MultiplyTruncated(amount, factor);
}

}  // namespace game::rules
