#include "game/rules/offline_earnings.h"

#include <cmath>
#include <string>

namespace game::rules {

namespace {

// base^exponent, exactly.
BigInteger Power(int base, int exponent) {
    BigInteger result = 1;
    const BigInteger factor = base;
    for (int i = 0; i < exponent; ++i) {
        result *= factor;
    }
    return result;
}

// amount x factor, truncated toward zero, with no rounding on the way. A float is m x 2^e with an
// integer m of at most 24 bits; for e < 0, x / 2^k = x x 5^k / 10^k, so the quotient is the
// decimal text of amount x m x 5^k without its last k digits.
BigInteger MultiplyExactly(const BigInteger& amount, float factor) {
    int exponent = 0;
    const float fraction = std::frexp(factor, &exponent);
    const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 24));
    exponent -= 24;
    BigInteger product = amount * BigInteger(mantissa);
    if (exponent >= 0) {
        return product * Power(2, exponent);
    }
    const int k = -exponent;
    product *= Power(5, k);
    std::string text = product.ToString();
    const bool negative = !text.empty() && text.front() == '-';
    const std::size_t digits = text.size() - (negative ? 1 : 0);
    if (digits <= static_cast<std::size_t>(k)) {
        return BigInteger();
    }
    text.resize(text.size() - static_cast<std::size_t>(k));
    return BigInteger::Parse(text);
}

}  // namespace

std::optional<BigInteger> OfflineEarnings(const BigInteger& creditPerMin, std::int64_t minutes,
                                          float offlineEarningsRate) {
    const BigInteger amount = creditPerMin * BigInteger(minutes);
    const float factor = offlineEarningsRate / 100.f;
    if (!std::isfinite(factor)) {
        return std::nullopt;
    }
    const double scaled = amount.ToDouble() * static_cast<double>(factor);
    if (std::isfinite(scaled)) {
        return BigInteger(scaled);
    }
    // Beyond the double range: the same product, worked out exactly.
    return MultiplyExactly(amount, factor);
}

}  // namespace game::rules
