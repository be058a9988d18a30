#pragma once

// The formula economy's package value and output past the double range. Below it the factory
// works them out in doubles, rounding as the tuning's single-precision factors say; a value grown
// past about 1.8e308 would become infinite there and pay nothing. These give the same quantities
// exactly (the factors are the same floats, taken at their exact binary values), so that a
// factory past the double range still earns.
#include "game/rules/big_integer.h"

namespace game {

class PackageValue {
  public:
    // nearbyint(start x (1 + impact)^level x (1 + impact x 0.25 x subStep)) x multiplier, the
    // rounding half to even; start and impact 0 or more.
    static BigInteger Formula(double start, float impact, int level, int subStep, int multiplier);
    // value x lines x boost x perMinute, truncated toward zero; every factor 0 or more.
    static BigInteger Output(const BigInteger& value, int lines, float boost, float perMinute);
};

}  // namespace game
