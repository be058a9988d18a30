#include "game/rules/big_integer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace game {

namespace {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

constexpr u64 kTen19 = 10'000'000'000'000'000'000ull;
constexpr u64 kTen16 = 10'000'000'000'000'000ull;
constexpr u64 kTen8 = 100'000'000ull;
// Reciprocal of 10^19 for division by an invariant normalised divisor (10^19 has its top bit set):
// floor((2^128 - 1) / d) - 2^64.
constexpr u64 kTen19Inverse = static_cast<u64>(~static_cast<u128>(0) / kTen19);

constexpr u64 kPow10[20] = {1ull,
                            10ull,
                            100ull,
                            1'000ull,
                            10'000ull,
                            100'000ull,
                            1'000'000ull,
                            10'000'000ull,
                            100'000'000ull,
                            1'000'000'000ull,
                            10'000'000'000ull,
                            100'000'000'000ull,
                            1'000'000'000'000ull,
                            10'000'000'000'000ull,
                            100'000'000'000'000ull,
                            1'000'000'000'000'000ull,
                            10'000'000'000'000'000ull,
                            100'000'000'000'000'000ull,
                            1'000'000'000'000'000'000ull,
                            10'000'000'000'000'000'000ull};

constexpr char kDigitPairs[201] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

inline u64 AddCarry(u64 a, u64 b, u64& carry) {
    const u128 s = static_cast<u128>(a) + b + carry;
    carry = static_cast<u64>(s >> 64);
    return static_cast<u64>(s);
}

inline u64 SubBorrow(u64 a, u64 b, u64& borrow) {
    const u128 d = static_cast<u128>(a) - b - borrow;
    borrow = static_cast<u64>(d >> 64) & 1u;
    return static_cast<u64>(d);
}

// (high:low) / 10^19 with high < 10^19; returns the quotient, remainder in rem.
inline u64 DivTen19(u64 high, u64 low, u64& rem) {
    const u128 p = static_cast<u128>(kTen19Inverse) * high + ((static_cast<u128>(high) << 64) | low);
    u64 q = static_cast<u64>(p >> 64) + 1;
    const u64 q0 = static_cast<u64>(p);
    u64 r = low - q * kTen19;
    if (r > q0) {
        --q;
        r += kTen19;
    }
    if (r >= kTen19) {
        ++q;
        r -= kTen19;
    }
    rem = r;
    return q;
}

// Number of decimal digits of v (1 for zero).
inline int DigitCount(u64 v) {
    v |= 1;  // same count, and zero counts as one digit
    const int bits = 64 - std::countl_zero(v);
    const int t = (bits * 1233) >> 12;
    return t + (v >= kPow10[t] ? 1 : 0);
}

#define BELTBAY_ALWAYS_INLINE [[gnu::always_inline]] inline

BELTBAY_ALWAYS_INLINE void WritePair(char* out, std::uint32_t two) {
    std::memcpy(out, kDigitPairs + 2 * two, 2);
}

// Exactly `width` digits of v < 10^width (width <= 8), zero padded.
BELTBAY_ALWAYS_INLINE void WriteFixedSmall(char* out, std::uint32_t v, std::size_t width) {
    char* p = out + width;
    while (width >= 2) {
        p -= 2;
        WritePair(p, v % 100);
        v /= 100;
        width -= 2;
    }
    if (width != 0) {
        p[-1] = static_cast<char>('0' + v);
    }
}

// Exactly 4 digits of v < 10^4.
BELTBAY_ALWAYS_INLINE void Write4(char* out, std::uint32_t v) {
    WritePair(out, v / 100);
    WritePair(out + 2, v % 100);
}

// Exactly 8 digits of v < 10^8.
BELTBAY_ALWAYS_INLINE void Write8(char* out, std::uint32_t v) {
    Write4(out, v / 10000);
    Write4(out + 4, v % 10000);
}

// Exactly `width` digits of v < 10^width (width <= 20), zero padded.
BELTBAY_ALWAYS_INLINE void WriteFixed(char* out, u64 v, std::size_t width) {
    if (width <= 8) {
        WriteFixedSmall(out, static_cast<std::uint32_t>(v), width);
    } else if (width <= 16) {
        WriteFixedSmall(out, static_cast<std::uint32_t>(v / kTen8), width - 8);
        Write8(out + width - 8, static_cast<std::uint32_t>(v % kTen8));
    } else {
        const u64 low16 = v % kTen16;
        WriteFixedSmall(out, static_cast<std::uint32_t>(v / kTen16), width - 16);
        Write8(out + width - 16, static_cast<std::uint32_t>(low16 / kTen8));
        Write8(out + width - 8, static_cast<std::uint32_t>(low16 % kTen8));
    }
}

// Exactly 19 digits of v < 10^19, zero padded.
BELTBAY_ALWAYS_INLINE void Write19(char* out, u64 v) {
    const u64 low16 = v % kTen16;
    const auto top = static_cast<std::uint32_t>(v / kTen16);  // below 1000
    out[0] = static_cast<char>('0' + top / 100);
    WritePair(out + 1, top % 100);
    Write8(out + 3, static_cast<std::uint32_t>(low16 / kTen8));
    Write8(out + 11, static_cast<std::uint32_t>(low16 % kTen8));
}

// v without leading zeros; returns the length.
BELTBAY_ALWAYS_INLINE std::size_t WriteShort(char* out, u64 v) {
    const auto n = static_cast<std::size_t>(DigitCount(v));
    WriteFixed(out, v, n);
    return n;
}

#undef BELTBAY_ALWAYS_INLINE

inline bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Value of the decimal digits [p, p + n), n <= 19.
inline u64 ParseChunk(const char* p, std::size_t n) {
    u64 v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        v = v * 10 + static_cast<u64>(p[i] - '0');
    }
    return v;
}

}  // namespace

void BigInteger::CopyFromHeap(const BigInteger& other) {
    const std::uint32_t n = other.Size();
    if (n <= kInlineLimbs) {
        std::memcpy(inline_, other.heap_, n * sizeof(u64));
        std::fill(inline_ + n, inline_ + kInlineLimbs, 0);
    } else {
        heap_ = new u64[n];
        capacity_ = n;
        std::memcpy(heap_, other.heap_, n * sizeof(u64));
    }
}

BigInteger& BigInteger::AssignSlow(const BigInteger& other) {
    if (this == &other) {
        return *this;
    }
    const std::uint32_t n = other.Size();
    if (n > capacity_) {
        u64* block = new u64[n];
        if (capacity_ != kInlineLimbs) {
            FreeHeap();
        }
        heap_ = block;
        capacity_ = n;
    }
    std::memcpy(Limbs(), other.Limbs(), n * sizeof(u64));
    if (capacity_ == kInlineLimbs) {
        std::fill(inline_ + n, inline_ + kInlineLimbs, 0);
    }
    size_ = other.size_;
    return *this;
}

BigInteger& BigInteger::MoveAssignSlow(BigInteger&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    if (other.capacity_ != kInlineLimbs) {
        if (capacity_ != kInlineLimbs) {
            FreeHeap();
        }
        heap_ = other.heap_;
        capacity_ = other.capacity_;
        size_ = other.size_;
        other.ClearToInline();
        other.size_ = 0;
    } else {
        // An inline value into our heap block: keep the block for later growth (the source keeps
        // its value).
        std::memcpy(heap_, other.inline_, sizeof other.inline_);
        size_ = other.size_;
    }
    return *this;
}

void BigInteger::AssignSmall(u64 magnitude, bool negative) noexcept {
    if (capacity_ == kInlineLimbs) {
        std::fill(inline_ + 1, inline_ + kInlineLimbs, 0);
    }
    Limbs()[0] = magnitude;
    size_ = magnitude == 0 ? 0 : (negative ? -1 : 1);
}

void BigInteger::FreeHeap() noexcept {
    delete[] heap_;
}

void BigInteger::Reserve(std::uint32_t n) {
    if (n <= capacity_) {
        return;
    }
    const std::uint32_t cap = std::max(n, capacity_ + capacity_ / 2);
    u64* block = new u64[cap];
    std::memcpy(block, Limbs(), Size() * sizeof(u64));
    if (capacity_ != kInlineLimbs) {
        FreeHeap();
    }
    heap_ = block;
    capacity_ = cap;
}

void BigInteger::AssignLargeDouble(double value) {
    if (!std::isfinite(value)) {
        throw NonFiniteError("BigInteger: cannot convert a non-finite double");
    }
    // Called from the constructor only: the value is a zero with inline limbs.
    const bool negative = value < 0;
    const WideDouble wide = Decompose(std::fabs(value));
    const std::uint32_t size = wide.limb + (wide.high != 0 ? 2u : 1u);
    if (size > kInlineLimbs) {
        Reserve(size);
        std::fill(heap_, heap_ + wide.limb, 0);
    }
    u64* limbs = Limbs();
    limbs[wide.limb] = wide.low;
    if (wide.high != 0) {
        limbs[wide.limb + 1] = wide.high;
    }
    SetSize(size, negative);
}

double BigInteger::ToDoubleMultiLimb() const noexcept {
    const std::uint32_t n = Size();
    const u64* limbs = Limbs();
    double magnitude;
    {
        const u64 high = limbs[n - 1];
        const u64 low = limbs[n - 2];
        const int lz = std::countl_zero(high);
        const std::int64_t bitLength = 64 * static_cast<std::int64_t>(n) - lz;
        if (bitLength > 1024) {
            magnitude = HUGE_VAL;
        } else {
            // The top 64 bits, with every bit below them folded into bit 0 as a sticky bit, round
            // to the same double as the whole magnitude.
            u64 top = (high << lz) | ((low >> 1) >> (63 - lz));
            u64 sticky = low << lz;
            for (std::uint32_t i = 0; i + 2 < n && sticky == 0; ++i) {
                sticky |= limbs[i];
            }
            top |= sticky != 0 ? 1u : 0u;
            const u64 scaleBits = static_cast<u64>(bitLength - 64 + 1023) << 52;
            magnitude = static_cast<double>(top) * std::bit_cast<double>(scaleBits);
        }
    }
    return size_ < 0 ? -magnitude : magnitude;
}

void BigInteger::AddSigned(const u64* b, std::uint32_t bn, bool bNegative) {
    if (bn == 0) {
        return;
    }
    const std::uint32_t an = Size();
    const bool aNegative = size_ < 0;
    if (an == 0) {
        Reserve(bn);
        std::memcpy(Limbs(), b, bn * sizeof(u64));
        SetSize(bn, bNegative);
        return;
    }
    if (aNegative == bNegative) {
        const std::uint32_t m = std::max(an, bn);
        Reserve(m);
        u64* a = Limbs();
        const std::uint32_t common = std::min(an, bn);
        u64 carry = 0;
        std::uint32_t i = 0;
        for (; i < common; ++i) {
            a[i] = AddCarry(a[i], b[i], carry);
        }
        if (an >= bn) {
            for (; carry != 0 && i < an; ++i) {
                a[i] += 1;
                carry = a[i] == 0 ? 1 : 0;
            }
        } else {
            for (; i < bn; ++i) {
                a[i] = AddCarry(b[i], 0, carry);
            }
        }
        SetSize(m, aNegative);
        if (carry != 0) {
            // Grows by a limb; only now may the value need a larger block.
            Reserve(m + 1);
            Limbs()[m] = 1;
            SetSize(m + 1, aNegative);
        }
        return;
    }
    // Opposite signs: subtract the smaller magnitude from the larger.
    int order = an < bn ? -1 : (an > bn ? 1 : 0);
    if (order == 0) {
        const u64* a = Limbs();
        for (std::uint32_t i = an; i-- > 0;) {
            if (a[i] != b[i]) {
                order = a[i] < b[i] ? -1 : 1;
                break;
            }
        }
        if (order == 0) {
            AssignSmall(0, false);
            return;
        }
    }
    u64 borrow = 0;
    std::uint32_t size;
    bool negative;
    if (order > 0) {
        u64* a = Limbs();
        std::uint32_t i = 0;
        for (; i < bn; ++i) {
            a[i] = SubBorrow(a[i], b[i], borrow);
        }
        for (; borrow != 0 && i < an; ++i) {
            borrow = a[i] == 0 ? 1 : 0;
            a[i] -= 1;
        }
        size = an;
        negative = aNegative;
    } else {
        Reserve(bn);
        u64* a = Limbs();
        std::uint32_t i = 0;
        for (; i < an; ++i) {
            a[i] = SubBorrow(b[i], a[i], borrow);
        }
        for (; i < bn; ++i) {
            a[i] = SubBorrow(b[i], 0, borrow);
        }
        size = bn;
        negative = bNegative;
    }
    const u64* a = Limbs();
    while (size > 0 && a[size - 1] == 0) {
        --size;
    }
    SetSize(size, negative);
}

BigInteger& BigInteger::AddTruncatedSlow(double value) {
    *this += BigInteger(value);
    return *this;
}

BigInteger& BigInteger::AddSlow(const BigInteger& other, bool subtract) {
    if (capacity_ == kInlineLimbs && other.capacity_ == kInlineLimbs && &other != this &&
        std::max(Size(), other.Size()) < kInlineLimbs) {
        AddInline(other, (other.size_ < 0) != subtract);
        return *this;
    }
    if (&other == this) {
        if (subtract) {
            AssignSmall(0, false);
            return *this;
        }
        const BigInteger copy(other);
        AddSigned(copy.Limbs(), copy.Size(), copy.size_ < 0);
    } else {
        AddSigned(other.Limbs(), other.Size(), (other.size_ < 0) != subtract);
    }
    return *this;
}

void BigInteger::AddInline(const BigInteger& other, bool otherNegative) noexcept {
    const std::uint32_t an = Size();
    const std::uint32_t bn = other.Size();
    const std::uint32_t m = std::max(an, bn);
    const bool negative = size_ < 0;
    const u64* b = other.inline_;
    if (an == 0 || bn == 0 || negative == otherNegative) {
        // Over every limb, in a fixed run: the limbs past both sizes are zero, and the top one
        // takes the carry.
        bool carry = false;
#pragma GCC unroll 8
        for (std::uint32_t i = 0; i < kInlineLimbs; ++i) {
            u64 sum;
            const bool first = __builtin_add_overflow(inline_[i], b[i], &sum);
            const bool second = __builtin_add_overflow(sum, static_cast<u64>(carry), &sum);
            inline_[i] = sum;
            carry = first || second;
        }
        SetSize(m + (inline_[m] != 0 ? 1u : 0u), an == 0 ? otherNegative : negative);
        return;
    }
    // Opposite signs: the larger magnitude less the smaller, with the larger one's sign.
    std::uint32_t top = m;
    while (top > 0 && inline_[top - 1] == b[top - 1]) {
        --top;
    }
    if (top == 0) {
        AssignSmall(0, false);
        return;
    }
    const bool thisLarger = inline_[top - 1] > b[top - 1];
    u64 borrow = 0;
#pragma GCC unroll 8
    for (std::uint32_t i = 0; i < kInlineLimbs; ++i) {
        inline_[i] = thisLarger ? SubBorrow(inline_[i], b[i], borrow) : SubBorrow(b[i], inline_[i], borrow);
    }
    // Every limb from top up is zero now.
    std::uint32_t size = top;
    while (inline_[size - 1] == 0) {
        --size;
    }
    SetSize(size, thisLarger ? negative : otherNegative);
}

void BigInteger::MultiplySmall(u64 factor, u64 addend) {
    const std::uint32_t n = Size();
    const bool negative = size_ < 0;
    u64* a = Limbs();
    u64 carry = addend;
    for (std::uint32_t i = 0; i < n; ++i) {
        const u128 t = static_cast<u128>(a[i]) * factor + carry;
        a[i] = static_cast<u64>(t);
        carry = static_cast<u64>(t >> 64);
    }
    std::uint32_t size = n;
    if (carry != 0) {
        Reserve(n + 1);
        Limbs()[n] = carry;
        size = n + 1;
    }
    a = Limbs();
    while (size > 0 && a[size - 1] == 0) {
        --size;
    }
    SetSize(size, negative);
}

namespace {

// row[0, bn) += f x b[0, bn); returns the carry out of the top limb. (High and low halves are
// kept apart: compilers turn that into plain add-with-carry chains.)
[[gnu::always_inline]] inline u64 MultiplyAddRow(u64* __restrict row, const u64* __restrict b,
                                                 std::uint32_t bn, u64 f) {
    u64 carry = 0;
    for (std::uint32_t j = 0; j < bn; ++j) {
        const u128 t = static_cast<u128>(f) * b[j];
        u64 low = static_cast<u64>(t);
        u64 high = static_cast<u64>(t >> 64);
        low += carry;
        high += low < carry ? 1u : 0u;
        low += row[j];
        high += low < row[j] ? 1u : 0u;
        row[j] = low;
        carry = high;
    }
    return carry;
}

// out[0, an + bn) = a x b, schoolbook, for bn >= an >= 1; out need not be cleared and must not
// overlap the factors.
[[gnu::always_inline]] inline void MultiplyLimbs(const u64* __restrict a, std::uint32_t an,
                                                 const u64* __restrict b, std::uint32_t bn,
                                                 u64* __restrict out) {
    u64 carry = 0;
    const u64 a0 = a[0];
    for (std::uint32_t j = 0; j < bn; ++j) {
        const u128 t = static_cast<u128>(a0) * b[j] + carry;
        out[j] = static_cast<u64>(t);
        carry = static_cast<u64>(t >> 64);
    }
    out[bn] = carry;
    for (std::uint32_t i = 1; i < an; ++i) {
        out[i + bn] = MultiplyAddRow(out + i, b, bn, a[i]);
    }
}

// out[0, AN + BN) = a x b for fixed small sizes, fully unrolled: column by column, each column's
// products summed into a three-limb accumulator (lo, mid, hi), so that no partial row goes through
// memory. out need not be cleared and must not overlap the factors.
template <std::uint32_t AN, std::uint32_t BN>
[[gnu::always_inline]] inline void MultiplyFixed(const u64* __restrict a, const u64* __restrict b,
                                                 u64* __restrict out) {
    u64 lo = 0;
    u64 mid = 0;
#pragma GCC unroll 16
    for (std::uint32_t k = 0; k + 1 < AN + BN; ++k) {
        u64 hi = 0;
#pragma GCC unroll 16
        for (std::uint32_t i = 0; i < AN; ++i) {
            if (k >= i && k - i < BN) {
                const u128 p = static_cast<u128>(a[i]) * b[k - i];
                const u128 s = ((static_cast<u128>(mid) << 64) | lo) + p;
                hi += s < p ? 1u : 0u;
                lo = static_cast<u64>(s);
                mid = static_cast<u64>(s >> 64);
            }
        }
        out[k] = lo;
        lo = mid;
        mid = hi;
    }
    out[AN + BN - 1] = lo;
}

}  // namespace

std::uint32_t BigInteger::ProductLimbs(const u64* x, std::uint32_t an, const u64* y, std::uint32_t bn) {
    // Nonzero factors of an and bn limbs have a product of an + bn - 1 or an + bn limbs.
    const std::uint32_t n = an + bn;
    if (n <= kInlineLimbs) {
        // Straight into the zeroed inline limbs: the ones past n stay zero.
        MultiplyLimbs(x, an, y, bn, inline_);
        return n - (inline_[n - 1] == 0 ? 1u : 0u);
    }
    if (n > 2 * kInlineLimbs) {
        Reserve(n);
        MultiplyLimbs(x, an, y, bn, heap_);
        return n - (heap_[n - 1] == 0 ? 1u : 0u);
    }
    // On the stack first, so that a product that fits inline after all stays inline.
    u64 stack[2 * kInlineLimbs];
    MultiplyLimbs(x, an, y, bn, stack);
    const std::uint32_t size = n - (stack[n - 1] == 0 ? 1u : 0u);
    Reserve(size);
    std::memcpy(Limbs(), stack, size * sizeof(u64));
    return size;
}

void BigInteger::AssignProductToZero(const BigInteger& a, const BigInteger& b) {
    SetSize(ProductLimbs(a.Limbs(), a.Size(), b.Limbs(), b.Size()), (a.size_ ^ b.size_) < 0);
}

template <std::uint32_t AN, std::uint32_t BN>
[[gnu::noinline]] BigInteger& BigInteger::InlineProduct(BigInteger& out, const BigInteger& narrow,
                                                        const BigInteger& wide, bool negative) {
    MultiplyFixed<AN, BN>(narrow.inline_, wide.inline_, out.inline_);
    // The inline promise, whatever was there before: a fixed run of stores costs less than a loop
    // that stops at the old size.
    u64 zero = 0;
    asm("" : "+r"(zero));  // limb by limb, as copies load them (see CopyInline)
#pragma GCC unroll 8
    for (std::uint32_t i = AN + BN; i < kInlineLimbs; ++i) {
        out.inline_[i] = zero;
    }
    out.SetSize(AN + BN - (out.inline_[AN + BN - 1] == 0 ? 1u : 0u), negative);
    return out;
}

namespace {

// The inline products by key, narrow x 9 + wide (narrow <= wide, narrow + wide <= 8), ascending.
constexpr std::uint32_t kKeyBase = BigInteger::kInlineLimbs + 1;
constexpr std::size_t CountKernels() {
    std::size_t k = 0;
    for (std::uint32_t an = 1; 2 * an <= BigInteger::kInlineLimbs; ++an) {
        k += BigInteger::kInlineLimbs - 2 * an + 1;  // bn from an to kInlineLimbs - an
    }
    return k;
}
constexpr auto kKernelKeys = [] {
    std::array<std::uint32_t, CountKernels()> keys{};
    std::size_t k = 0;
    for (std::uint32_t an = 1; 2 * an <= BigInteger::kInlineLimbs; ++an) {
        for (std::uint32_t bn = an; an + bn <= BigInteger::kInlineLimbs; ++bn) {
            keys[k++] = an * kKeyBase + bn;
        }
    }
    return keys;
}();
static_assert(kKernelKeys.back() != 0, "every kernel key is filled");

}  // namespace

// The kernel of a valid key among kKernelKeys[L, R], found by halving: a few conditional jumps,
// which mispredict far more cheaply than one jump through a table when the sizes change from one
// product to the next.
template <std::size_t L, std::size_t R>
BigInteger& BigInteger::PickProduct(std::uint32_t key, BigInteger& out, const BigInteger& narrow,
                                    const BigInteger& wide, bool negative) {
    if constexpr (L == R) {
        (void)key;
        return InlineProduct<kKernelKeys[L] / kKeyBase, kKernelKeys[L] % kKeyBase>(out, narrow, wide,
                                                                                   negative);
    } else {
        constexpr std::size_t mid = (L + R) / 2;
        if (key <= kKernelKeys[mid]) {
            return PickProduct<L, mid>(key, out, narrow, wide, negative);
        }
        return PickProduct<mid + 1, R>(key, out, narrow, wide, negative);
    }
}

BigInteger& BigInteger::AssignProduct(const BigInteger& a, const BigInteger& b) {
    const bool swap = a.Size() > b.Size();
    const BigInteger& narrow = swap ? b : a;
    const BigInteger& wide = swap ? a : b;
    const std::uint32_t an = narrow.Size();
    const std::uint32_t bn = wide.Size();
    if (capacity_ == kInlineLimbs && narrow.capacity_ == kInlineLimbs && wide.capacity_ == kInlineLimbs &&
        &a != this && &b != this && an != 0 && an + bn <= kInlineLimbs) {
        return PickProduct<0, kKernelKeys.size() - 1>(an * kKeyBase + bn, *this, narrow, wide,
                                                      (a.size_ ^ b.size_) < 0);
    }
    return AssignProductSlow(a, b);
}

BigInteger& BigInteger::AssignProductSlow(const BigInteger& a, const BigInteger& b) {
    const BigInteger* narrow = &a;
    const BigInteger* wide = &b;
    if (a.Size() > b.Size()) {
        narrow = &b;
        wide = &a;
    }
    const std::uint32_t an = narrow->Size();
    const std::uint32_t bn = wide->Size();
    if (an == 0) {
        AssignSmall(0, false);
        return *this;
    }
    const std::uint32_t n = an + bn;
    if (capacity_ != kInlineLimbs && n <= capacity_ && &a != this && &b != this) {
        // Into our own block: no allocation.
        MultiplyLimbs(narrow->Limbs(), an, wide->Limbs(), bn, heap_);
        SetSize(n - (heap_[n - 1] == 0 ? 1u : 0u), (a.size_ ^ b.size_) < 0);
        return *this;
    }
    // A factor is this value, or the product needs more room: worked out apart, then moved in.
    BigInteger product;
    product.AssignProductToZero(*narrow, *wide);
    return *this = std::move(product);
}

BigInteger& BigInteger::operator*=(const BigInteger& other) {
    if (other.Size() == 1 && &other != this) {
        const bool negative = (size_ < 0) != (other.size_ < 0);
        MultiplySmall(other.Limbs()[0], 0);
        SetSize(Size(), negative && size_ != 0);
        return *this;
    }
    return AssignProduct(*this, other);
}

BigInteger BigInteger::Power(const BigInteger& base, int exponent) {
    BigInteger result = 1;
    BigInteger square = base;
    while (exponent > 0) {
        if ((exponent & 1) != 0) {
            result *= square;
        }
        exponent >>= 1;
        if (exponent > 0) {
            square *= square;
        }
    }
    return result;
}

// A float is m x 2^e with an integer m of at most 24 bits: the product is amount x m shifted by e
// bits, and a shift to the right drops the fraction, toward zero.
BigInteger BigInteger::MultiplyTruncated(const BigInteger& amount, float factor) {
    int exponent = 0;
    const float fraction = std::frexp(factor, &exponent);
    const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 24));
    exponent -= 24;
    BigInteger product = amount * BigInteger(mantissa);
    if (exponent >= 0) {
        return product * Power(BigInteger(2), exponent);
    }
    product.ShiftRightMagnitude(static_cast<std::uint32_t>(-exponent));
    return product;
}

void BigInteger::ShiftRightMagnitude(std::uint32_t bits) {
    const std::uint32_t n = Size();
    const std::uint32_t limbShift = bits / 64;
    const std::uint32_t bitShift = bits % 64;
    if (limbShift >= n) {
        AssignSmall(0, false);
        return;
    }
    const bool negative = size_ < 0;
    u64* a = Limbs();
    const std::uint32_t m = n - limbShift;
    for (std::uint32_t i = 0; i < m; ++i) {
        const u64 above = i + 1 < m ? a[i + limbShift + 1] : 0;
        a[i] = bitShift == 0 ? a[i + limbShift] : (a[i + limbShift] >> bitShift) | (above << (64 - bitShift));
    }
    std::fill(a + m, a + n, 0);  // the inline promise
    std::uint32_t size = m;
    while (size > 0 && a[size - 1] == 0) {
        --size;
    }
    SetSize(size, negative && size != 0);
}

bool BigInteger::TryParse(std::string_view text, BigInteger& out) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    if (begin == end) {
        return false;
    }
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    while (begin + 1 < end && text[begin] == '0') {
        ++begin;
    }
    const char* digits = text.data() + begin;
    const std::size_t count = end - begin;
    if (count <= 19) {
        out.AssignSmall(ParseChunk(digits, count), negative);
        return true;
    }
    BigInteger value;
    // log2(10) / 64 < 0.0520 limbs per digit.
    value.Reserve(static_cast<std::uint32_t>(count / 19 + 2));
    std::size_t first = count % 19;
    if (first == 0) {
        first = 19;
    }
    value.AssignSmall(ParseChunk(digits, first), false);
    for (std::size_t i = first; i < count; i += 19) {
        value.MultiplySmall(kTen19, ParseChunk(digits + i, 19));
    }
    if (negative) {
        value.Negate();
    }
    out = std::move(value);
    return true;
}

BigInteger BigInteger::Parse(std::string_view text) {
    BigInteger value;
    if (!TryParse(text, value)) {
        throw FormatError("BigInteger: not a plain decimal integer");
    }
    return value;
}

std::size_t BigInteger::DigitCountBound() const noexcept {
    const std::uint32_t n = Size();
    if (n == 0) {
        return 1;
    }
    const std::uint64_t bits = 64ull * n - static_cast<unsigned>(std::countl_zero(Limbs()[n - 1]));
    // 1234 / 4096 is just above log10(2).
    return static_cast<std::size_t>(bits * 1234 / 4096 + 1);
}

BigInteger::DecimalDigits::DecimalDigits(const BigInteger& value) {
    std::uint32_t n = value.Size();
    if (n <= 1) {
        lead_ = n == 0 ? 0 : value.Limbs()[0];
        leadDigits_ = static_cast<std::size_t>(DigitCount(lead_));
        count_ = leadDigits_;
        return;
    }
    // Peel off base-10^19 chunks from the bottom until one limb is left, which leads.
    u64 inlineWork[kInlineLimbs];
    std::vector<u64> heapWork;
    u64* work = inlineWork;
    u64* chunks = inlineChunks_;
    if (n > kInlineLimbs) {
        heapWork.assign(value.Limbs(), value.Limbs() + n);
        heapChunks_.resize(value.DigitCountBound() / 19 + 1);
        work = heapWork.data();
        chunks = heapChunks_.data();
    } else {
        std::memcpy(work, value.Limbs(), n * sizeof(u64));
    }
    while (n > 1) {
        u64 rem = 0;
        for (std::uint32_t i = n; i-- > 0;) {
            work[i] = DivTen19(rem, work[i], rem);
        }
        chunks[chunkCount_++] = rem;
        if (work[n - 1] == 0) {
            --n;
        }
    }
    // Every pass divided a value of at least 2^64, so the lead is not zero.
    lead_ = work[0];
    leadDigits_ = static_cast<std::size_t>(DigitCount(lead_));
    count_ = leadDigits_ + 19 * chunkCount_;
}

std::size_t BigInteger::DecimalDigits::WriteLeading(char* out, std::size_t limit) const {
    limit = std::min(limit, count_);
    if (limit == 0) {
        return 0;
    }
    if (limit <= leadDigits_) {
        WriteShort(out, lead_ / kPow10[leadDigits_ - limit]);
        return limit;
    }
    std::size_t length = WriteShort(out, lead_);
    const u64* chunks = Chunks();
    for (std::size_t k = chunkCount_; k-- > 0 && length < limit;) {
        const std::size_t wanted = limit - length;
        if (wanted >= 19) {
            Write19(out + length, chunks[k]);
            length += 19;
        } else {
            WriteFixed(out + length, chunks[k] / kPow10[19 - wanted], wanted);
            length += wanted;
        }
    }
    return length;
}

std::size_t BigInteger::WriteMagnitudeDigits(char* out, std::size_t capacity) const {
    if (capacity < DigitCountBound()) {
        return 0;
    }
    const DecimalDigits digits(*this);
    return digits.WriteLeading(out, digits.Count());
}

void BigInteger::AppendTo(std::string& out) const {
    if (size_ < 0) {
        out.push_back('-');
    }
    if (Size() <= kInlineLimbs) {
        char digits[kInlineDigits];
        const std::size_t n = WriteMagnitudeDigits(digits, sizeof digits);
        out.append(digits, n);
        return;
    }
    const std::size_t bound = DigitCountBound();
    std::string digits(bound, '0');
    const std::size_t n = WriteMagnitudeDigits(digits.data(), bound);
    out.append(digits.data(), n);
}

std::string BigInteger::ToString() const {
    std::string text;
    AppendTo(text);
    return text;
}

}  // namespace game
