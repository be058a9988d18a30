// Package values and output past the double range, exactly.
#include "game/rules/package_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace game {
namespace {

// Repeated doubling in BigInteger keeps the result exact for exponents such as 1100, where a
// double would already be infinite. An n of 0 or less skips the loop and gives 1.
BigInteger PowerOfTwo(int n) {
    BigInteger value(1);
    for (int i = 0; i < n; ++i) {
        value = value * BigInteger(2);
    }
    return value;
}

// Where the doubles are exact (binary fractions), both ways agree.
TEST(PackageValueTest, AgreesWithTheDoubleFormulaWhereThatIsExact) {
    struct Case {
        double start;
        float impact;
        int level;
        int sub;
        int multiplier;
    };
    const Case cases[] = {{12.5, 0.25f, 10, 2, 3}, {4.0, 0.5f, 0, 0, 1},  {12.0, 0.5f, 0, 0, 1},
                          {10.0, 0.5f, 1, 2, 2},   {0.0, 0.75f, 9, 3, 5}, {100.0, 1.0f, 40, 1, 1}};
    // Worked case {10.0, 0.5, 1, 2, 2}: one level turns 10 into 15, two sub-steps add 15 x 0.5 x
    // 0.25 x 2 = 3.75, 18.75 rounds to 19, and the multiplier gives 38. Rounding comes before the
    // multiplier; the other order would give 37.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const double i = static_cast<double>(c.impact);
        double value = c.start;
        for (int p = 0; p < c.level; ++p) {
            value = value + value * i;
        }
        const double final = std::nearbyint(value + value * i * 0.25 * c.sub);
        EXPECT_EQ(rules::ExactFormulaPackageValue(c.start, c.impact, c.level, c.sub, c.multiplier),
                  BigInteger::FromDoubleTrunc(final) * BigInteger(c.multiplier));
    }
}

TEST(PackageValueTest, PastTheDoubleRangeIsExact) {
    // 3 x 2^1100, then x (1 + 1 x 2 / 4) = 4.5 x 2^1100, whole.
    EXPECT_EQ(rules::ExactFormulaPackageValue(3.0, 1.f, 1100, 2, 1), PowerOfTwo(1099) * BigInteger(9));
    // 2^1100 x 3 lines x 1.1f x 2.0, truncated: 1.1f is 9227469 / 2^23.
    const BigInteger output = rules::ExactFormulaOutput(PowerOfTwo(1100), 3, 1.1f, 30.f);
    // The exponent is 1100 - 23 + 1: dividing by 2^23 comes from 1.1f and the last doubling from
    // the factor 2.0. The product has 332 digits, while the largest double has 309.
    EXPECT_EQ(output, PowerOfTwo(1078) * BigInteger(9227469) * BigInteger(3));
    EXPECT_GT(output.ToString().size(), 330u);
}

TEST(PackageValueTest, TiesGoToTheEvenNeighbour) {
    EXPECT_EQ(rules::ExactFormulaPackageValue(4.5, 0.f, 0, 0, 1), BigInteger(4));
    EXPECT_EQ(rules::ExactFormulaPackageValue(13.5, 0.f, 0, 0, 1), BigInteger(14));
    // A hair above the tie must go up to 3; only an exact half looks for the even neighbour.
    EXPECT_EQ(rules::ExactFormulaPackageValue(2.5000001, 0.f, 0, 0, 1), BigInteger(3));
}

TEST(PackageValueTest, ValuesOutsideTheFormulaAreZero) {
    EXPECT_EQ(rules::ExactFormulaPackageValue(-1.0, 0.5f, 1, 0, 1), BigInteger());
    EXPECT_EQ(rules::ExactFormulaPackageValue(1.0, -0.5f, 1, 0, 1), BigInteger());
    EXPECT_EQ(rules::ExactFormulaPackageValue(INFINITY, 0.5f, 1, 0, 1), BigInteger());
    EXPECT_EQ(rules::ExactFormulaOutput(BigInteger(5), 1, NAN, 60.f), BigInteger());
}

}  // namespace
}  // namespace game
