#pragma once

// Money: an unbounded signed integer with value semantics.
//
// Sign and magnitude; the magnitude is little-endian 64-bit limbs. Up to kInlineLimbs limbs
// (about 10^154, past every amount the game reaches) live inside the object, so copies, sums,
// products, growth steps and conversions of the game's amounts never touch the heap; larger
// magnitudes move to a heap block owned by the value. The everyday cases (inline copies, sums of
// values below 2^192, adding a truncated double, conversions to and from double) are inline here;
// the general cases live in the source file.

#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

    static constexpr std::uint32_t kInlineLimbs = 8;
    // Decimal digits of the largest inline magnitude (2^512 - 1 has 155 digits).
    static constexpr std::size_t kInlineDigits = 155;

    constexpr BigInteger() noexcept : inline_{} {}

    // Exact conversion from any built-in integer type (bool excluded).
    template <std::integral T>
    requires(!std::same_as<T, bool>) constexpr BigInteger(T value) noexcept  // NOLINT: implicit on purpose
        : inline_{} {
        if constexpr (std::is_signed_v<T>) {
            const auto v = static_cast<std::int64_t>(value);
            SetSmall(v < 0 ? ~static_cast<std::uint64_t>(v) + 1u : static_cast<std::uint64_t>(v), v < 0);
        } else {
            SetSmall(static_cast<std::uint64_t>(value), false);
        }
    }

    // Truncation toward zero (2.9 -> 2, -2.9 -> -2); throws NonFiniteError for NaN or infinity.
    explicit BigInteger(double value) : inline_{} {
        const double magnitude = std::fabs(value);
        if (magnitude < 0x1p64) {  // the cast truncates toward zero
            SetSmall(static_cast<std::uint64_t>(magnitude), value < 0);
        } else if (magnitude < kInlineDoubleLimit) {
            const WideDouble wide = Decompose(magnitude);
            inline_[wide.limb] = wide.low;
            inline_[wide.limb + 1] = wide.high;
            SetSize(wide.limb + (wide.high != 0 ? 2u : 1u), value < 0);
        } else {
            AssignLargeDouble(value);  // NaN lands here too
        }
    }
    // A float is widened to double first, then truncated.
    explicit BigInteger(float value) : BigInteger(static_cast<double>(value)) {}
    static BigInteger FromDoubleTrunc(double value) { return BigInteger(value); }

    BigInteger(const BigInteger& other) : size_(other.size_) {
        if (other.capacity_ == kInlineLimbs) {
            CopyInline(other);
        } else {
            CopyFromHeap(other);
        }
    }
    // Moving an inline value copies it and leaves the source as it was; a heap block moves over and
    // leaves a zero behind. Either way the source stays a consistent value.
    BigInteger(BigInteger&& other) noexcept : size_(other.size_), capacity_(other.capacity_) {
        if (other.capacity_ == kInlineLimbs) {
            CopyInline(other);
        } else {
            heap_ = other.heap_;
            other.ClearToInline();
            other.size_ = 0;
        }
    }
    BigInteger& operator=(const BigInteger& other) {
        if (capacity_ == kInlineLimbs && other.capacity_ == kInlineLimbs) {
            CopyInline(other);
            size_ = other.size_;
            return *this;
        }
        return AssignSlow(other);
    }
    BigInteger& operator=(BigInteger&& other) noexcept {
        if (capacity_ == kInlineLimbs && other.capacity_ == kInlineLimbs) {
            CopyInline(other);
            size_ = other.size_;
            return *this;
        }
        return MoveAssignSlow(std::move(other));
    }
    ~BigInteger() {
        if (capacity_ != kInlineLimbs) {
            FreeHeap();
        }
    }

    // The nearest double (ties to even), +-infinity beyond the double range.
    double ToDouble() const noexcept {
        if (size_ == 0) {
            return 0.0;
        }
        if (size_ == 1 || size_ == -1) {
            const double magnitude = static_cast<double>(Limbs()[0]);
            return size_ < 0 ? -magnitude : magnitude;
        }
        if (capacity_ != kInlineLimbs) {
            return ToDoubleMultiLimb();
        }
        // Two or more inline limbs: the top 64 bits, with every bit below them folded into bit 0 as
        // a sticky bit, round to the same double as the whole magnitude.
        const std::uint32_t n = Size();
        const std::uint64_t high = inline_[n - 1];
        const std::uint64_t low = inline_[n - 2];
        std::uint64_t rest = 0;
        for (std::uint32_t i = 0; i + 2 < n; ++i) {
            rest |= inline_[i];
        }
        const int lz = std::countl_zero(high);
        const std::uint64_t top = (high << lz) | ((low >> 1) >> (63 - lz));
        const std::uint64_t sticky = (low << lz) | rest;
        const double scale =
            std::bit_cast<double>(static_cast<std::uint64_t>(64 * (n - 1) - lz + 1023) << 52);
        const double magnitude = static_cast<double>(top | (sticky != 0 ? 1u : 0u)) * scale;
        return size_ < 0 ? -magnitude : magnitude;
    }

    bool IsZero() const noexcept { return size_ == 0; }
    bool IsNegative() const noexcept { return size_ < 0; }
    // -1, 0 or +1.
    int Sign() const noexcept { return size_ < 0 ? -1 : (size_ > 0 ? 1 : 0); }

    // -1, 0 or +1 as this is less than, equal to or greater than the other value.
    int CompareTo(const BigInteger& other) const noexcept {
        if (size_ != other.size_) {
            return size_ < other.size_ ? -1 : 1;
        }
        const std::uint32_t n = Size();
        const std::uint64_t* a = Limbs();
        const std::uint64_t* b = other.Limbs();
        for (std::uint32_t i = n; i-- > 0;) {
            if (a[i] != b[i]) {
                const int magnitudeOrder = a[i] < b[i] ? -1 : 1;
                return size_ < 0 ? -magnitudeOrder : magnitudeOrder;
            }
        }
        return 0;
    }
    int CompareTo(std::int64_t other) const noexcept {
        if (size_ > 1 || size_ < -1) {
            return size_ > 0 ? 1 : -1;
        }
        if (size_ == 0) {
            return other > 0 ? -1 : (other < 0 ? 1 : 0);
        }
        const std::uint64_t a = Limbs()[0];
        if (size_ == 1) {
            if (other <= 0) {
                return 1;
            }
            const auto b = static_cast<std::uint64_t>(other);
            return a < b ? -1 : (a > b ? 1 : 0);
        }
        if (other >= 0) {
            return -1;
        }
        const std::uint64_t b = ~static_cast<std::uint64_t>(other) + 1u;
        return a > b ? -1 : (a < b ? 1 : 0);
    }
    int CompareTo(std::uint64_t other) const noexcept {
        if (size_ < 0) {
            return -1;
        }
        if (size_ > 1) {
            return 1;
        }
        const std::uint64_t a = size_ == 0 ? 0 : Limbs()[0];
        return a < other ? -1 : (a > other ? 1 : 0);
    }
    static int Compare(const BigInteger& a, const BigInteger& b) noexcept { return a.CompareTo(b); }

    BigInteger& operator+=(const BigInteger& other) {
        if (BothSmallInline(other)) {
            AddSmallInline(other, other.size_);
            return *this;
        }
        return AddSlow(other, false);
    }
    BigInteger& operator-=(const BigInteger& other) {
        if (BothSmallInline(other)) {
            AddSmallInline(other, -other.size_);
            return *this;
        }
        return AddSlow(other, true);
    }
    BigInteger& operator*=(const BigInteger& other);
    // this = a x b in place, as mpz_mul does into an existing number: the product goes straight into
    // this value's limbs, so a product that fits them allocates nothing and needs no temporary. a or
    // b may be this value.
    BigInteger& AssignProduct(const BigInteger& a, const BigInteger& b);
    void Negate() noexcept { size_ = -size_; }

    // this += value truncated toward zero, without a temporary amount for it: the growth step of
    // prices. Throws NonFiniteError for NaN or infinity (and leaves the value alone).
    BigInteger& AddTruncated(double value) {
        const double magnitude = std::fabs(value);
        const bool negative = value < 0;
        if (!(magnitude < kInlineDoubleLimit) || capacity_ != kInlineLimbs ||
            (size_ != 0 && (size_ < 0) != negative)) {
            return AddTruncatedSlow(value);  // NaN and infinity too
        }
        if (magnitude < 1.0) {
            return *this;
        }
        WideDouble step{0, static_cast<std::uint64_t>(magnitude), 0};
        if (magnitude >= 0x1p64) {
            step = Decompose(magnitude);
        }
        // The step's limbs are at most limb + 1 <= kInlineLimbs - 2; the sum has one limb more at
        // most, which must still be inline.
        const std::uint32_t n = Size();
        const std::uint32_t stepSize = step.limb + (step.high != 0 ? 2u : 1u);
        const std::uint32_t m = n > stepSize ? n : stepSize;
        if (m >= kInlineLimbs) {
            return AddTruncatedSlow(value);
        }
        std::uint64_t carry = 0;
        inline_[step.limb] = AddWithCarry(inline_[step.limb], step.low, carry);
        inline_[step.limb + 1] = AddWithCarry(inline_[step.limb + 1], step.high, carry);
        // Limbs at and above Size() are zero, so the carry stops at limb m at the latest.
        for (std::uint32_t i = step.limb + 2; carry != 0; ++i) {
            inline_[i] += 1;
            carry = inline_[i] == 0 ? 1u : 0u;
        }
        SetSize(m + (inline_[m] != 0 ? 1u : 0u), negative);
        return *this;
    }

    friend BigInteger operator-(BigInteger value) noexcept {
        value.Negate();
        return value;
    }
    // From a copy made in the result's own place (a by-value parameter would be copied once more
    // into the result); a temporary on the left is reused instead.
    friend BigInteger operator+(const BigInteger& a, const BigInteger& b) {
        BigInteger r(a);
        r += b;
        return r;
    }
    friend BigInteger operator+(BigInteger&& a, const BigInteger& b) {
        a += b;
        return std::move(a);
    }
    friend BigInteger operator-(const BigInteger& a, const BigInteger& b) {
        BigInteger r(a);
        r -= b;
        return r;
    }
    friend BigInteger operator-(BigInteger&& a, const BigInteger& b) {
        a -= b;
        return std::move(a);
    }
    friend BigInteger operator*(const BigInteger& a, const BigInteger& b) {
        // Every path of AssignProduct writes all the limbs of a fresh inline value (the product's,
        // then zeros), so they need no clearing first.
        BigInteger r(LimbsUnset{});
        r.AssignProduct(a, b);
        return r;
    }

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

    // base^exponent (exponent 0 or more), exactly, by repeated squaring.
    static BigInteger Power(const BigInteger& base, int exponent);
    // amount x factor truncated toward zero, worked out exactly, for amounts past the double range;
    // `factor` must be finite.
    static BigInteger MultiplyTruncated(const BigInteger& amount, float factor);

    // Plain text form: optional leading white space, an optional sign, one or more ASCII digits,
    // optional trailing white space. "-0" reads as zero. Parse throws FormatError otherwise.
    static BigInteger Parse(std::string_view text);
    static bool TryParse(std::string_view text, BigInteger& out);
    // Longest money text taken from outside the game (a save, a stage file, a tuning record):
    // 20,000 characters, a number of about 10^20000, far beyond any credit or price of play, and
    // short enough to read in a few milliseconds.
    static constexpr std::size_t kMaxOutsideTextBytes = 20000;
    // TryParse for such a text: false, too, when it is longer than kMaxOutsideTextBytes.
    static bool TryParseOutside(std::string_view text, BigInteger& out) {
        return text.size() <= kMaxOutsideTextBytes && TryParse(text, out);
    }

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

    // The decimal digits of a magnitude, worked out once (base 10^19 chunks): the digit count, then
    // as many leading digits as the caller needs. Allocation-free for inline values.
    class DecimalDigits {
      public:
        explicit DecimalDigits(const BigInteger& value);
        // Number of digits of the magnitude (1 for zero).
        std::size_t Count() const noexcept { return count_; }
        // Writes the first min(limit, Count()) digits, most significant first; returns how many.
        std::size_t WriteLeading(char* out, std::size_t limit) const;

      private:
        static constexpr std::size_t kInlineChunks = kInlineDigits / 19;
        const std::uint64_t* Chunks() const noexcept {
            return heapChunks_.empty() ? inlineChunks_ : heapChunks_.data();
        }

        std::uint64_t lead_ = 0;      // the leading digits (a whole 64-bit limb's worth)
        std::size_t leadDigits_ = 1;  // digits of lead_
        std::size_t chunkCount_ = 0;  // 19-digit chunks after the lead, most significant last
        std::size_t count_ = 1;
        std::uint64_t inlineChunks_[kInlineChunks] = {};
        std::vector<std::uint64_t> heapChunks_;
    };

  private:
    struct LimbsUnset {};
    // An inline value whose limbs are not written yet, for a caller that writes every one of them.
    explicit BigInteger(LimbsUnset) noexcept : size_(0), capacity_(kInlineLimbs) {}

    // While the limbs are inline, every limb at or above Size() is zero; the inline fast paths rely
    // on it. Heap blocks carry no such promise.

    // Integral doubles below this convert into inline limbs directly: their top limb is at most
    // kInlineLimbs - 2, so a sum with one carries into an inline limb.
    static constexpr double kInlineDoubleLimit = 0x1p448;
    static_assert(64 * (kInlineLimbs - 1) == 448);
    // An integral double of at least 2^64 as limbs: its 53-bit mantissa shifted left by 12 bits or
    // more, `low` at limb index `limb`, `high` (maybe zero) above it.
    struct WideDouble {
        std::uint32_t limb;
        std::uint64_t low;
        std::uint64_t high;
    };
    static WideDouble Decompose(double magnitude) noexcept {
        const auto bits = std::bit_cast<std::uint64_t>(magnitude);
        const auto shift = static_cast<std::uint32_t>(bits >> 52) - 1075u;
        const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        const std::uint32_t bit = shift & 63;
        return {shift >> 6, mantissa << bit, (mantissa >> 1) >> (63 - bit)};
    }
    // Sums in AddSmallInline are unrolled over this many limbs.
    static constexpr std::uint32_t kUnrolledAddLimbs = 3;

    template <std::integral T>
    int CompareToInteger(T b) const noexcept {
        if constexpr (std::is_signed_v<T>) {
            return CompareTo(static_cast<std::int64_t>(b));
        } else {
            return CompareTo(static_cast<std::uint64_t>(b));
        }
    }

    std::uint32_t Size() const noexcept { return static_cast<std::uint32_t>(size_ < 0 ? -size_ : size_); }
    std::uint64_t* Limbs() noexcept { return capacity_ != kInlineLimbs ? heap_ : inline_; }
    const std::uint64_t* Limbs() const noexcept { return capacity_ != kInlineLimbs ? heap_ : inline_; }
    // Only while the limbs are inline and zero (constructors).
    constexpr void SetSmall(std::uint64_t magnitude, bool negative) noexcept {
        inline_[0] = magnitude;
        size_ = magnitude == 0 ? 0 : (negative ? -1 : 1);
    }
    void SetSize(std::uint32_t size, bool negative) noexcept {
        const auto s = static_cast<std::int32_t>(size);
        size_ = negative ? -s : s;
    }
    // Limb by limb, never in wider moves: a value is often copied a moment after it was worked out
    // (products and sums store their limbs one by one), and a processor serves a load from an
    // earlier store at once only when that store covers it; a wider load across several limb
    // stores waits for them to reach the cache.
    void CopyInline(const BigInteger& other) noexcept {
#pragma GCC unroll 8
        for (std::uint32_t i = 0; i < kInlineLimbs; ++i) {
            std::uint64_t limb = other.inline_[i];
            asm("" : "+r"(limb));  // keeps the compiler from merging the moves into wider ones
            inline_[i] = limb;
        }
    }
    void ClearToInline() noexcept {
        capacity_ = kInlineLimbs;
        for (auto& limb : inline_) {
            limb = 0;
        }
    }
    // Both inline and both below 2^192, so any sum or difference fits inline.
    bool BothSmallInline(const BigInteger& other) const noexcept {
        return capacity_ == kInlineLimbs && other.capacity_ == kInlineLimbs && Size() <= kUnrolledAddLimbs &&
               other.Size() <= kUnrolledAddLimbs;
    }
    // this += the magnitude of other with the sign of signedSize.
    void AddSmallInline(const BigInteger& other, std::int32_t signedSize) noexcept {
        const std::uint64_t b0 = other.inline_[0];
        const std::uint64_t b1 = other.inline_[1];
        const std::uint64_t b2 = other.inline_[2];
        if ((size_ ^ signedSize) >= 0) {
            // Same sign (zero counts as either).
            const std::uint32_t an = Size();
            const std::uint32_t bn = other.Size();
            std::uint64_t carry = 0;
            inline_[0] = AddWithCarry(inline_[0], b0, carry);
            inline_[1] = AddWithCarry(inline_[1], b1, carry);
            inline_[2] = AddWithCarry(inline_[2], b2, carry);
            inline_[3] = carry;
            const std::uint32_t m = an > bn ? an : bn;
            const std::uint32_t n = m + (inline_[m] != 0 ? 1u : 0u);
            SetSize(n, (size_ | signedSize) < 0);
            return;
        }
        // Opposite signs: the larger magnitude minus the smaller, with the larger one's sign.
        const std::uint64_t a0 = inline_[0];
        const std::uint64_t a1 = inline_[1];
        const std::uint64_t a2 = inline_[2];
        const bool aLarger = a2 != b2 ? a2 > b2 : (a1 != b1 ? a1 > b1 : a0 >= b0);
        const std::uint64_t x0 = aLarger ? a0 : b0;
        const std::uint64_t x1 = aLarger ? a1 : b1;
        const std::uint64_t x2 = aLarger ? a2 : b2;
        const std::uint64_t y0 = aLarger ? b0 : a0;
        const std::uint64_t y1 = aLarger ? b1 : a1;
        const std::uint64_t y2 = aLarger ? b2 : a2;
        std::uint64_t borrow = 0;
        inline_[0] = SubWithBorrow(x0, y0, borrow);
        inline_[1] = SubWithBorrow(x1, y1, borrow);
        inline_[2] = SubWithBorrow(x2, y2, borrow);
        const std::uint32_t n = inline_[2] != 0 ? 3u : (inline_[1] != 0 ? 2u : (inline_[0] != 0 ? 1u : 0u));
        SetSize(n, (aLarger ? size_ : signedSize) < 0);
    }
    static std::uint64_t AddWithCarry(std::uint64_t a, std::uint64_t b, std::uint64_t& carry) noexcept {
        const std::uint64_t s = a + b;
        const std::uint64_t r = s + carry;
        carry = (s < a ? 1u : 0u) | (r < s ? 1u : 0u);
        return r;
    }
    static std::uint64_t SubWithBorrow(std::uint64_t a, std::uint64_t b, std::uint64_t& borrow) noexcept {
        const std::uint64_t d = a - b;
        const std::uint64_t r = d - borrow;
        borrow = (a < b ? 1u : 0u) | (d < borrow ? 1u : 0u);
        return r;
    }

    void CopyFromHeap(const BigInteger& other);
    BigInteger& AssignSlow(const BigInteger& other);
    BigInteger& MoveAssignSlow(BigInteger&& other) noexcept;
    BigInteger& AddSlow(const BigInteger& other, bool subtract);
    // this += the magnitude of other with the given sign; both inline, both below 2^448, other is
    // not this value.
    void AddInline(const BigInteger& other, bool otherNegative) noexcept;
    BigInteger& AddTruncatedSlow(double value);
    // Into this zero: a x b, a no longer than b and not zero.
    void AssignProductToZero(const BigInteger& a, const BigInteger& b);
    // Into this zero: the product of limbs x[0, an) and y[0, bn), bn >= an >= 1; returns the
    // product's size.
    [[gnu::always_inline]] inline std::uint32_t ProductLimbs(const std::uint64_t* x, std::uint32_t an,
                                                             const std::uint64_t* y, std::uint32_t bn);
    // AssignProduct for the rest: a zero factor, a factor that is this value, a factor or a product
    // past the inline limbs.
    BigInteger& AssignProductSlow(const BigInteger& a, const BigInteger& b);
    // out = narrow x wide (narrow no longer than wide), negative when the signs differ; out is
    // neither factor, and all three are inline.
    template <std::uint32_t AN, std::uint32_t BN>
    static BigInteger& InlineProduct(BigInteger& out, const BigInteger& narrow, const BigInteger& wide,
                                     bool negative);
    template <std::size_t L, std::size_t R>
    [[gnu::always_inline]] static inline BigInteger& PickProduct(std::uint32_t key, BigInteger& out,
                                                                 const BigInteger& narrow,
                                                                 const BigInteger& wide, bool negative);
    // Divides the magnitude by 2^bits, truncating (toward zero for the signed value).
    void ShiftRightMagnitude(std::uint32_t bits);
    double ToDoubleMultiLimb() const noexcept;
    // Sets a small value, keeping the inline promise.
    void AssignSmall(std::uint64_t magnitude, bool negative) noexcept;
    // Makes room for n limbs, keeping the current limbs.
    void Reserve(std::uint32_t n);
    void FreeHeap() noexcept;
    void AssignLargeDouble(double value);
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
