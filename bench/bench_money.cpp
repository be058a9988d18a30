// Money hot paths against GMP doing the same work on the same inputs:
//   - the display text of an amount (NumberHandler::GetString) against the same formatting on mpz_t;
//     amounts spread over 0 .. 10^40 (a random digit count, then random digits);
//   - the cost model's growth step x + trunc(double(x) * r), r a float widened to double
//     (rules::GrowthStep), against mpz_get_d, multiply, mpz_set_d, mpz_add;
//   - multiplication against mpz_mul into a reused mpz_t: as the game writes it (out = a * b, a
//     temporary moved into out) and in place (out.AssignProduct(a, b), like for like with mpz_mul);
//   - sums, comparisons and conversions to double against mpz_add, mpz_cmp and mpz_get_d,
// the last three per size band of the amounts, 1 to 120 digits. The counters report the time and the
// heap allocations per value for both sides. Before timing, the program checks that both sides give
// the same display texts, the same products and the same growth steps when GMP is fed the same
// double, and ends with exit code 1 if not.
//
// Under valgrind it times nothing and counts instructions instead (repeatable where times are not):
//
//   valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file=/tmp/money.%p
//       build/default/bench/bench_money                               (one command line)
//
// writes one dump per case ("growth_ours_41-77", "multiply_gmp_byint_1-18", ...); its "totals:"
// line over kCountedPasses x kValueCount (4 x 4096) is the instructions per value.

#include <benchmark/benchmark.h>
#include <gmp.h>
#include <valgrind/callgrind.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "game/rules/big_integer.h"
#include "game/rules/number_handler.h"
#include "game/rules/price_ladder.h"

namespace {

// --- allocation counting ---------------------------------------------------------------------
// operator new is counted by the shared counter (tools/allocation-counter); GMP's own allocation
// hooks are counted into it too.

void* CountedGmpAlloc(std::size_t n) {
    devsupport::AllocationCounter::Note();
    return std::malloc(n);
}
void* CountedGmpRealloc(void* p, std::size_t, std::size_t n) {
    devsupport::AllocationCounter::Note();
    return std::realloc(p, n);
}
void CountedGmpFree(void* p, std::size_t) {
    std::free(p);
}

using game::BigInteger;
using game::NumberHandler;

constexpr std::size_t kValueCount = 4096;

enum Spread { kAll = 0, kBelow1e18 = 1, kAbove1e18 = 2 };

// A positive amount of exactly `digits` decimal digits.
std::string RandomDigits(std::mt19937_64& rng, int digits) {
    std::string t(1, static_cast<char>('1' + rng() % 9));
    for (int k = 1; k < digits; ++k) {
        t.push_back(static_cast<char>('0' + rng() % 10));
    }
    return t;
}

// Decimal texts of amounts in 0 .. 10^40.
std::vector<std::string> MakeTexts(int spread) {
    std::mt19937_64 rng(20240611);
    std::vector<std::string> texts;
    int lo = 1;
    int hi = 41;
    if (spread == kBelow1e18) {
        hi = 18;
    } else if (spread == kAbove1e18) {
        lo = 19;
    }
    for (std::size_t i = 0; i < kValueCount; ++i) {
        const int digits = lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
        if (digits == 41) {
            texts.push_back("1" + std::string(40, '0'));
            continue;
        }
        std::string t = RandomDigits(rng, digits);
        if (rng() % 64 == 0) {
            t = "0";
        }
        texts.push_back(t);
    }
    return texts;
}

std::string Pow10(int k) {
    return "1" + std::string(static_cast<std::size_t>(k), '0');
}

void ConfigureNumberHandler() {
    NumberHandler handler;
    std::vector<std::string>* tiers[] = {&handler.rngQuintillion, &handler.rngSextillion,
                                         &handler.rngSeptillion, &handler.rngOctillion,
                                         &handler.rngNonillion};
    int exponent = 19;
    for (auto* tier : tiers) {
        for (int k = 0; k < 3; ++k) {
            tier->push_back(Pow10(exponent++));
        }
    }
    handler.OnCreated();
}

std::vector<BigInteger> MakeOurs(const std::vector<std::string>& texts) {
    std::vector<BigInteger> values;
    for (const auto& t : texts) {
        values.push_back(BigInteger::Parse(t));
    }
    return values;
}

struct GmpValues {
    std::vector<mpz_t> values;
    explicit GmpValues(const std::vector<std::string>& texts) : values(texts.size()) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            mpz_init_set_str(values[i], texts[i].c_str(), 10);
        }
    }
    ~GmpValues() {
        for (auto& v : values) {
            mpz_clear(v);
        }
    }
    GmpValues(const GmpValues&) = delete;
    GmpValues& operator=(const GmpValues&) = delete;
};

// --- the display formatting on GMP ------------------------------------------------------------

constexpr const char* kSuffix[12] = {"", "K", "M", "B", "T", "Qa", "Qi", "Sx", "Sp", "Oc", "No", "Dc"};
constexpr std::size_t kSuffixLength[12] = {0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2};
constexpr std::size_t kFrontRoom = 40;

void Render(char* digits, std::size_t n, int scale, int decimals, std::string& out) {
    const auto shift = static_cast<std::ptrdiff_t>(3 * scale);
    auto intLength = static_cast<std::ptrdiff_t>(n) - shift;
    char* p = digits;
    if (intLength < 1) {
        const std::ptrdiff_t pad = 1 - intLength;
        p -= pad;
        std::memset(p, '0', static_cast<std::size_t>(pad));
        n += static_cast<std::size_t>(pad);
        intLength = 1;
    }
    const auto keep = static_cast<std::size_t>(intLength + decimals);
    if (keep < n && p[keep] >= '5') {
        std::ptrdiff_t i = static_cast<std::ptrdiff_t>(keep) - 1;
        while (i >= 0 && p[i] == '9') {
            p[i--] = '0';
        }
        if (i < 0) {
            *--p = '1';
            ++intLength;
        } else {
            ++p[i];
        }
    }
    auto fraction = static_cast<std::size_t>(decimals);
    while (fraction > 0 && p[intLength + static_cast<std::ptrdiff_t>(fraction) - 1] == '0') {
        --fraction;
    }
    out.append(p, static_cast<std::size_t>(intLength));
    if (fraction > 0) {
        out.push_back('.');
        out.append(p + intLength, fraction);
    }
    out.append(kSuffix[scale], kSuffixLength[scale]);
}

class GmpNumberHandler {
  public:
    GmpNumberHandler() {
        for (int j = 0; j < 15; ++j) {
            mpz_init_set_str(bounds_[j], Pow10(19 + j).c_str(), 10);
        }
    }
    ~GmpNumberHandler() {
        for (auto& b : bounds_) {
            mpz_clear(b);
        }
    }
    GmpNumberHandler(const GmpNumberHandler&) = delete;
    GmpNumberHandler& operator=(const GmpNumberHandler&) = delete;

    void GetString(const mpz_t num, std::string& out) const {
        out.clear();
        char buffer[kFrontRoom + 100];
        if (mpz_cmp_si(num, 1000) < 0) {
            mpz_get_str(buffer, 10, num);
            out.append(buffer);
            return;
        }
        // The values here stay below 10^99.
        char* digits = buffer + kFrontRoom;
        mpz_get_str(digits, 10, num);
        const std::size_t n = std::strlen(digits);
        int scale = 11;
        int decimals = 2;
        if (n <= 18) {
            scale = static_cast<int>((n - 1) / 3);
            decimals = 3 - static_cast<int>((n - 1) % 3);
        } else {
            for (int j = 0; j < 15; ++j) {
                if (mpz_cmp(num, bounds_[j]) < 0) {
                    scale = 6 + j / 3;
                    decimals = 3 - j % 3;
                    break;
                }
            }
        }
        Render(digits, n, scale, decimals, out);
    }

  private:
    mpz_t bounds_[15];
};

// --- benchmarks -------------------------------------------------------------------------------

void SetCounters(benchmark::State& state, std::size_t allocations) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kValueCount));
    state.counters["time_per_value"] =
        benchmark::Counter(static_cast<double>(kValueCount),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_value"] = benchmark::Counter(
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kValueCount));
}

void BM_GetString_Ours(benchmark::State& state) {
    ConfigureNumberHandler();
    const auto values = MakeOurs(MakeTexts(static_cast<int>(state.range(0))));
    std::string out;
    out.reserve(64);
    const devsupport::AllocationCounter allocations;
    for (auto _ : state) {
        for (const auto& v : values) {
            NumberHandler::GetString(v, out);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    SetCounters(state, static_cast<std::size_t>(allocations.count()));
    NumberHandler::ResetThresholds();
}

void BM_GetString_Gmp(benchmark::State& state) {
    const GmpValues values(MakeTexts(static_cast<int>(state.range(0))));
    const GmpNumberHandler handler;
    std::string out;
    out.reserve(64);
    const devsupport::AllocationCounter allocations;
    for (auto _ : state) {
        for (const auto& v : values.values) {
            handler.GetString(v, out);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    SetCounters(state, static_cast<std::size_t>(allocations.count()));
}

// --- growth step and multiplication by size band ---------------------------------------------
// Amounts with a random digit count inside the band; the game's money reaches about 120 digits.

struct Band {
    int lo;
    int hi;
    const char* name;
};
constexpr Band kBands[] = {{1, 18, "1-18"}, {19, 40, "19-40"}, {41, 77, "41-77"}, {78, 120, "78-120"}};
constexpr int kBandCount = static_cast<int>(std::size(kBands));

int DigitsIn(std::mt19937_64& rng, const Band& band) {
    return band.lo + static_cast<int>(rng() % static_cast<unsigned>(band.hi - band.lo + 1));
}

std::vector<std::string> BandTexts(int band) {
    std::mt19937_64 rng(20240611u + static_cast<unsigned>(band));
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < kValueCount; ++i) {
        texts.push_back(RandomDigits(rng, DigitsIn(rng, kBands[band])));
    }
    return texts;
}

// Factor pairs for multiplication. `kSplit`: the product has a digit count inside the band, split
// at random between the two factors (from a one-digit factor to two halves). `kByInt`: an amount
// of the band times a factor below 2^31, as the game multiplies a price or a rate by a count.
// `kSameBand`: two amounts of the band (sums and comparisons).
enum PairKind { kSplit = 0, kByInt = 1, kSameBand = 2 };

struct Pairs {
    std::vector<std::string> a;
    std::vector<std::string> b;
};

Pairs BandPairs(int band, int kind) {
    std::mt19937_64 rng(19700101u + static_cast<unsigned>(band * 2 + kind));
    Pairs pairs;
    for (std::size_t i = 0; i < kValueCount; ++i) {
        const int digits = DigitsIn(rng, kBands[band]);
        if (kind == kByInt) {
            pairs.a.push_back(RandomDigits(rng, digits));
            pairs.b.push_back(std::to_string(1 + rng() % 2147483647u));
        } else if (kind == kSameBand) {
            pairs.a.push_back(RandomDigits(rng, digits));
            pairs.b.push_back(RandomDigits(rng, DigitsIn(rng, kBands[band])));
        } else {
            // A d1-digit factor times a d2-digit one has d1 + d2 - 1 or d1 + d2 digits.
            const int first = 1 + static_cast<int>(rng() % static_cast<unsigned>(digits));
            pairs.a.push_back(RandomDigits(rng, first));
            pairs.b.push_back(RandomDigits(rng, digits + 1 - first));
        }
    }
    return pairs;
}

// The cost model's rates are single-precision values, widened to double in the step.
constexpr float kRates[4] = {0.105f, 0.2f, 1.15f, 0.07f};

// One pass over the values: the unit that the timed loops repeat and that the instruction count
// mode counts (see main).
[[gnu::noinline]] void GrowthPassOurs(const std::vector<BigInteger>& values, BigInteger& out) {
    std::size_t i = 0;
    for (const auto& x : values) {
        out = game::rules::GrowthStep(x, kRates[i++ & 3]);
        benchmark::DoNotOptimize(out);
    }
}

[[gnu::noinline]] void GrowthPassGmp(std::vector<mpz_t>& values, mpz_t step, mpz_t out) {
    std::size_t i = 0;
    for (auto& x : values) {
        const double r = static_cast<double>(kRates[i++ & 3]);
        mpz_set_d(step, mpz_get_d(x) * r);
        mpz_add(out, x, step);
        benchmark::DoNotOptimize(out);
    }
}

[[gnu::noinline]] void MultiplyPassOurs(const std::vector<BigInteger>& a, const std::vector<BigInteger>& b,
                                        BigInteger& out) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        out = a[i] * b[i];
        benchmark::DoNotOptimize(out);
    }
}

[[gnu::noinline]] void MultiplyInPlacePassOurs(const std::vector<BigInteger>& a,
                                               const std::vector<BigInteger>& b, BigInteger& out) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        out.AssignProduct(a[i], b[i]);
        benchmark::DoNotOptimize(out);
    }
}

[[gnu::noinline]] void MultiplyPassGmp(std::vector<mpz_t>& a, std::vector<mpz_t>& b, mpz_t out) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        mpz_mul(out, a[i], b[i]);
        benchmark::DoNotOptimize(out);
    }
}

// Both sides' inputs of one benchmark case.
struct GrowthInputs {
    std::vector<BigInteger> ours;
    GmpValues theirs;
    explicit GrowthInputs(int band) : GrowthInputs(BandTexts(band)) {}
    explicit GrowthInputs(const std::vector<std::string>& texts) : ours(MakeOurs(texts)), theirs(texts) {}
};

struct MultiplyInputs {
    std::vector<BigInteger> oursA;
    std::vector<BigInteger> oursB;
    GmpValues theirsA;
    GmpValues theirsB;
    explicit MultiplyInputs(const Pairs& p)
        : oursA(MakeOurs(p.a)), oursB(MakeOurs(p.b)), theirsA(p.a), theirsB(p.b) {}
    MultiplyInputs(int band, int kind) : MultiplyInputs(BandPairs(band, kind)) {}
};

struct GmpScratch {
    mpz_t step;
    mpz_t out;
    GmpScratch() {
        mpz_init(step);
        mpz_init(out);
    }
    ~GmpScratch() {
        mpz_clear(step);
        mpz_clear(out);
    }
    GmpScratch(const GmpScratch&) = delete;
    GmpScratch& operator=(const GmpScratch&) = delete;
};

void BM_GrowthStep_Ours(benchmark::State& state) {
    const GrowthInputs in(static_cast<int>(state.range(0)));
    BigInteger out;
    const devsupport::AllocationCounter allocations;
    for (auto _ : state) {
        GrowthPassOurs(in.ours, out);
    }
    SetCounters(state, static_cast<std::size_t>(allocations.count()));
}

void BM_GrowthStep_Gmp(benchmark::State& state) {
    GrowthInputs in(static_cast<int>(state.range(0)));
    GmpScratch scratch;
    const devsupport::AllocationCounter allocations;
    for (auto _ : state) {
        GrowthPassGmp(in.theirs.values, scratch.step, scratch.out);
    }
    SetCounters(state, static_cast<std::size_t>(allocations.count()));
}

using MultiplyPass = void (*)(const std::vector<BigInteger>&, const std::vector<BigInteger>&, BigInteger&);

// Our side of a multiplication case, as written in the game (out = a * b) or in place.
template <MultiplyPass Pass>
void BM_MultiplyOurs(benchmark::State& state) {
    const MultiplyInputs in(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    BigInteger out;
    const devsupport::AllocationCounter allocations;
    for (auto _ : state) {
        Pass(in.oursA, in.oursB, out);
    }
    SetCounters(state, static_cast<std::size_t>(allocations.count()));
}

void BM_Multiply_Gmp(benchmark::State& state) {
    MultiplyInputs in(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    GmpScratch scratch;
    const devsupport::AllocationCounter allocations;
    for (auto _ : state) {
        MultiplyPassGmp(in.theirsA.values, in.theirsB.values, scratch.out);
    }
    SetCounters(state, static_cast<std::size_t>(allocations.count()));
}

// --- the other operations of play, by size band ----------------------------------------------
// A sum (out = a + b against mpz_add), a comparison (against mpz_cmp) and the conversion to double
// (against mpz_get_d, which truncates where ours rounds to nearest), on two amounts of the band.

struct OtherInputs {
    MultiplyInputs in;
    GmpScratch scratch;
    BigInteger out;
    int order = 0;
    double sum = 0;
    explicit OtherInputs(int band) : in(band, kSameBand) {}
};

using OtherPass = void (*)(OtherInputs&);

[[gnu::noinline]] void AddPassOurs(OtherInputs& x) {
    for (std::size_t i = 0; i < x.in.oursA.size(); ++i) {
        x.out = x.in.oursA[i] + x.in.oursB[i];
        benchmark::DoNotOptimize(x.out);
    }
}
[[gnu::noinline]] void AddPassGmp(OtherInputs& x) {
    for (std::size_t i = 0; i < x.in.oursA.size(); ++i) {
        mpz_add(x.scratch.out, x.in.theirsA.values[i], x.in.theirsB.values[i]);
        benchmark::DoNotOptimize(x.scratch.out);
    }
}
[[gnu::noinline]] void ComparePassOurs(OtherInputs& x) {
    for (std::size_t i = 0; i < x.in.oursA.size(); ++i) {
        x.order += x.in.oursA[i].CompareTo(x.in.oursB[i]);
        benchmark::DoNotOptimize(x.order);
    }
}
[[gnu::noinline]] void ComparePassGmp(OtherInputs& x) {
    for (std::size_t i = 0; i < x.in.oursA.size(); ++i) {
        x.order += mpz_cmp(x.in.theirsA.values[i], x.in.theirsB.values[i]);
        benchmark::DoNotOptimize(x.order);
    }
}
[[gnu::noinline]] void ToDoublePassOurs(OtherInputs& x) {
    for (const auto& v : x.in.oursA) {
        x.sum += v.ToDouble();
        benchmark::DoNotOptimize(x.sum);
    }
}
[[gnu::noinline]] void ToDoublePassGmp(OtherInputs& x) {
    for (auto& v : x.in.theirsA.values) {
        x.sum += mpz_get_d(v);
        benchmark::DoNotOptimize(x.sum);
    }
}

struct OtherCase {
    const char* name;
    OtherPass ours;
    OtherPass gmp;
};
constexpr OtherCase kOtherCases[] = {{"Add", AddPassOurs, AddPassGmp},
                                     {"Compare", ComparePassOurs, ComparePassGmp},
                                     {"ToDouble", ToDoublePassOurs, ToDoublePassGmp}};

void BM_Other(benchmark::State& state, OtherPass pass) {
    OtherInputs x(static_cast<int>(state.range(0)));
    const devsupport::AllocationCounter allocations;
    for (auto _ : state) {
        pass(x);
    }
    SetCounters(state, static_cast<std::size_t>(allocations.count()));
}

BENCHMARK(BM_GetString_Ours)->Arg(kAll)->Arg(kBelow1e18)->Arg(kAbove1e18);
BENCHMARK(BM_GetString_Gmp)->Arg(kAll)->Arg(kBelow1e18)->Arg(kAbove1e18);

// Ours and GMP's case of each size band one after the other, so that one run compares them under
// the same load of the machine.
void RegisterBandBenchmarks() {
    for (int band = 0; band < kBandCount; ++band) {
        const std::string suffix = std::string("/digits:") + kBands[band].name;
        benchmark::RegisterBenchmark(("BM_GrowthStep_Ours" + suffix).c_str(), BM_GrowthStep_Ours)->Arg(band);
        benchmark::RegisterBenchmark(("BM_GrowthStep_Gmp" + suffix).c_str(), BM_GrowthStep_Gmp)->Arg(band);
    }
    for (int kind : {kSplit, kByInt}) {
        for (int band = 0; band < kBandCount; ++band) {
            const std::string suffix =
                std::string(kind == kByInt ? "/byInt" : "/split") + "/digits:" + kBands[band].name;
            benchmark::RegisterBenchmark(("BM_Multiply_Ours" + suffix).c_str(),
                                         BM_MultiplyOurs<MultiplyPassOurs>)
                ->Args({band, kind});
            benchmark::RegisterBenchmark(("BM_MultiplyInPlace_Ours" + suffix).c_str(),
                                         BM_MultiplyOurs<MultiplyInPlacePassOurs>)
                ->Args({band, kind});
            benchmark::RegisterBenchmark(("BM_Multiply_Gmp" + suffix).c_str(), BM_Multiply_Gmp)
                ->Args({band, kind});
        }
    }
    for (const OtherCase& c : kOtherCases) {
        for (int band = 0; band < kBandCount; ++band) {
            const std::string suffix = std::string("/digits:") + kBands[band].name;
            benchmark::RegisterBenchmark(("BM_" + std::string(c.name) + "_Ours" + suffix).c_str(), BM_Other,
                                         c.ours)
                ->Arg(band);
            benchmark::RegisterBenchmark(("BM_" + std::string(c.name) + "_Gmp" + suffix).c_str(), BM_Other,
                                         c.gmp)
                ->Arg(band);
        }
    }
}

std::string GmpText(const mpz_t v) {
    std::string text(mpz_sizeinbase(v, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, v);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The growth step on GMP, fed the same double as ours (x as the nearest double, times the rate):
// mpz_set_d truncates toward zero as the step does. Checked for every band, for the benchmark's
// rates and for rates near 1, large ones, powers of two and tiny ones.
bool GrowthStepsAgree() {
    const float rates[] = {0.105f, 0.2f, 1.15f,  0.07f, 1.0f,       0.99999994f, 1.0000001f, 0.25f,
                           0.5f,   2.0f, 1024.f, 1e-7f, 16777215.f, 1e6f,        -0.105f,    3.0517578e-5f};
    GmpScratch scratch;
    bool same = true;
    for (int band = 0; band < kBandCount; ++band) {
        GrowthInputs in(band);
        for (std::size_t i = 0; i < in.ours.size(); ++i) {
            for (const float rate : rates) {
                const BigInteger ours = game::rules::GrowthStep(in.ours[i], rate);
                mpz_set_d(scratch.step, in.ours[i].ToDouble() * static_cast<double>(rate));
                mpz_add(scratch.out, in.theirs.values[i], scratch.step);
                const std::string theirs = GmpText(scratch.out);
                if (ours.ToString() != theirs) {
                    std::fprintf(stderr, "growth step mismatch for %s at %.9g: ours %s, GMP %s\n",
                                 in.ours[i].ToString().c_str(), static_cast<double>(rate),
                                 ours.ToString().c_str(), theirs.c_str());
                    same = false;
                }
            }
        }
    }
    return same;
}

bool ProductsAgree() {
    GmpScratch scratch;
    BigInteger inPlace;
    bool same = true;
    for (int kind : {kSplit, kByInt}) {
        for (int band = 0; band < kBandCount; ++band) {
            MultiplyInputs in(band, kind);
            for (std::size_t i = 0; i < in.oursA.size(); ++i) {
                const std::string ours = (in.oursA[i] * in.oursB[i]).ToString();
                inPlace.AssignProduct(in.oursA[i], in.oursB[i]);
                mpz_mul(scratch.out, in.theirsA.values[i], in.theirsB.values[i]);
                const std::string theirs = GmpText(scratch.out);
                if (ours != theirs || inPlace.ToString() != theirs) {
                    std::fprintf(stderr, "product mismatch for %s x %s\n", in.oursA[i].ToString().c_str(),
                                 in.oursB[i].ToString().c_str());
                    same = false;
                }
            }
        }
    }
    return same;
}

// Under callgrind: instructions of kCountedPasses passes of each case, one dump per case named
// "<operation>_<side>_<band>" (the per-value figure is the dump's total over kCountedPasses x
// kValueCount).
constexpr int kCountedPasses = 4;

template <typename Pass>
void CountInstructions(const std::string& name, Pass&& pass) {
    pass();  // warm up, uncounted
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    for (int k = 0; k < kCountedPasses; ++k) {
        pass();
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT(name.c_str());
}

void CountAll() {
    GmpScratch scratch;
    for (int band = 0; band < kBandCount; ++band) {
        GrowthInputs in(band);
        BigInteger out;
        const std::string b = kBands[band].name;
        CountInstructions("growth_ours_" + b, [&] { GrowthPassOurs(in.ours, out); });
        CountInstructions("growth_gmp_" + b,
                          [&] { GrowthPassGmp(in.theirs.values, scratch.step, scratch.out); });
    }
    for (int kind : {kSplit, kByInt}) {
        for (int band = 0; band < kBandCount; ++band) {
            MultiplyInputs in(band, kind);
            BigInteger out;
            const std::string b = std::string(kind == kByInt ? "byint_" : "split_") + kBands[band].name;
            CountInstructions("multiply_ours_" + b, [&] { MultiplyPassOurs(in.oursA, in.oursB, out); });
            CountInstructions("multiply_oursinplace_" + b,
                              [&] { MultiplyInPlacePassOurs(in.oursA, in.oursB, out); });
            CountInstructions("multiply_gmp_" + b,
                              [&] { MultiplyPassGmp(in.theirsA.values, in.theirsB.values, scratch.out); });
        }
    }
    for (const OtherCase& c : kOtherCases) {
        for (int band = 0; band < kBandCount; ++band) {
            OtherInputs x(band);
            std::string name = c.name;
            for (auto& ch : name) {
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            const std::string b = kBands[band].name;
            CountInstructions(name + "_ours_" + b, [&] { c.ours(x); });
            CountInstructions(name + "_gmp_" + b, [&] { c.gmp(x); });
        }
    }
}

// Both sides must produce the same display texts before their times mean anything.
bool DisplaysAgree() {
    ConfigureNumberHandler();
    const auto texts = MakeTexts(kAll);
    const auto ours = MakeOurs(texts);
    const GmpValues theirs(texts);
    const GmpNumberHandler handler;
    std::string a;
    std::string b;
    bool same = true;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        NumberHandler::GetString(ours[i], a);
        handler.GetString(theirs.values[i], b);
        if (a != b) {
            std::fprintf(stderr, "display mismatch for %s: ours %s, GMP %s\n", texts[i].c_str(), a.c_str(),
                         b.c_str());
            same = false;
        }
    }
    NumberHandler::ResetThresholds();
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    mp_set_memory_functions(CountedGmpAlloc, CountedGmpRealloc, CountedGmpFree);
    if (!DisplaysAgree() || !GrowthStepsAgree() || !ProductsAgree()) {
        return 1;
    }
    if (RUNNING_ON_VALGRIND) {
        CountAll();
        return 0;
    }
    RegisterBandBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
