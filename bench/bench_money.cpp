// Money hot paths against GMP doing the same work on the same inputs:
//   - the display text of an amount (NumberHandler::GetString) against the same formatting on mpz_t;
//   - the cost model's growth step x + trunc(double(x) * r), r a float widened to double, against
//     mpz_get_d, multiply, mpz_set_d, mpz_add.
// Inputs are amounts spread over 0 .. 10^40 (a random digit count, then random digits). The
// counters report heap allocations per value for both sides.

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "game/rules/big_integer.h"
#include "game/rules/number_handler.h"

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
        std::string t(1, static_cast<char>('1' + rng() % 9));
        for (int k = 1; k < digits; ++k) {
            t.push_back(static_cast<char>('0' + rng() % 10));
        }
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

constexpr float kRates[4] = {0.105f, 0.2f, 1.15f, 0.07f};

void BM_GrowthStep_Ours(benchmark::State& state) {
    const auto values = MakeOurs(MakeTexts(static_cast<int>(state.range(0))));
    BigInteger out;
    const devsupport::AllocationCounter allocations;
    for (auto _ : state) {
        std::size_t i = 0;
        for (const auto& x : values) {
            const double r = static_cast<double>(kRates[i++ & 3]);
            out = x + BigInteger::FromDoubleTrunc(x.ToDouble() * r);
            benchmark::DoNotOptimize(out);
        }
    }
    SetCounters(state, static_cast<std::size_t>(allocations.count()));
}

void BM_GrowthStep_Gmp(benchmark::State& state) {
    GmpValues values(MakeTexts(static_cast<int>(state.range(0))));
    mpz_t step;
    mpz_t out;
    mpz_init(step);
    mpz_init(out);
    const devsupport::AllocationCounter allocations;
    for (auto _ : state) {
        std::size_t i = 0;
        for (auto& x : values.values) {
            const double r = static_cast<double>(kRates[i++ & 3]);
            mpz_set_d(step, mpz_get_d(x) * r);
            mpz_add(out, x, step);
            benchmark::DoNotOptimize(out);
        }
    }
    SetCounters(state, static_cast<std::size_t>(allocations.count()));
    mpz_clear(step);
    mpz_clear(out);
}

BENCHMARK(BM_GetString_Ours)->Arg(kAll)->Arg(kBelow1e18)->Arg(kAbove1e18);
BENCHMARK(BM_GetString_Gmp)->Arg(kAll)->Arg(kBelow1e18)->Arg(kAbove1e18);
BENCHMARK(BM_GrowthStep_Ours)->Arg(kAll)->Arg(kBelow1e18)->Arg(kAbove1e18);
BENCHMARK(BM_GrowthStep_Gmp)->Arg(kAll)->Arg(kBelow1e18)->Arg(kAbove1e18);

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
    if (!DisplaysAgree()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
