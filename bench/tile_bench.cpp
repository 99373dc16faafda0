// The packing behind a Tile press: the eleven windows of a show at the room
// each needs, in the work areas of common screens, both ways. Areas that
// hold them apart only after a search, and those that cannot hold them
// apart at all (where the search runs to its bound, or is ruled out at once
// by the windows' areas, before the cue list is kept clear).

#include "core/tilerects.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace zel;

constexpr int kAny = 16777215;
constexpr int kTitleStep = 24;

// Least and most sizes, side by side: the cue list first.
const std::vector<TileLimits> kEleven = {
    {508, kAny, 261, kAny}, {239, 239, 213, 213},   {648, 648, 508, 508}, {144, kAny, 95, kAny},
    {560, 560, 190, 190},   {213, kAny, 200, kAny}, {480, 480, 164, 164}, {312, 312, 256, kAny},
    {205, 205, 82, 82},     {274, 274, 254, 254},   {372, 372, 359, 359}};

// Arguments: the area's width and height, and 1 for one above another.
void BM_TileEleven(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const bool rows = state.range(2) != 0;
    std::vector<TileLimits> l = kEleven;
    if (rows)
        for (TileLimits& w : l) w = {w.leastDown, w.mostDown, w.leastAlong, w.mostAlong};
    for (auto _ : state) {
        std::vector<QRect> r = tileRects(l, rows ? height : width, rows ? width : height, kTitleStep, 0);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TileEleven)
    ->ArgsProduct({{1600}, {831, 761}, {0, 1}})
    ->ArgsProduct({{1440}, {850, 830}, {0, 1}})
    ->ArgsProduct({{1280}, {955, 731}, {0, 1}})
    ->ArgsProduct({{1366}, {699}, {0, 1}})
    ->ArgsProduct({{1420}, {760}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
