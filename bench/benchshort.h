#pragma once
// The short run of the benchmarks: the test suite runs every benchmark
// binary once with ZEL_BENCH_SHORT set, on the test servers, so that a
// benchmark that no longer runs fails the suite. Each case then runs, checks
// what it measures and ends, with two rounds where its figure needs many and
// a second where it measures a span; its figures mean nothing.
#include <algorithm>
#include <cstdlib>

namespace bench {

inline bool shortRun() { return std::getenv("ZEL_BENCH_SHORT") != nullptr; }

// n rounds, or two in the short run.
inline int rounds(int n) { return shortRun() ? std::min(n, 2) : n; }

// A measured span of ms milliseconds, or at most one second in the short run.
inline int spanMs(int ms) { return shortRun() ? std::min(ms, 1000) : ms; }

}  // namespace bench
