#include "game/rules/package_value.h"

#include <cmath>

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

}  // namespace game::rules
