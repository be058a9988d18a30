// libbeltbay_alloc_count.so: counts the heap allocations of a real beltbay run, by game time.
//
//   BELTBAY_ALLOC_FROM=3 BELTBAY_ALLOC_TO=3599.9
//   LD_PRELOAD=build/default/tools/libbeltbay_alloc_count.so
//   build/default/app/beltbay --headless --sim-seconds 3600 ...     (one command line)
//
// The C allocation functions are replaced (counted_allocation.h) and forward to the C library's
// own. The game reports the end of each frame with its game time (engine/core/frame_probe.h);
// allocations made after a frame that ended at or past BELTBAY_ALLOC_FROM seconds, and up to one
// that ended past BELTBAY_ALLOC_TO (default: the end of the run), are counted. At exit one line
// goes to standard error:
//   "alloc-count: N allocations between F s and T s of game time (frames A to B)"
// and, for the first few counted allocations, the game time, size and a raw backtrace (addresses;
// `addr2line -f -C -e beltbay` names them) of each. With BELTBAY_ALLOC_SITES=N the counted
// allocations are also grouped by their whole backtrace, and the N call sites that allocated most
// are printed, each with its count, first game time and backtrace:
//   "alloc-count: site 1 of 7: 1376 allocations, first at 4.500 s, 32 bytes:"
// tools/alloc-count/summarise.py names the frames. tests/e2e/allocations.sh runs the counter.
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTraced = 64;  // at most; BELTBAY_ALLOC_TRACES (default 5) says how many
constexpr int kDepth = 24;
constexpr int kSites = 1024;  // distinct backtraces kept for the grouping (a power of two)

std::atomic<bool> g_inWindow{false};
std::atomic<long long> g_count{0};
long long g_traced = 5;
double g_from = 0.0;
double g_to = 1e300;
double g_lastTime = 0.0;
unsigned long long g_frames = 0;
unsigned long long g_firstFrame = 0;
unsigned long long g_lastFrame = 0;
thread_local bool t_tracing = false;

struct Trace {
    double time;
    std::size_t size;
    int depth;
    void* frames[kDepth];
};
Trace g_traces[kTraced];

// The allocations grouped by backtrace: an open-addressed table, filled only while grouping.
struct Site {
    long long count;
    Trace first;
};
Site g_sites[kSites];
int g_siteCount = 0;
long long g_unsited = 0;  // allocations whose site found no room in the table
long long g_sitesShown = 0;
std::atomic_flag g_sitesLock = ATOMIC_FLAG_INIT;  // allocations may come from any thread

std::size_t HashFrames(void* const* frames, int depth) {
    std::size_t h = 1469598103934665603ull;
    for (int i = 0; i < depth; ++i) {
        h = (h ^ reinterpret_cast<std::size_t>(frames[i])) * 1099511628211ull;
    }
    return h;
}

void Group(const Trace& trace) {
    const std::size_t h = HashFrames(trace.frames, trace.depth);
    for (int probe = 0; probe < kSites; ++probe) {
        Site& site = g_sites[(h + static_cast<std::size_t>(probe)) & (kSites - 1)];
        if (site.count == 0) {
            site.count = 1;
            site.first = trace;
            ++g_siteCount;
            return;
        }
        if (site.first.depth == trace.depth &&
            std::equal(trace.frames, trace.frames + trace.depth, site.first.frames)) {
            ++site.count;
            return;
        }
    }
    ++g_unsited;
}

double EnvSeconds(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    return end != text ? v : fallback;
}

void Count(std::size_t size) {
    if (!g_inWindow.load(std::memory_order_relaxed) || t_tracing) {
        return;
    }
    const long long n = g_count.fetch_add(1, std::memory_order_relaxed);
    if (n < g_traced || g_sitesShown > 0) {
        // backtrace() may allocate the first time it runs (it loads the unwinder): not counted.
        t_tracing = true;
        Trace t;
        t.time = g_lastTime;
        t.size = size;
        t.depth = backtrace(t.frames, kDepth);
        if (n < g_traced) {
            g_traces[n] = t;
        }
        if (g_sitesShown > 0) {
            while (g_sitesLock.test_and_set(std::memory_order_acquire)) {
            }
            Group(t);
            g_sitesLock.clear(std::memory_order_release);
        }
        t_tracing = false;
    }
}

void Write(const char* text, int length) {
    if (length > 0) {
        [[maybe_unused]] const ssize_t w = ::write(2, text, static_cast<std::size_t>(length));
    }
}

// The call sites that allocated most, most first.
void ReportSites() {
    if (g_sitesShown <= 0 || g_siteCount == 0) {
        return;
    }
    static Site* order[kSites];
    int n = 0;
    for (Site& site : g_sites) {
        if (site.count > 0) {
            order[n++] = &site;
        }
    }
    std::sort(order, order + n, [](const Site* a, const Site* b) {
        return a->count != b->count ? a->count > b->count : a->first.time < b->first.time;
    });
    char line[256];
    const int shown = static_cast<int>(std::min<long long>(n, g_sitesShown));
    for (int i = 0; i < shown; ++i) {
        const Site& site = *order[i];
        Write(line,
              std::snprintf(line, sizeof line,
                            "alloc-count: site %d of %d: %lld allocations, first at %.3f s, %zu bytes:\n",
                            i + 1, n, site.count, site.first.time, site.first.size));
        backtrace_symbols_fd(site.first.frames, site.first.depth, 2);
    }
    if (g_unsited > 0) {
        Write(line, std::snprintf(line, sizeof line,
                                  "alloc-count: %lld allocations at further sites not grouped\n", g_unsited));
    }
}

struct Report {
    Report() {
        g_from = EnvSeconds("BELTBAY_ALLOC_FROM", 0.0);
        g_to = EnvSeconds("BELTBAY_ALLOC_TO", 1e300);
        g_traced = static_cast<long long>(std::min(EnvSeconds("BELTBAY_ALLOC_TRACES", 5.0), double{kTraced}));
        g_sitesShown = static_cast<long long>(std::max(EnvSeconds("BELTBAY_ALLOC_SITES", 0.0), 0.0));
        // Load the unwinder now, outside any window.
        void* frames[2];
        backtrace(frames, 2);
    }
    ~Report() {
        g_inWindow = false;
        char line[256];
        const int len = std::snprintf(
            line, sizeof line,
            "alloc-count: %lld allocations between %g s and %g s of game time (frames "
            "%llu to %llu)\n",
            g_count.load(), g_from, g_to < 1e299 ? g_to : g_lastTime, g_firstFrame, g_lastFrame);
        Write(line, len);
        const long long traced = g_count.load() < g_traced ? g_count.load() : g_traced;
        for (long long i = 0; i < traced; ++i) {
            const int l = std::snprintf(line, sizeof line, "alloc-count: at %.3f s, %zu bytes:\n",
                                        g_traces[i].time, g_traces[i].size);
            Write(line, l);
            backtrace_symbols_fd(g_traces[i].frames, g_traces[i].depth, 2);
        }
        ReportSites();
    }
};
Report g_report;

}  // namespace

// Called by the game after each frame (see engine/core/frame_probe.h).
extern "C" void beltbay_frame_end(double gameSeconds) {
    ++g_frames;
    g_lastTime = gameSeconds;
    const bool in = gameSeconds >= g_from && gameSeconds <= g_to;
    if (in && !g_inWindow.load(std::memory_order_relaxed)) {
        g_firstFrame = g_frames;
    }
    if (in) {
        g_lastFrame = g_frames;
    }
    g_inWindow.store(in, std::memory_order_relaxed);
}

void CountAllocation(std::size_t size) {
    Count(size);
}

#include "counted_allocation.h"
