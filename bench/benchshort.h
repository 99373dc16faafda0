#pragma once
// The short run of the benchmarks: the test suite runs every benchmark
// binary once with ZEL_BENCH_SHORT set, on the test servers, so that a
// benchmark that no longer runs fails the suite. Each case then runs, checks
// what it measures and ends, with two rounds where its figure needs many and
// a second where it measures a span; its figures mean nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

inline bool shortRun() { return std::getenv("ZEL_BENCH_SHORT") != nullptr; }

// n rounds, or two in the short run.
inline int rounds(int n) { return shortRun() ? std::min(n, 2) : n; }

// A measured span of ms milliseconds, or at most one second in the short run.
inline int spanMs(int ms) { return shortRun() ? std::min(ms, 1000) : ms; }

// A case that cannot run here for a reason outside the program (a server
// that answered too late or stood still): a full run reports it as an error
// and gives no figures. The short run fails only when the program is wrong,
// so there the case is labelled "skipped: why", says so on stderr and ends;
// the run goes on.
inline void skip(benchmark::State& state, const std::string& why) {
    if (!shortRun()) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::fprintf(stderr, "skipped: %s\n", why.c_str());
    state.SetLabel("skipped: " + why);
    // A case must have run its rounds or reported an error.
    if (state.iterations() < state.max_iterations)
        for (auto _ : state) {
        }
}

}  // namespace bench
