#pragma once

// Money: an unbounded signed integer with value semantics.
//
// Sign and magnitude; the magnitude is little-endian 64-bit limbs. Up to kInlineLimbs limbs
// (about 10^77) live inside the object, so copies, sums, products and conversions of everyday
// amounts never touch the heap; larger magnitudes move to a heap block owned by the value.

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace game {

class BigInteger {
  public:
    // Thrown by Parse for a text that is not the plain decimal form.
    class FormatError : public std::invalid_argument {
      public:
        using std::invalid_argument::invalid_argument;
    };
    // Thrown when a NaN or infinite double is converted to an amount.
    class NonFiniteError : public std::domain_error {
      public:
        using std::domain_error::domain_error;
    };

    static constexpr std::uint32_t kInlineLimbs = 4;
    // Decimal digits of the largest inline magnitude (2^256 - 1 has 78 digits).
    static constexpr std::size_t kInlineDigits = 78;

    constexpr BigInteger() noexcept : inline_{} {}

    // Exact conversion from any built-in integer type (bool excluded).
    template <std::integral T>
    requires(!std::same_as<T, bool>) constexpr BigInteger(T value) noexcept
        : inline_{} {  // NOLINT(google-explicit-constructor)
        if constexpr (std::is_signed_v<T>) {
            const auto v = static_cast<std::int64_t>(value);
            SetSmall(v < 0 ? ~static_cast<std::uint64_t>(v) + 1u : static_cast<std::uint64_t>(v), v < 0);
        } else {
            SetSmall(static_cast<std::uint64_t>(value), false);
        }
    }

    // Truncation toward zero (2.9 -> 2, -2.9 -> -2); throws NonFiniteError for NaN or infinity.
    explicit BigInteger(double value) : inline_{} { AssignDouble(value); }
    // A float is widened to double first, then truncated.
    explicit BigInteger(float value) : BigInteger(static_cast<double>(value)) {}
    static BigInteger FromDoubleTrunc(double value) { return BigInteger(value); }

    BigInteger(const BigInteger& other);
    BigInteger(BigInteger&& other) noexcept;
    BigInteger& operator=(const BigInteger& other);
    BigInteger& operator=(BigInteger&& other) noexcept;
    ~BigInteger() {
        if (capacity_ > kInlineLimbs) {
            FreeHeap();
        }
    }

    // The nearest double (ties to even), +-infinity beyond the double range.
    double ToDouble() const noexcept;

    bool IsZero() const noexcept { return size_ == 0; }
    bool IsNegative() const noexcept { return size_ < 0; }
    // -1, 0 or +1.
    int Sign() const noexcept { return size_ < 0 ? -1 : (size_ > 0 ? 1 : 0); }

    // -1, 0 or +1 as this is less than, equal to or greater than the other value.
    int CompareTo(const BigInteger& other) const noexcept;
    int CompareTo(std::int64_t other) const noexcept;
    int CompareTo(std::uint64_t other) const noexcept;
    static int Compare(const BigInteger& a, const BigInteger& b) noexcept { return a.CompareTo(b); }

    BigInteger& operator+=(const BigInteger& other);
    BigInteger& operator-=(const BigInteger& other);
    BigInteger& operator*=(const BigInteger& other);
    void Negate() noexcept { size_ = -size_; }

    friend BigInteger operator-(BigInteger value) noexcept {
        value.Negate();
        return value;
    }
    friend BigInteger operator+(BigInteger a, const BigInteger& b) {
        a += b;
        return a;
    }
    friend BigInteger operator-(BigInteger a, const BigInteger& b) {
        a -= b;
        return a;
    }
    friend BigInteger operator*(const BigInteger& a, const BigInteger& b);

    friend bool operator==(const BigInteger& a, const BigInteger& b) noexcept { return a.CompareTo(b) == 0; }
    friend std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b) noexcept {
        return a.CompareTo(b) <=> 0;
    }
    template <std::integral T>
    requires(!std::same_as<T, bool>) friend bool operator==(const BigInteger& a, T b) noexcept {
        return a.CompareToInteger(b) == 0;
    }
    template <std::integral T>
    requires(!std::same_as<T, bool>) friend std::strong_ordering operator<=>(const BigInteger& a,
                                                                             T b) noexcept {
        return a.CompareToInteger(b) <=> 0;
    }

    // Plain text form: optional leading white space, an optional sign, one or more ASCII digits,
    // optional trailing white space. "-0" reads as zero. Parse throws FormatError otherwise.
    static BigInteger Parse(std::string_view text);
    static bool TryParse(std::string_view text, BigInteger& out);

    // Shortest plain text: "0", "250", "-250".
    std::string ToString() const;
    // Appends the plain text to out (no allocation when out has room).
    void AppendTo(std::string& out) const;

    // Upper bound on the number of decimal digits of the magnitude (at least 1).
    std::size_t DigitCountBound() const noexcept;
    // Writes the decimal digits of the magnitude, most significant first ("0" for zero), with no
    // sign and no terminator. Returns the number of digits, or 0 and writes nothing when capacity is
    // below DigitCountBound(). Allocation-free for inline values (up to kInlineDigits digits).
    std::size_t WriteMagnitudeDigits(char* out, std::size_t capacity) const;

  private:
    template <std::integral T>
    int CompareToInteger(T b) const noexcept {
        if constexpr (std::is_signed_v<T>) {
            return CompareTo(static_cast<std::int64_t>(b));
        } else {
            return CompareTo(static_cast<std::uint64_t>(b));
        }
    }

    std::uint32_t Size() const noexcept { return static_cast<std::uint32_t>(size_ < 0 ? -size_ : size_); }
    std::uint64_t* Limbs() noexcept { return capacity_ > kInlineLimbs ? heap_ : inline_; }
    const std::uint64_t* Limbs() const noexcept { return capacity_ > kInlineLimbs ? heap_ : inline_; }
    // Only while the limbs are inline (constructors).
    constexpr void SetSmall(std::uint64_t magnitude, bool negative) noexcept {
        inline_[0] = magnitude;
        size_ = magnitude == 0 ? 0 : (negative ? -1 : 1);
    }
    void AssignSmall(std::uint64_t magnitude, bool negative) noexcept {
        Limbs()[0] = magnitude;
        size_ = magnitude == 0 ? 0 : (negative ? -1 : 1);
    }
    void SetSize(std::uint32_t size, bool negative) noexcept {
        const auto s = static_cast<std::int32_t>(size);
        size_ = negative ? -s : s;
    }
    // Makes room for n limbs, keeping the current limbs.
    void Reserve(std::uint32_t n);
    void FreeHeap() noexcept;
    void AssignDouble(double value);
    // Adds the signed magnitude (limbs, n, negative) to this value; limbs must not be this value's.
    void AddSigned(const std::uint64_t* limbs, std::uint32_t n, bool negative);
    void MultiplySmall(std::uint64_t factor, std::uint64_t addend);

    std::int32_t size_ = 0;  // number of limbs in use, negative for a negative value
    std::uint32_t capacity_ = kInlineLimbs;
    union {
        std::uint64_t inline_[kInlineLimbs];
        std::uint64_t* heap_;
    };
};

}  // namespace game
