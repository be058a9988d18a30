#include "game/rules/package_value.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace game::rules {

double ProductLevelValue(double startValue, float featureImpact, int productLevel) {
    const double i = static_cast<double>(featureImpact);
    double value = startValue;
    for (int p = 0; p < productLevel; ++p) {
        value = value + value * i;
    }
    return value;
}

double ProductValue(double levelValue, float featureImpact, int subStep) {
    const double i = static_cast<double>(featureImpact);
    // Round half to even: the default rounding mode of nearbyint.
    return std::nearbyint(levelValue + levelValue * i * 0.25 * static_cast<double>(subStep));
}

std::optional<std::int64_t> CostMultiplier(const std::vector<int>& costMult, int productLevel, int subStep) {
    const int p = productLevel;
    if (p < 0 || p >= static_cast<int>(costMult.size())) {
        return std::nullopt;
    }
    const auto here = costMult[static_cast<std::size_t>(p)];
    if (p <= kLastBlendedProduct && p + 1 < static_cast<int>(costMult.size())) {
        // The step towards the next level is worked out in single precision and truncated; the
        // level's own multiplier is added exactly (a float would round multipliers above 2^24).
        const auto next = costMult[static_cast<std::size_t>(p) + 1];
        const float step =
            static_cast<float>(subStep) * 0.25f *
            static_cast<float>(static_cast<std::int64_t>(next) - static_cast<std::int64_t>(here));
        return static_cast<std::int64_t>(here) + static_cast<std::int64_t>(step);
    }
    return here;
}

BigInteger FormulaPackageValue(double productValue, int managerMultiplier) {
    const double value = productValue * static_cast<double>(managerMultiplier);
    return std::isfinite(value) ? BigInteger::FromDoubleTrunc(value) : BigInteger();
}

BigInteger TablePackageValue(int managerMultiplier, std::int64_t costMultiplier, int baseCost) {
    // Exact product: the 64-bit one of the tables, without its overflow.
    return BigInteger(managerMultiplier) * BigInteger(costMultiplier) * BigInteger(baseCost);
}

namespace {

// A number 0 or more as numerator / 2^twos, exactly.
struct Binary {
    BigInteger numerator;
    int twos = 0;
};

// A finite double 0 or more, exactly.
Binary Exact(double value) {
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    while (mantissa != 0 && (mantissa & 1) == 0 && exponent < 0) {  // the smallest power of two
        mantissa >>= 1;
        ++exponent;
    }
    if (exponent >= 0) {
        return {BigInteger(mantissa) * BigInteger::Power(BigInteger(2), exponent), 0};
    }
    return {BigInteger(mantissa), -exponent};
}

Binary Times(const Binary& a, const Binary& b) {
    return {a.numerator * b.numerator, a.twos + b.twos};
}

// 1 + x, exactly.
Binary OnePlus(const Binary& x) {
    return {BigInteger::Power(BigInteger(2), x.twos) + x.numerator, x.twos};
}

// The whole part of the number (toward zero), or its nearest whole with ties to even. Dividing by
// 2^k is multiplying by 5^k and dropping k decimal digits.
BigInteger Whole(const Binary& x, bool roundHalfEven) {
    if (x.twos <= 0) {
        return x.numerator * BigInteger::Power(BigInteger(2), -x.twos);
    }
    const auto k = static_cast<std::size_t>(x.twos);
    std::string digits = (x.numerator * BigInteger::Power(BigInteger(5), x.twos)).ToString();
    if (digits.size() <= k) {
        digits.insert(0, k + 1 - digits.size(), '0');
    }
    const std::string dropped = digits.substr(digits.size() - k);
    BigInteger whole = BigInteger::Parse(digits.substr(0, digits.size() - k));
    if (roundHalfEven) {
        const std::string half = "5" + std::string(k - 1, '0');
        const int versus = dropped.compare(half);
        const bool odd = ((digits[digits.size() - k - 1] - '0') & 1) != 0;
        if (versus > 0 || (versus == 0 && odd)) {
            whole += BigInteger(1);
        }
    }
    return whole;
}

}  // namespace

BigInteger ExactFormulaPackageValue(double start, float impact, int level, int subStep, int multiplier) {
    if (!(start >= 0.0) || !std::isfinite(start) || !(impact >= 0.f) || !std::isfinite(impact) || level < 0 ||
        subStep < 0 || multiplier < 0) {
        return BigInteger();
    }
    const Binary rate = Exact(static_cast<double>(impact));
    const Binary grown = OnePlus(rate);
    Binary value = Times(Exact(start), {BigInteger::Power(grown.numerator, level), grown.twos * level});
    // x (1 + impact x subStep / 4)
    value = Times(value, OnePlus({rate.numerator * BigInteger(subStep), rate.twos + 2}));
    return Whole(value, true) * BigInteger(multiplier);
}

BigInteger ExactFormulaOutput(const BigInteger& value, int lines, float boost, float interval) {
    const float perMinute = 60.f / interval;
    if (value.IsNegative() || lines < 0 || !(boost >= 0.f) || !std::isfinite(boost) || !(perMinute >= 0.f) ||
        !std::isfinite(perMinute)) {
        return BigInteger();
    }
    const Binary factors = Times(Exact(static_cast<double>(boost)), Exact(static_cast<double>(perMinute)));
    return Whole({value * BigInteger(lines) * factors.numerator, factors.twos}, false);
}

}  // namespace game::rules
