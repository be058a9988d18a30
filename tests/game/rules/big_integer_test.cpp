/*
 * Checks BigInteger's arithmetic, conversions, parsing and copying against results worked out
 * without it: decimal strings added and multiplied digit by digit, 128-bit integers, and literal
 * texts. A typical check builds its operands as text, parses them, does the operation on both
 * sides and compares printed digits, so Parse and ToString take part in far more tests than their
 * own. The text helpers build on each other: bare magnitudes first, then the signed Dec, then the
 * tables and limb patterns made from them. Random operands come from generators with fixed seeds,
 * so a failing case comes back on the next run of the same build.
 */
#include "game/rules/big_integer.h"

#include "game/rules/price_ladder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using game::BigInteger;
// The 128-bit types are a GCC and Clang extension, and __extension__ keeps pedantic builds quiet
// about them. They hold any sum, difference or product of two 64-bit operands exactly, which makes
// them a second reference beside the strings.
__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

// ---------------------------------------------------------------------------------------------
// An independent reference: signed decimal strings with schoolbook arithmetic.

std::string StripZeros(std::string digits) {
    // npos comes back for an empty string as well as for one of zeros only, and both become "0".
    // Zero therefore has a single spelling, which the length comparison in MagCompare and the
    // tests for "0" further down depend on.
    const auto first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

// Both inputs must be stripped of leading zeros: then the longer one is larger, and equal lengths
// compare as text. "10" beats "9" by length, but an unstripped "09" would wrongly beat "9" too.
// The result is exactly -1, 0 or 1, so DecCompare can be held equal to BigInteger::Compare.
int MagCompare(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Works from the last digit and goes on past both ends while a carry is left. For "99" + "1" the
// digits pushed are 0, 0 and then the lone carry 1, and reversing them gives "100".
std::string MagAdd(const std::string& a, const std::string& b) {
    std::string r;
    int carry = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        int s = carry;
        if (i < a.size())
            s += a[a.size() - 1 - i] - '0';
        if (i < b.size())
            s += b[b.size() - 1 - i] - '0';
        r.push_back(static_cast<char>('0' + s % 10));
        carry = s / 10;
    }
    std::reverse(r.begin(), r.end());
    return StripZeros(r);
}

// a - b for a >= b.
std::string MagSub(const std::string& a, const std::string& b) {
    std::string r;
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int d = a[a.size() - 1 - i] - '0' - borrow;
        if (i < b.size())
            d -= b[b.size() - 1 - i] - '0';
        // The lowest possible d is 0 - 1 - 9 = -10, so d + 10 is not negative and the remainder is
        // a valid digit. In 100 - 1 the digits come out as 9, 9, 0 with the borrow passed twice,
        // and stripping turns "099" into "99".
        borrow = d < 0 ? 1 : 0;
        r.push_back(static_cast<char>('0' + (d + 10) % 10));
    }
    std::reverse(r.begin(), r.end());
    return StripZeros(r);
}

// The cells run from the most significant digit, one for each digit the product can have. Digit i
// times digit j goes to cell i + j + 1, which leaves cell 0 free for the last carry. "12" x "34"
// collects 0, 3, 10, 8 and, after carrying, 0, 4, 0, 8: "408".
std::string MagMul(const std::string& a, const std::string& b) {
    std::vector<int> acc(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) {
            acc[i + j + 1] += (a[i] - '0') * (b[j] - '0');
        }
    }
    // Carrying waits until the columns are complete, so cells hold sums above 9 until here. The
    // loop ends at k = 1 because each pass writes to cell k - 1.
    for (std::size_t k = acc.size(); k-- > 1;) {
        acc[k - 1] += acc[k] / 10;
        acc[k] %= 10;
    }
    std::string r;
    for (int d : acc)
        r.push_back(static_cast<char>('0' + d));
    return StripZeros(r);
}

// A signed decimal: the sign apart from a stripped magnitude. Zero must not be marked negative,
// and the functions that build a Dec clear the flag for it; otherwise Text would print "-0" and
// DecCompare would put that zero below the ordinary one.
struct Dec {
    bool negative = false;
    std::string mag = "0";
    // Takes an optional minus and then plain digits, without checking them; a plus sign would end
    // up inside the magnitude. An empty text and "-000" both give plain zero.
    static Dec Of(const std::string& text) {
        Dec d;
        d.negative = !text.empty() && text[0] == '-';
        d.mag = StripZeros(d.negative ? text.substr(1) : text);
        if (d.mag == "0")
            d.negative = false;
        return d;
    }
    std::string Text() const { return (negative ? "-" : "") + mag; }
};

// Equal signs add the magnitudes. Unequal signs subtract the smaller from the larger, since MagSub
// needs that order, and keep the sign of the larger: -7 + 5 gives magnitude 2 and a minus. Equal
// magnitudes would leave a's sign on a zero, so the last check clears it. Subtraction is this
// function with DecNeg on the second operand.
Dec DecAdd(const Dec& a, const Dec& b) {
    Dec r;
    if (a.negative == b.negative) {
        r.mag = MagAdd(a.mag, b.mag);
        r.negative = a.negative;
    } else if (MagCompare(a.mag, b.mag) >= 0) {
        r.mag = MagSub(a.mag, b.mag);
        r.negative = a.negative;
    } else {
        r.mag = MagSub(b.mag, a.mag);
        r.negative = b.negative;
    }
    if (r.mag == "0")
        r.negative = false;
    return r;
}

Dec DecNeg(Dec a) {
    if (a.mag != "0")
        a.negative = !a.negative;
    return a;
}

Dec DecMul(const Dec& a, const Dec& b) {
    Dec r;
    r.mag = MagMul(a.mag, b.mag);
    r.negative = r.mag != "0" && a.negative != b.negative;
    return r;
}

// Different signs settle the order at once, which is right only because zero is kept non-negative.
// Between two negatives the larger magnitude is the smaller value, so the result is flipped: -7
// against -5 compares as 1 by magnitude and returns -1.
int DecCompare(const Dec& a, const Dec& b) {
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    const int m = MagCompare(a.mag, b.mag);
    return a.negative ? -m : m;
}

// Doubles "1" k times by adding it to itself, so it rests on MagAdd alone and a k of 0 gives "1".
std::string Pow2Text(int k) {
    std::string r = "1";
    for (int i = 0; i < k; ++i)
        r = MagAdd(r, r);
    return r;
}

std::string Pow10Text(int k) {
    return "1" + std::string(static_cast<std::size_t>(k), '0');
}

// std::to_string has no 128-bit overload, so the digits are peeled off from the low end, the minus
// is pushed last and the whole is reversed: -120 is built as "021-". Zero returns early because
// the loop would produce no digit for it.
std::string I128Text(i128 v) {
    if (v == 0)
        return "0";
    const bool negative = v < 0;
    // The negation is done unsigned because the magnitude of the lowest i128 does not fit in the
    // signed type; inverting the bits and adding 1 gives the right magnitude for it as well.
    u128 m = negative ? ~static_cast<u128>(v) + 1 : static_cast<u128>(v);
    std::string r;
    while (m != 0) {
        r.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    }
    if (negative)
        r.push_back('-');
    std::reverse(r.begin(), r.end());
    return r;
}

// A 128-bit value reaches BigInteger as decimal text, so the checks that use this also depend on
// Parse.
BigInteger FromI128(i128 v) {
    return BigInteger::Parse(I128Text(v));
}

// Gives 1 to maxDigits digits, and maxDigits must be at least 1 because it is used as a divisor.
// The first digit is 1 to 9, so the text is already stripped and is not zero.
std::string RandomDigits(std::mt19937_64& rng, std::size_t maxDigits) {
    const std::size_t n = 1 + rng() % maxDigits;
    std::string s;
    s.push_back(static_cast<char>('1' + rng() % 9));
    for (std::size_t i = 1; i < n; ++i)
        s.push_back(static_cast<char>('0' + rng() % 10));
    return s;
}

// About one draw in sixteen is zero, which RandomDigits cannot produce. Without it the zero
// operand and its sign rules would be missing from the random tests.
std::string RandomSigned(std::mt19937_64& rng, std::size_t maxDigits) {
    if (rng() % 16 == 0)
        return "0";
    return (rng() % 2 ? "-" : "") + RandomDigits(rng, maxDigits);
}

// ---------------------------------------------------------------------------------------------

TEST(BigIntegerTest, DefaultIsZero) {
    const BigInteger zero;
    EXPECT_TRUE(zero.IsZero());
    EXPECT_EQ(zero.Sign(), 0);
    EXPECT_EQ(zero.ToString(), "0");
    EXPECT_EQ(zero, 0);
}

// The minimum values are the delicate ones: the magnitude of the lowest int64 is 2^63, one more
// than the type can hold, so it has to be formed unsigned. The uint64 maximum has all 64 bits set
// and must not be read as -1.
TEST(BigIntegerTest, FromIntegersIsExact) {
    EXPECT_EQ(BigInteger(std::numeric_limits<std::int32_t>::min()).ToString(), "-2147483648");
    EXPECT_EQ(BigInteger(std::numeric_limits<std::int32_t>::max()).ToString(), "2147483647");
    EXPECT_EQ(BigInteger(std::numeric_limits<std::int64_t>::min()).ToString(), "-9223372036854775808");
    EXPECT_EQ(BigInteger(std::numeric_limits<std::int64_t>::max()).ToString(), "9223372036854775807");
    EXPECT_EQ(BigInteger(std::numeric_limits<std::uint64_t>::max()).ToString(), "18446744073709551615");
    EXPECT_EQ(BigInteger(-250).ToString(), "-250");
    EXPECT_EQ(BigInteger(0LL).ToString(), "0");
}

// The expected texts are the exact values of the doubles, not of the literals: the double nearest
// to 1e23 is 99999999999999991611392. DBL_MAX is (2^53 - 1) x 2^971, built here by the string
// arithmetic. Negative values above -1 must print as "0" without a minus. The constructor and
// FromDoubleTrunc have to agree on each row.
TEST(BigIntegerTest, FromDoubleTruncatesTowardZero) {
    const struct {
        double value;
        std::string text;
    } cases[] = {
        {2.9, "2"},
        {-2.9, "-2"},
        {0.5, "0"},
        {-0.5, "0"},
        {-0.0, "0"},
        {0.0, "0"},
        {1e-300, "0"},
        {2251799813685248.5, "2251799813685248"},
        {-2251799813685248.5, "-2251799813685248"},
        {9223372036854775807.0, "9223372036854775808"},  // rounds to 2^63 as a double
        {-9223372036854775808.0, "-9223372036854775808"},
        {18446744073709549568.0, "18446744073709549568"},  // largest double below 2^64
        {18446744073709551616.0, "18446744073709551616"},  // 2^64
        {1e20, "100000000000000000000"},
        {1e22, "10000000000000000000000"},
        {1e23, "99999999999999991611392"},
        {-1e23, "-99999999999999991611392"},
        {std::ldexp(1.0, 127), Pow2Text(127)},
        {std::ldexp(1.0, 128), Pow2Text(128)},
        {std::ldexp(3.0, 200), MagMul("3", Pow2Text(200))},
        {DBL_MAX, MagMul("9007199254740991", Pow2Text(971))},
        {-DBL_MAX, "-" + MagMul("9007199254740991", Pow2Text(971))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(BigInteger(c.value).ToString(), c.text);
        EXPECT_EQ(BigInteger::FromDoubleTrunc(c.value).ToString(), c.text);
    }
}

TEST(BigIntegerTest, FloatIsWidenedBeforeTruncation) {
    // 0.105f is 0.104999996721...; 1000 times it stays below 105.
    EXPECT_EQ(BigInteger(104.99999f), 104);
    EXPECT_EQ(BigInteger(-2.75f), -2);
    EXPECT_EQ(BigInteger(16777217.0f), 16777216);  // not representable as float
}

TEST(BigIntegerTest, GrowthStepTruncatesTheSinglePrecisionProduct) {
    // The rate is widened to double before multiplying, and the product is cut, not rounded. 1000
    // x 0.104999996721 is 104.999996721, so 104 is added and the sum is 1104 rather than 1105.
    const auto step = [](const BigInteger& x, float rate) {
        return x + BigInteger::FromDoubleTrunc(x.ToDouble() * static_cast<double>(rate));
    };
    EXPECT_EQ(step(BigInteger(1000), 0.105f), 1104);
    // 10^10 at 0.2f (0.20000000298...) gives 2,000,000,029.8..., truncated.
    EXPECT_EQ(BigInteger::FromDoubleTrunc(1e10 * static_cast<double>(0.2f)), 2000000029);
    // Cutting toward zero makes growth of a negative amount mirror the positive one. Rounding down
    // would take off 105 and give -1105.
    EXPECT_EQ(step(BigInteger(-1000), 0.105f), -1104);
}

TEST(BigIntegerTest, NonFiniteDoubleIsAnError) {
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        // The braces matter: written with parentheses, BigInteger(bad) as a statement would
        // declare a new variable named bad instead of converting the value.
        EXPECT_THROW(BigInteger{bad}, BigInteger::NonFiniteError);
        // EXPECT_THROW also accepts derived types, so this line holds the error to being catchable
        // as std::domain_error.
        EXPECT_THROW(BigInteger::FromDoubleTrunc(bad), std::domain_error);
    }
    EXPECT_THROW(BigInteger(std::numeric_limits<float>::infinity()), BigInteger::NonFiniteError);
    // Overflow of a growth step on a huge amount ends up here too.
    const BigInteger huge = BigInteger::Parse("1" + std::string(308, '0'));
    // 10^308 still fits in a double, but 1000 times that is past DBL_MAX and becomes infinity
    // before FromDoubleTrunc sees it.
    EXPECT_THROW(BigInteger::FromDoubleTrunc(huge.ToDouble() * 1000.0), BigInteger::NonFiniteError);
}

// Doubles are 2^12 apart just above 2^64 and 2^48 apart just above 2^100, so the halfway points
// lie at 2^11 and 2^47. 2^64 + 3 x 2^11 is halfway between the first and second doubles above 2^64
// and goes to the second, whose mantissa is even. Amounts past the double range give an infinity
// of the same sign rather than an error, unlike the conversion the other way. The comparison is
// exact, with no tolerance.
TEST(BigIntegerTest, ToDoubleIsCorrectlyRounded) {
    const double p64 = std::ldexp(1.0, 64);
    const double p100 = std::ldexp(1.0, 100);
    const struct {
        std::string text;
        double expected;
    } cases[] = {
        {"0", 0.0},
        {"-1", -1.0},
        {"9007199254740993", 9007199254740992.0},  // 2^53 + 1: tie, to even
        {"9007199254740995", 9007199254740996.0},  // 2^53 + 3: tie, to even
        {Pow2Text(64), p64},
        // 2^64 + 2^11 is halfway between 2^64 and its successor: ties go to even.
        {MagAdd(Pow2Text(64), Pow2Text(11)), p64},
        {MagAdd(Pow2Text(64), MagMul("3", Pow2Text(11))), p64 + std::ldexp(1.0, 13)},
        // Just above the halfway point rounds up.
        {MagAdd(MagAdd(Pow2Text(64), Pow2Text(11)), "1"), p64 + std::ldexp(1.0, 12)},
        // Halfway at 2^100 and a set bit far below the top 64 bits: must round up.
        {MagAdd(Pow2Text(100), MagAdd(Pow2Text(47), "1")), p100 + std::ldexp(1.0, 48)},
        {MagAdd(Pow2Text(100), Pow2Text(47)), p100},
        {"-" + MagAdd(Pow2Text(100), MagAdd(Pow2Text(47), "1")), -(p100 + std::ldexp(1.0, 48))},
        {"100000000000000000000000", 1e23},
        {MagMul("9007199254740991", Pow2Text(971)), DBL_MAX},
        // Halfway between DBL_MAX and 2^1024 rounds to even, which is beyond the range.
        {MagSub(Pow2Text(1024), Pow2Text(970)), HUGE_VAL},
        {MagSub(MagSub(Pow2Text(1024), Pow2Text(970)), "1"), DBL_MAX},
        {Pow2Text(1024), HUGE_VAL},
        {"-" + Pow2Text(2000), -HUGE_VAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BigInteger::Parse(c.text).ToDouble(), c.expected);
    }
}

TEST(BigIntegerTest, ToDoubleMatchesCompilerConversionOf128BitValues) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        // Random bit lengths so that every limb boundary and rounding position is hit.
        const int bits = 1 + static_cast<int>(rng() % 126);
        u128 m = (static_cast<u128>(rng()) << 64) | rng();
        // bits is 1 to 126, so the shift is 2 to 127 and stays below the type's width, where it
        // would be undefined. The value also stays below 2^126, so negating it fits in i128.
        m >>= (128 - bits);
        // A double keeps 53 bits. In a value that fills its bits, bit number bits - 54 is the
        // first one dropped, the bit that decides the rounding: for 100 bits it is bit 46, just
        // under the last kept bit 47.
        if (rng() % 4 == 0)
            m |= (static_cast<u128>(1) << (bits > 60 ? bits - 54 : 0));  // near ties
        const i128 v = rng() % 2 ? -static_cast<i128>(m) : static_cast<i128>(m);
        ASSERT_EQ(FromI128(v).ToDouble(), static_cast<double>(v)) << I128Text(v);
    }
}

BigInteger Abs(const BigInteger& v) {
    return v.IsNegative() ? -v : v;
}

// d is the double nearest to v: no neighbour of d is closer, and a tie went to the even mantissa.
void ExpectNearest(const BigInteger& v, double d) {
    ASSERT_TRUE(std::isfinite(d)) << v.ToString();
    // A double of 2^53 or more is a whole number, so BigInteger(d) loses nothing and the error is
    // an exact difference. Callers must pass values at least that large; below that, d could have
    // a fraction that the conversion would cut off.
    const BigInteger error = Abs(v - BigInteger(d));
    for (const double neighbour : {std::nextafter(d, HUGE_VAL), std::nextafter(d, -HUGE_VAL)}) {
        // The neighbour above DBL_MAX is infinity, and converting that to BigInteger would throw.
        if (!std::isfinite(neighbour))
            continue;
        const BigInteger other = Abs(v - BigInteger(neighbour));
        ASSERT_LE(error, other) << v.ToString();
        if (error == other) {
            int exponent = 0;
            // frexp gives a fraction of at least one half and below one, and 2^53 times that is
            // the whole 53-bit mantissa, so the remainder by 2 tells whether it is even. For a
            // negative d the remainder may be -0.0, which still compares equal to 0.0.
            const double mantissa = std::ldexp(std::frexp(d, &exponent), 53);
            ASSERT_EQ(std::fmod(mantissa, 2.0), 0.0) << "tie not to even: " << v.ToString();
        }
    }
}

TEST(BigIntegerTest, ToDoubleIsNearestForWideValues) {
    // Three to sixteen limbs (inline and heap), random bits and values right at and next to ties.
    std::mt19937_64 rng(5);
    // This is 2^64, which no 64-bit literal can hold. Multiplying by it moves a value up one limb,
    // so the loop below builds v from its top limb down, adding a random limb at the bottom each
    // time.
    const BigInteger limbBase = BigInteger(std::numeric_limits<std::uint64_t>::max()) + BigInteger(1);
    for (int i = 0; i < 3000; ++i) {
        const int limbs = 3 + static_cast<int>(rng() % 14);
        BigInteger v(rng() >> 1);  // at most 1023 bits: inside the double range
        for (int k = 1; k < limbs; ++k)
            v = v * limbBase + BigInteger(rng());
        if (rng() % 2 == 0) {
            // Exactly halfway between two doubles, or one unit either side of it.
            const double d = v.ToDouble();
            // Half the gap between d and the next double upward. That next double is finite
            // because v stays below 2^1023.
            const double half = (std::nextafter(d, HUGE_VAL) - d) / 2;
            if (half >= 1) {
                // Nudge by one bit anywhere below the rounding position.
                int halfExponent = 0;
                // half is a power of two, and frexp reports an exponent one above its own: for
                // 2^11 it gives 12, so the nudge is 2^0 to 2^11. No nudge is larger than half, so
                // v stays between d and the next double and the nearest choice remains a close
                // one. The two draws below may both apply and cancel, which keeps the tie.
                std::frexp(half, &halfExponent);
                const double nudge =
                    std::ldexp(1.0, static_cast<int>(rng() % static_cast<unsigned>(halfExponent)));
                v = BigInteger(d) + BigInteger(half);
                if (rng() % 3 == 0)
                    v += BigInteger(nudge);
                if (rng() % 3 == 0)
                    v -= BigInteger(nudge);
            }
        }
        if (rng() % 2 == 0)
            v.Negate();
        ExpectNearest(v, v.ToDouble());
    }
}

TEST(BigIntegerTest, ArithmeticMatches128BitReference) {
    std::mt19937_64 rng(11);
    const auto random64 = [&] {
        const int bits = static_cast<int>(rng() % 64);
        // A shift by 64 is undefined, so zero bits is a case of its own. With at most 63 bits, m
        // and -m both fit in int64. Drawing the length first makes small operands as common as
        // large ones.
        const auto m = bits == 0 ? std::int64_t{0} : static_cast<std::int64_t>(rng() >> (64 - bits));
        return rng() % 2 ? -m : m;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::int64_t a = random64();
        const std::int64_t b = random64();
        const BigInteger x(a);
        const BigInteger y(b);
        const i128 sum = static_cast<i128>(a) + b;
        const i128 difference = static_cast<i128>(a) - b;
        const i128 product = static_cast<i128>(a) * b;
        ASSERT_EQ((x + y).ToString(), I128Text(sum)) << a << " + " << b;
        ASSERT_EQ((x - y).ToString(), I128Text(difference)) << a << " - " << b;
        ASSERT_EQ((x * y).ToString(), I128Text(product)) << a << " * " << b;
        ASSERT_EQ((-x).ToString(), I128Text(-static_cast<i128>(a)));
        // The expression yields exactly -1, 0 or 1, so Compare and CompareTo are held to those
        // values and not just to the right sign.
        ASSERT_EQ(BigInteger::Compare(x, y), (a > b) - (a < b)) << a << " <=> " << b;
        ASSERT_EQ(x.CompareTo(b), (a > b) - (a < b));
        ASSERT_EQ(x < y, a < b);
        ASSERT_EQ(x == y, a == b);
        ASSERT_EQ(x != b, a != b);
        ASSERT_EQ(x >= b, a >= b);
        // Two-limb sums and differences of the products.
        const i128 p2 = static_cast<i128>(b) * a + a;
        ASSERT_EQ((x * y + x).ToString(), I128Text(p2));
        // p2 is a x b + a, so product minus p2 is -a: two values that may need two limbs each
        // cancel to a single limb or to zero. The comparison below likewise sees two amounts that
        // can differ only in their low limb.
        ASSERT_EQ(FromI128(product) - FromI128(p2), FromI128(product - p2));
        ASSERT_EQ(FromI128(product) < FromI128(p2), product < p2);
    }
}

TEST(BigIntegerTest, LargeArithmeticMatchesDecimalReference) {
    std::mt19937_64 rng(13);
    for (int i = 0; i < 1500; ++i) {
        // Up to 200 digits: inline (up to 4 limbs) and heap magnitudes, and both mixed.
        const std::string a = RandomSigned(rng, i % 2 ? 45 : 200);
        const std::string b = RandomSigned(rng, i % 3 ? 45 : 200);
        const Dec da = Dec::Of(a);
        const Dec db = Dec::Of(b);
        const BigInteger x = BigInteger::Parse(a);
        const BigInteger y = BigInteger::Parse(b);
        ASSERT_EQ(x.ToString(), da.Text());
        ASSERT_EQ((x + y).ToString(), DecAdd(da, db).Text()) << a << " + " << b;
        ASSERT_EQ((x - y).ToString(), DecAdd(da, DecNeg(db)).Text()) << a << " - " << b;
        ASSERT_EQ((x * y).ToString(), DecMul(da, db).Text()) << a << " * " << b;
        ASSERT_EQ(BigInteger::Compare(x, y), DecCompare(da, db)) << a << " <=> " << b;
        // One object goes through all three compound operators, giving x * y + x - y, so a wrong
        // limb or size left by one step shows up in the next.
        BigInteger acc = x;
        acc *= y;
        acc += x;
        acc -= y;
        ASSERT_EQ(acc.ToString(), DecAdd(DecAdd(DecMul(da, db), da), DecNeg(db)).Text());
    }
}

// ---------------------------------------------------------------------------------------------
// Adding a truncated double (the growth step) and products across limb boundaries, against the
// decimal reference.

// The whole part of a finite double, toward zero, as signed decimal text: its 53-bit mantissa
// times 2^e, or shifted right when e < 0.
Dec TruncText(double d) {
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(d), &exponent);
    // The fraction times 2^53 is a whole number, and taking 53 off the exponent keeps the value
    // equal to mantissa x 2^exponent. For 1.5 the mantissa is 0.75 x 2^53 and the exponent -52;
    // shifting right by 52 leaves 1.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    Dec r;
    if (exponent >= 0) {
        r.mag = MagMul(std::to_string(mantissa), Pow2Text(exponent));
    } else {
        // The mantissa is below 2^53, so a shift of 64 or more can only mean zero, and it is
        // answered separately because shifting a 64-bit value that far is undefined.
        r.mag = -exponent >= 64 ? "0" : std::to_string(mantissa >> -exponent);
    }
    r.negative = d < 0 && r.mag != "0";
    return r;
}

// Amounts of 1 to 130 digits, and the values on both sides of every limb boundary up to nine
// limbs (2^64k - 1 carries through every limb).
std::vector<std::string> WidthTable() {
    std::vector<std::string> texts = {"0", "1", "9", "999"};
    std::mt19937_64 rng(29);
    for (std::size_t digits = 1; digits <= 130; ++digits) {
        // Starting from one non-zero digit and filling up gives exactly the wanted length.
        // RandomDigits called with the full length would pick a random length up to it.
        std::string t = RandomDigits(rng, 1);
        while (t.size() < digits)
            t.push_back(static_cast<char>('0' + rng() % 10));
        texts.push_back(t);
        texts.push_back(std::string(digits, '9'));
    }
    for (int k = 1; k <= 9; ++k) {
        const std::string p = Pow2Text(64 * k);
        texts.push_back(MagSub(p, "1"));
        texts.push_back(p);
        texts.push_back(MagAdd(p, "1"));
    }
    return texts;
}

TEST(BigIntegerTest, AddTruncatedMatchesDecimalReference) {
    // Doubles at the edges: below one, the 2^53 and 2^64 boundaries, every limb offset of the
    // mantissa, the end of the inline fast path (2^448) and past it, and negatives.
    std::vector<double> steps = {0.0,
                                 0.999999,
                                 1.0,
                                 1.5,
                                 9007199254740991.0,
                                 9007199254740992.0,
                                 std::nextafter(0x1p64, 0.0),
                                 0x1p64,
                                 std::nextafter(0x1p64, HUGE_VAL),
                                 std::nextafter(0x1p448, 0.0),
                                 0x1p448,
                                 0x1p500,
                                 DBL_MAX};
    // These doubles have all 53 mantissa bits set. The stride of 13 shares no factor with 64, so
    // the 36 exponents put the mantissa at 36 different bit offsets within a limb, many of them
    // straddling two limbs.
    for (int bits = 60; bits < 520; bits += 13)
        steps.push_back(std::ldexp(0x1.fffffffffffffp0, bits));
    // The count is saved first because the loop appends to the vector it reads; testing against
    // steps.size() would not end.
    const std::size_t positives = steps.size();
    for (std::size_t i = 0; i < positives; ++i)
        steps.push_back(-steps[i]);
    // Each step is used with every text of the table, so its reference value is worked out once;
    // entry i belongs to steps[i].
    std::vector<Dec> truncated;
    for (const double step : steps)
        truncated.push_back(TruncText(step));
    for (const std::string& text : WidthTable()) {
        for (const std::string& signedText : {text, "-" + text}) {
            for (std::size_t i = 0; i < steps.size(); ++i) {
                SCOPED_TRACE(signedText + " + " + std::to_string(steps[i]));
                BigInteger x = BigInteger::Parse(signedText);
                x.AddTruncated(steps[i]);
                const Dec expected = DecAdd(Dec::Of(signedText), truncated[i]);
                ASSERT_EQ(x.ToString(), expected.Text());
                // The sum behaves as any other value afterwards (no stale high limbs).
                ASSERT_EQ((x - x).ToString(), "0");
                ASSERT_EQ((x + BigInteger(1)).ToString(), DecAdd(expected, Dec::Of("1")).Text());
            }
        }
    }
    BigInteger x(5);
    EXPECT_THROW(x.AddTruncated(std::numeric_limits<double>::quiet_NaN()), BigInteger::NonFiniteError);
    EXPECT_THROW(x.AddTruncated(-HUGE_VAL), BigInteger::NonFiniteError);
    // After both errors x must still be 5: a refused step may not leave a partial change.
    EXPECT_EQ(x, 5);
}

TEST(BigIntegerTest, GrowthStepMatchesDecimalReference) {
    // x + trunc(nearest double of x times the rate widened to double): rates near 1, large ones,
    // powers of two, tiny ones and the game's usual ones, on amounts of every width.
    const float rates[] = {0.105f,     0.2f,          1.15f, 0.07f, 0.35f, 1.0f,       0.99999994f,
                           1.0000001f, 0.25f,         0.5f,  2.0f,  64.f,  16777215.f, 1e6f,
                           1e-7f,      3.0517578e-5f, 0.0f,  -0.5f, 1e30f, 0.1f,       0.33333334f};
    for (const std::string& text : WidthTable()) {
        const BigInteger x = BigInteger::Parse(text);
        for (const float rate : rates) {
            SCOPED_TRACE(text + " at " + std::to_string(rate));
            // Two roundings happen before the cut: x to the nearest double, then the product. The
            // reference starts from this same double, so the test holds GrowthStep to these
            // roundings, the truncation and the exact addition. The largest amounts, near 2^576,
            // times 1e30 are still well inside the double range.
            const double step = x.ToDouble() * static_cast<double>(rate);
            ASSERT_EQ(game::rules::GrowthStep(x, rate).ToString(),
                      DecAdd(Dec::Of(text), TruncText(step)).Text());
        }
    }
}

TEST(BigIntegerTest, ProductsAcrossLimbBoundariesMatchDecimalReference) {
    // Factors of 1 to 10 limbs with every bit set (the longest carries) and random ones: products
    // inline, on the stack then inline, and on the heap.
    std::mt19937_64 rng(31);
    for (int i = 1; i <= 10; ++i) {
        for (int j = 1; j <= 10; ++j) {
            const std::string ones[] = {MagSub(Pow2Text(64 * i), "1"), MagSub(Pow2Text(64 * j), "1")};
            // 10^19 is below 2^64, so 19 x i digits always fit in i limbs.
            const std::string randoms[] = {RandomDigits(rng, static_cast<std::size_t>(19 * i)),
                                           RandomDigits(rng, static_cast<std::size_t>(19 * j))};
            for (const auto* pair : {ones, randoms}) {
                SCOPED_TRACE(pair[0] + " x " + pair[1]);
                const BigInteger a = BigInteger::Parse(pair[0]);
                const BigInteger b = BigInteger::Parse("-" + pair[1]);
                ASSERT_EQ((a * b).ToString(), "-" + MagMul(pair[0], pair[1]));
                BigInteger c = b;
                c *= a;
                ASSERT_EQ(c, a * b);
                // a * -b is the exact opposite of c, so the sum must cancel completely and print
                // no minus.
                ASSERT_EQ((c + a * -b).ToString(), "0");
            }
        }
    }
}

// A magnitude from its limbs, least significant first, as decimal text worked out by the
// reference's own arithmetic.
std::string LimbsText(const std::vector<std::uint64_t>& limbs) {
    // Goes from the top limb down, multiplying by 2^64 before adding the next: the limbs {5, 1}
    // give 1 x 2^64 + 5. The decrement inside the condition lets the unsigned index reach 0
    // without wrapping first.
    const std::string base = Pow2Text(64);
    std::string r = "0";
    for (std::size_t k = limbs.size(); k-- > 0;) {
        r = MagAdd(MagMul(r, base), std::to_string(limbs[k]));
    }
    return r;
}

TEST(BigIntegerTest, ProductsInPlaceMatchDecimalReferenceForEveryPairOfSizes) {
    // Factors of exactly 1 to 8 limbs (every unrolled kernel, both orders, and the products past
    // the inline limbs), in limb patterns that carry across limb edges: every bit set, the top bit
    // of each limb only, full and empty limbs in turn, random limbs. Each product goes into values
    // of other sizes (zero, the widest inline value, a heap value, a negative one), whose old limbs
    // must not show through, and into one of its own factors.
    std::mt19937_64 rng(37);
    const auto pattern = [&rng](int kind, std::size_t n) {
        std::vector<std::uint64_t> limbs(n);
        for (std::size_t i = 0; i < n; ++i) {
            switch (kind) {
                case 0:
                    limbs[i] = ~std::uint64_t{0};
                    break;
                case 1:
                    limbs[i] = std::uint64_t{1} << 63;
                    break;
                case 2:
                    limbs[i] = i % 2 == 0 ? ~std::uint64_t{0} : 0;
                    break;
                default:
                    limbs[i] = rng() | 1;
            }
        }
        // Without this bit, the alternating pattern with an even n would end in an empty limb and
        // have one limb fewer than asked for.
        limbs[n - 1] |= std::uint64_t{1} << 63;  // exactly n limbs
        return limbs;
    };
    const BigInteger destinations[] = {BigInteger(0), BigInteger::Parse(MagSub(Pow2Text(512), "1")),
                                       BigInteger::Parse(Pow2Text(1000)), BigInteger(-3)};
    const std::string step = Pow2Text(200);
    for (std::size_t an = 1; an <= BigInteger::kInlineLimbs; ++an) {
        for (std::size_t bn = 1; bn <= BigInteger::kInlineLimbs; ++bn) {
            for (int ka = 0; ka < 4; ++ka) {
                for (int kb = 0; kb < 4; ++kb) {
                    const std::string ta = LimbsText(pattern(ka, an));
                    const std::string tb = LimbsText(pattern(kb, bn));
                    SCOPED_TRACE(ta + " x -" + tb);
                    const BigInteger a = BigInteger::Parse(ta);
                    const BigInteger b = BigInteger::Parse("-" + tb);
                    const Dec expected = DecNeg(Dec::Of(MagMul(ta, tb)));
                    // A growth step past 2^200 reads the limbs above the product's size.
                    const std::string grown = DecAdd(expected, DecNeg(Dec::Of(step))).Text();
                    for (const BigInteger& destination : destinations) {
                        BigInteger out = destination;
                        out.AssignProduct(a, b);
                        ASSERT_EQ(out.ToString(), expected.Text());
                        ASSERT_EQ((out + out).ToString(), DecAdd(expected, expected).Text());
                        // The product is negative, so this step enlarges its magnitude. 2^200 is
                        // bit 8 of the fourth limb: for a two-limb product the third limb, above
                        // its size, becomes part of the sum and must count as zero.
                        out.AddTruncated(-0x1p200);
                        ASSERT_EQ(out.ToString(), grown);
                    }
                    // Here and below the destination is also a factor. Limbs of the result written
                    // before the factor has been read to its end would spoil the rest of the
                    // product.
                    BigInteger left = a;
                    left.AssignProduct(left, b);
                    ASSERT_EQ(left.ToString(), expected.Text());
                    BigInteger right = b;
                    right.AssignProduct(a, right);
                    ASSERT_EQ(right.ToString(), expected.Text());
                    ASSERT_EQ((a * b).ToString(), expected.Text());
                }
            }
        }
    }
    // Both factors and the destination are one object. Kind 0 draws nothing from rng, so the
    // repeated pattern calls in the check give the same number; the random kind would not.
    BigInteger square = BigInteger::Parse(LimbsText(pattern(0, 3)));
    square.AssignProduct(square, square);
    ASSERT_EQ(square.ToString(), MagMul(LimbsText(pattern(0, 3)), LimbsText(pattern(0, 3))));
}

TEST(BigIntegerTest, SumsOfWideInlineValuesMatchDecimalReference) {
    // Values of 1 to 7 limbs on both sides of each limb edge, with both signs: carries through
    // every limb into a new one, differences that cancel down to a single limb or to zero, and
    // magnitudes that differ only in a low limb.
    std::vector<std::string> texts;
    // 2^64k takes k + 1 limbs, so the last k already fills the inline size. The largest sum, twice
    // 1.5 x 2^64k, still fits in those limbs, so the test stays with inline values.
    for (int k = 1; k < static_cast<int>(BigInteger::kInlineLimbs); ++k) {
        const std::string p = Pow2Text(64 * k);
        texts.push_back(MagSub(p, "1"));
        texts.push_back(MagSub(p, "2"));
        texts.push_back(p);
        texts.push_back(MagAdd(p, "1"));
        texts.push_back(MagAdd(p, Pow2Text(64 * k - 1)));
    }
    for (const std::string& ta : texts) {
        for (const std::string& tb : texts) {
            for (const char* sa : {"", "-"}) {
                for (const char* sb : {"", "-"}) {
                    const Dec da = Dec::Of(sa + ta);
                    const Dec db = Dec::Of(sb + tb);
                    const BigInteger a = BigInteger::Parse(da.Text());
                    const BigInteger b = BigInteger::Parse(db.Text());
                    SCOPED_TRACE(da.Text() + " +- " + db.Text());
                    BigInteger sum = a;
                    sum += b;
                    ASSERT_EQ(sum.ToString(), DecAdd(da, db).Text());
                    BigInteger difference = a;
                    difference -= b;
                    ASSERT_EQ(difference.ToString(), DecAdd(da, DecNeg(db)).Text());
                    // The limbs past the new size are clear: a later sum reads them.
                    difference += BigInteger(1);
                    ASSERT_EQ(difference.ToString(), DecAdd(DecAdd(da, DecNeg(db)), Dec::Of("1")).Text());
                }
            }
        }
    }
}

TEST(BigIntegerTest, MultiplyTruncatedIsExact) {
    // amount x factor toward zero, for factors below and above one and amounts far past the double
    // range; the reference is amount x m / 2^k (or x 2^k) with the float's own m and k.
    const float factors[] = {0.25f, 0.105f, 0.35f, 1.0f, 1.5f, 3.0517578e-5f, 1e-30f, 2.0f, 1e10f, -0.7f};
    const std::string amounts[] = {"0",
                                   "7",
                                   "-7",
                                   Pow10Text(20),
                                   MagSub(Pow2Text(512), "1"),
                                   "-" + MagSub(Pow10Text(400), "1"),
                                   MagAdd(Pow10Text(350), "12345")};
    for (const std::string& text : amounts) {
        for (const float factor : factors) {
            SCOPED_TRACE(text + " x " + std::to_string(factor));
            int exponent = 0;
            const float fraction = std::frexp(factor, &exponent);
            // A float has a 24-bit mantissa, so this is a whole number and factor equals mantissa
            // x 2^exponent exactly after the next line. For 0.25f that is 2^23 and -25. A negative
            // factor gives a negative mantissa, which carries the sign into Dec.
            const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 24));
            exponent -= 24;
            const Dec scaled = DecMul(Dec::Of(text), Dec::Of(std::to_string(mantissa)));
            Dec expected = scaled;
            if (exponent >= 0) {
                expected = DecMul(scaled, Dec::Of(Pow2Text(exponent)));
            } else {
                // Whole part of scaled / 2^k: halve k times, each halving toward zero (exact).
                std::string mag = scaled.mag;
                // Halving k times and dropping the remainder each time gives the same whole number
                // as one division by 2^k. The loop stops early at "0", which further halving
                // cannot change.
                for (int k = 0; k < -exponent && mag != "0"; ++k) {
                    std::string half;
                    int rest = 0;
                    for (const char c : mag) {
                        // Long division by two: the remainder of the digit to the left counts as
                        // ten here. "13" gives 0 with rest 1, then 13 / 2 = 6, so "06", stripped
                        // to "6".
                        const int v = rest * 10 + (c - '0');
                        half.push_back(static_cast<char>('0' + v / 2));
                        rest = v % 2;
                    }
                    mag = StripZeros(half);
                }
                expected.mag = mag;
                expected.negative = scaled.negative && mag != "0";
            }
            ASSERT_EQ(BigInteger::MultiplyTruncated(BigInteger::Parse(text), factor).ToString(),
                      expected.Text());
        }
    }
}

TEST(BigIntegerTest, KnownLargeProducts) {
    const BigInteger max64(std::numeric_limits<std::uint64_t>::max());
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1 is the largest product two single limbs can give, and it
    // needs two full limbs.
    EXPECT_EQ((max64 * max64).ToString(), "340282366920938463426481119284349108225");
    BigInteger factorial(1);
    for (int k = 2; k <= 60; ++k)
        factorial *= BigInteger(k);
    EXPECT_EQ(factorial.ToString(),
              "8320987112741390144276341183223364380754172606361245952449277696409600000000000000");
    const BigInteger e40 = BigInteger::Parse(Pow10Text(40));
    EXPECT_EQ((e40 * e40).ToString(), Pow10Text(80));
    EXPECT_EQ((e40 * e40 * e40 * -e40).ToString(), "-" + Pow10Text(160));
    // (2^256 - 1)^2 = 2^512 - 2^257 + 1, the top of the inline size; (2^512 - 1)^2 just over it.
    for (const int bits : {256, 512}) {
        const BigInteger top = BigInteger::Parse(MagSub(Pow2Text(bits), "1"));
        EXPECT_EQ((top * top).ToString(), MagAdd(MagSub(Pow2Text(2 * bits), Pow2Text(bits + 1)), "1"));
    }
}

TEST(BigIntegerTest, ParseAcceptsThePlainForm) {
    const struct {
        std::string text;
        std::string value;
    } cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"+0", "0"},
        {"42", "42"},
        {"+42", "42"},
        {"-250", "-250"},
        {"  42", "42"},
        {"42  ", "42"},
        {"\t\n\v\f\r 7 \r\n", "7"},
        {"007", "7"},
        {"-000", "0"},
        {"9223372036854775808", "9223372036854775808"},
        {"18446744073709551616", "18446744073709551616"},
        {"0000000000000000000000000000018446744073709551616", "18446744073709551616"},
        {Pow10Text(19), Pow10Text(19)},
        {"-" + Pow10Text(38), "-" + Pow10Text(38)},
        {std::string(250, '9'), std::string(250, '9')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BigInteger::Parse(c.text).ToString(), c.value);
        // Starting from 5, which is no expected value in the table, shows that a successful
        // TryParse really writes its target.
        BigInteger out(5);
        EXPECT_TRUE(BigInteger::TryParse(c.text, out));
        EXPECT_EQ(out.ToString(), c.value);
    }
    EXPECT_FALSE(BigInteger::Parse("-0").IsNegative());
}

TEST(BigIntegerTest, ParseRejectsEverythingElse) {
    // White space is accepted only at the ends, not after a sign or between digits, and only ASCII
    // digits count. The case with a NUL is built with an explicit length, as a plain literal would
    // end at the NUL. The control character is split from the digit after it because a hex escape
    // would otherwise take that digit in.
    const std::string cases[] = {
        "",
        " ",
        "+",
        "-",
        "--1",
        "+-1",
        "- 1",
        "1 2",
        "1,000",
        "1_000",
        "1e5",
        "1.0",
        "1.",
        ".5",
        "0x10",
        "12a",
        "a12",
        "∞",
        "\xd9\xa1",
        "NaN",
        "١٢٣",
        "1-",
        "1+",
        "(1)",
        "$5",
        std::string("1\0", 2),
        "\x01"
        "1",
        "12\x7f",
        "  -  ",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(BigInteger::Parse(text), BigInteger::FormatError);
        // Callers may catch the standard type instead of FormatError, so the error has to derive
        // from it.
        EXPECT_THROW(BigInteger::Parse(text), std::invalid_argument);
        BigInteger out(123);
        EXPECT_FALSE(BigInteger::TryParse(text, out));
        EXPECT_EQ(out, 123) << "a failed try-parse leaves the target alone";
    }
}

TEST(BigIntegerTest, CompareAgainstIntegers) {
    const BigInteger big = BigInteger::Parse("18446744073709551616");  // 2^64
    const BigInteger minusBig = -big;
    const BigInteger minus5(-5);
    EXPECT_GT(big, std::numeric_limits<std::uint64_t>::max());
    EXPECT_GT(big, std::numeric_limits<std::int64_t>::max());
    EXPECT_LT(minusBig, std::numeric_limits<std::int64_t>::min());
    // Built-in comparison would convert a negative int to a huge unsigned value and find it above
    // 0u. BigInteger has to compare by value, so negative amounts stay below any unsigned number.
    EXPECT_LT(minusBig, 0u);
    EXPECT_LT(minus5, 0u);
    EXPECT_LT(minus5, -4);
    EXPECT_GT(minus5, -6);
    EXPECT_EQ(minus5, -5);
    EXPECT_NE(minus5, 5);
    EXPECT_EQ(BigInteger(7).CompareTo(std::int64_t{7}), 0);
    EXPECT_EQ(BigInteger(7).CompareTo(std::uint64_t{8}), -1);
    EXPECT_EQ(BigInteger().CompareTo(std::int64_t{-1}), 1);
    EXPECT_EQ(big.CompareTo(minusBig), 1);
    EXPECT_EQ(minusBig.CompareTo(big), -1);
    EXPECT_EQ(minusBig.CompareTo(-big), 0);
    EXPECT_TRUE(3 < BigInteger(4));
    EXPECT_TRUE(BigInteger(4) <= 4);
    EXPECT_FALSE(BigInteger(std::numeric_limits<std::int64_t>::min()) >
                 std::numeric_limits<std::int64_t>::min());
}

TEST(BigIntegerTest, CopiesAreIndependent) {
    const std::string wideText = "-" + std::string(120, '7');  // inline, seven limbs
    const std::string hugeText = "-" + std::string(200, '7');  // heap sized
    for (const std::string& text : {std::string("12345"), Pow10Text(40), wideText, hugeText}) {
        SCOPED_TRACE(text);
        BigInteger a = BigInteger::Parse(text);
        BigInteger b = a;
        // Changing the copy and then reading the original shows whether the two share storage. The
        // three later texts differ in width, so the copy is tried on several sizes.
        b += BigInteger(1);
        EXPECT_EQ(a.ToString(), text);
        EXPECT_NE(a, b);
        BigInteger c;
        c = a;
        c *= BigInteger::Parse(Pow10Text(50));
        EXPECT_EQ(a.ToString(), text);
        BigInteger moved = std::move(c);
        EXPECT_EQ(moved.ToString(), DecMul(Dec::Of(text), Dec::Of(Pow10Text(50))).Text());
        c = a;  // a moved-from value can be assigned again
        EXPECT_EQ(c, a);
        BigInteger& self = a;
        // The reference makes this a self-assignment. An assignment that released or overwrote its
        // own digits before reading them would lose the text.
        a = self;
        EXPECT_EQ(a.ToString(), text);
    }
}

TEST(BigIntegerTest, MovedFromValuesStayConsistent) {
    // Whatever a moved-from value holds, arithmetic on it must agree with its own text.
    for (const std::string& text : {std::string("5"), "-" + Pow10Text(40), Pow10Text(120), Pow10Text(200)}) {
        for (const bool byAssignment : {false, true}) {
            SCOPED_TRACE(text + (byAssignment ? " assigned" : " constructed"));
            BigInteger source = BigInteger::Parse(text);
            BigInteger target = BigInteger::Parse(Pow10Text(180));  // a heap block to move into
            if (byAssignment) {
                target = std::move(source);
            } else {
                BigInteger moved(std::move(source));
                target = moved;
            }
            EXPECT_EQ(target.ToString(), text);
            // The remaining value is read rather than assumed to be zero. The test asks only that
            // printing, adding and multiplying agree on what it is.
            const std::string left = source.ToString();  // NOLINT: reading a moved-from value
            source += BigInteger(3);
            EXPECT_EQ(source.ToString(), DecAdd(Dec::Of(left), Dec::Of("3")).Text());
            EXPECT_EQ((source * BigInteger(2)).ToString(),
                      DecMul(DecAdd(Dec::Of(left), Dec::Of("3")), Dec::Of("2")).Text());
        }
    }
}

TEST(BigIntegerTest, ShrinkingHeapValuesStayCorrect) {
    BigInteger big = BigInteger::Parse(Pow10Text(200));  // past the inline limbs
    BigInteger small(42);
    // 10^200 - (10^200 - 3) = 3: a value of eleven limbs drops to one in a single subtraction.
    big -= BigInteger::Parse(MagSub(Pow10Text(200), "3"));
    EXPECT_EQ(big, 3);
    small = big;  // a heap-held small value copied into an inline one
    EXPECT_EQ(small, 3);
    BigInteger copy(big);
    EXPECT_EQ(copy, 3);
    big = BigInteger(7);  // inline value moved into a heap block
    EXPECT_EQ(big, 7);
    big = BigInteger::Parse(Pow10Text(190));
    EXPECT_EQ(big.ToString(), Pow10Text(190));
    big = std::move(small);
    EXPECT_EQ(big, 3);
}

TEST(BigIntegerTest, WideInlineValuesShrinkCleanly) {
    // Values that drop from three limbs to fewer must not keep stale high limbs.
    const BigInteger p64 = BigInteger::Parse(Pow2Text(64));
    const BigInteger p150 = BigInteger::Parse(Pow2Text(150));
    BigInteger x = p150 + BigInteger(5);
    x -= p150;
    EXPECT_EQ(x, 5);
    x += p64;
    EXPECT_EQ(x.ToString(), MagAdd(Pow2Text(64), "5"));
    BigInteger y = p150;
    // Adding the opposite must leave a true zero. The two checks after the next one use it again
    // with a two-limb operand, where leftover high limbs would appear in the result.
    y += -p150;
    EXPECT_TRUE(y.IsZero());
    EXPECT_EQ((y + p64).ToString(), Pow2Text(64));
    EXPECT_EQ((y - p64).ToString(), "-" + Pow2Text(64));
    BigInteger z(3e50);
    ASSERT_TRUE(BigInteger::TryParse("7", z));
    EXPECT_EQ((z + p64).ToString(), MagAdd(Pow2Text(64), "7"));
    EXPECT_EQ(z.ToDouble(), 7.0);
    BigInteger w(1e40);
    w = BigInteger(-2);
    EXPECT_EQ((w * p64).ToString(), "-" + MagMul("2", Pow2Text(64)));
    EXPECT_LT(w, 0);
}

// Target and operand are the same object, so each operator must cope with its operand changing
// while it writes: -10^30 doubles to -2 x 10^30, squares to 4 x 10^60 and then subtracts to a zero
// without a sign.
TEST(BigIntegerTest, SelfOperations) {
    BigInteger a = BigInteger::Parse("-" + Pow10Text(30));
    a += a;
    EXPECT_EQ(a.ToString(), "-2" + std::string(30, '0'));
    a *= a;
    EXPECT_EQ(a.ToString(), "4" + std::string(60, '0'));
    a -= a;
    EXPECT_TRUE(a.IsZero());
    EXPECT_FALSE(a.IsNegative());
}

TEST(BigIntegerTest, NegationAndZeroSign) {
    EXPECT_FALSE((-BigInteger()).IsNegative());
    EXPECT_EQ((-BigInteger()).ToString(), "0");
    EXPECT_EQ((BigInteger(5) * BigInteger(-0)).ToString(), "0");
    // The operands' signs differ, so a sign taken from them alone would make this zero negative;
    // the result has to be checked for zero as well.
    EXPECT_EQ((BigInteger(-5) * BigInteger(0)).Sign(), 0);
    EXPECT_EQ((BigInteger(-5) + BigInteger(5)).ToString(), "0");
    BigInteger x(-5);
    x *= BigInteger(0);
    EXPECT_FALSE(x.IsNegative());
    EXPECT_EQ(x, 0);
}

TEST(BigIntegerTest, WriteMagnitudeDigits) {
    const std::string text = "-" + Pow10Text(40);
    const BigInteger value = BigInteger::Parse(text);
    char small[10];
    // A buffer that is too short is reported by a count of 0, which cannot be mistaken for success
    // because even zero writes one digit.
    EXPECT_EQ(value.WriteMagnitudeDigits(small, sizeof small), 0u);
    char buffer[BigInteger::kInlineDigits];
    ASSERT_GE(sizeof buffer, value.DigitCountBound());
    const std::size_t n = value.WriteMagnitudeDigits(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, n), Pow10Text(40));
    // Every digit count the bound has to cover, and the largest inline magnitude.
    for (int k = 0; k <= 160; ++k) {
        // 10^k is the smallest number with k + 1 digits and 10^k - 1 the largest with k, so both
        // ends of each length are tried: 1000 and 999 for k = 3. For k = 0 the second one is zero,
        // which must write "0".
        for (const std::string& t : {Pow10Text(k), MagSub(Pow10Text(k), "1")}) {
            const BigInteger v = BigInteger::Parse(t);
            std::string out(v.DigitCountBound(), '?');
            ASSERT_EQ(std::string(out.data(), v.WriteMagnitudeDigits(out.data(), out.size())), t);
        }
    }
    // The largest inline magnitude fills kInlineDigits exactly, so a buffer of that size is enough
    // for any inline value, without its sign.
    const std::string top = MagSub(Pow2Text(64 * BigInteger::kInlineLimbs), "1");
    EXPECT_EQ(top.size(), BigInteger::kInlineDigits);
    EXPECT_EQ(BigInteger::Parse(top).DigitCountBound(), BigInteger::kInlineDigits);
}

TEST(BigIntegerTest, AppendToKeepsWhatIsThere) {
    std::string out = "credit=";
    // AppendTo adds the minus itself, while WriteMagnitudeDigits leaves the sign to its caller.
    BigInteger(-250).AppendTo(out);
    EXPECT_EQ(out, "credit=-250");
}

}  // namespace
