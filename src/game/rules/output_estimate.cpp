/*
 * Turns upgrade levels into speeds, intervals and load times, and estimates credit per minute from
 * them. The level functions compound a start value through FeatureGrown or FeatureShrunk, and
 * their results serve as the interval and load time of the two estimates. FormulaOutput works from
 * a product value and the interval, TableOutput from a package value and truck trips. Nothing here
 * keeps state.
 */
#include "game/rules/output_estimate.h"

#include <algorithm>
#include <cmath>

#include "game/rules/game_data.h"
#include "game/rules/package_value.h"

namespace game::rules {

float FeatureGrown(float start, float featureImpact, int level) {
    float value = start;
    // Level 1 and anything below it return the start value unchanged; start 2 with impact 0.5 at
    // level 3 gives 2, 3, 4.5.
    for (int l = 1; l < level; ++l) {
        value = value + value * featureImpact;
    }
    return value;
}

float FeatureShrunk(float start, float featureImpact, int level) {
    float value = start;
    for (int l = 1; l < level; ++l) {
        value = value - value * featureImpact;
    }
    return value;
}

bool HasProductInterval(const GameData& data) {
    return data.FactorySpeed_StartVal > 0;
}

float StartProductInterval(const GameData& data) {
    // The test also guards the division against a start value of zero.
    return HasProductInterval(data) ? static_cast<float>(60 / data.FactorySpeed_StartVal) : 60.f;
}

float ProductInterval(const GameData& data, int speedLevel) {
    return FeatureShrunk(StartProductInterval(data), data.FactorySpeed_FeatureImpact, speedLevel);
}

float PackageSpeed(const GameData& data, int speedLevel) {
    return FeatureGrown(kStartPackageSpeed, data.FactorySpeed_FeatureImpact, speedLevel);
}

float WorkerSpeed(const GameData& data, int speedLevel) {
    return FeatureGrown(static_cast<float>(data.WorkerSpeed_StartVal), data.WorkerSpeed_FeatureImpact,
                        speedLevel);
}

float TruckLoadTime(const GameData& data, int loadLevel) {
    return FeatureShrunk(static_cast<float>(data.TruckLoad_StartVal), data.TruckLoad_FeatureImpact,
                         loadLevel);
}

int MaxTrucksForLoadTime(float loadTime) {
    const float t = loadTime;
    // The bounds are strict, so exactly 1.5 gives 5 and exactly 5 gives 10.
    if (t < 1.5f) {
        return 4;
    }
    if (t < 2.f) {
        return 5;
    }
    if (t < 2.5f) {
        return 6;
    }
    if (t < 3.f) {
        return 7;
    }
    if (t < 4.5f) {
        return 8;
    }
    if (t < 5.f) {
        return 9;
    }
    return 10;
}

BigInteger FormulaOutput(double productValue, int managerMultiplier, int lines, float boost, float interval) {
    // Kept apart from the output so that the overflow branch can tell which of the two left the
    // double range.
    const double value = productValue * static_cast<double>(managerMultiplier);
    const float perMinute = 60.f / interval;
    const double output =
        value * static_cast<double>(lines) * static_cast<double>(boost) * static_cast<double>(perMinute);
    if (std::isfinite(output)) {
        return BigInteger::FromDoubleTrunc(output);
    }
    // A value within the double range whose output is not: the output worked out exactly.
    return std::isfinite(value)
               ? ExactFormulaOutput(BigInteger::FromDoubleTrunc(value), lines, boost, interval)
               : BigInteger();
}

BigInteger TableOutput(const GameData& data, const BigInteger& packageValue, int routeTrucks, float loadTime,
                       float boost, int lines) {
    // Five trucks at load time 2 stay five, as the limit there is 6. With TruckLoad_StartVal 4 the
    // cycle is 40 / 5 + 4 / 2 = 10, and two lines at boost 1 make 6 x 2 = 12 trips.
    const int t = std::min(routeTrucks, MaxTrucksForLoadTime(loadTime));
    const float cycle = 40.f / static_cast<float>(t) + static_cast<float>(data.TruckLoad_StartVal) / loadTime;
    const float trips = (60.f / cycle) * (boost * static_cast<float>(lines));
    return std::isfinite(trips) ? packageValue * BigInteger::FromDoubleTrunc(static_cast<double>(trips))
                                : BigInteger();
}

}  // namespace game::rules
