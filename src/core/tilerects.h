#pragma once
// The packing of Tile: the places of windows in an area, worked out from
// their sizes alone. Along and down name the tiling's axes: along the lanes
// (across for columns side by side), down within a lane; a caller tiling in
// rows swaps the axes of what goes in and of what comes out.

#include <QRect>

#include <cstddef>
#include <optional>
#include <vector>

namespace zel {

// One window's limits with the axes named for a tiling: `along` the lanes
// (across a column's width for side by side), `down` within a lane.
struct TileLimits {
    int leastAlong, mostAlong, leastDown, mostDown;
};

// Where each window goes: as many lanes as hold every window at its least
// size or more (side by side first for columns), the windows shared out
// evenly in their order; where no such share holds them, of the ways to
// pack them by their least sizes that hold them, the one that lets the
// windows grow most, all of them rather than a few (the sum of the
// logarithms of how many times its least area each window gets, so one
// left at its least size weighs against the room the others win). Where no
// lanes hold them, the windows laid apart anywhere in the area that holds
// them (filling along the lanes first where that holds them, so the two
// directions of tiling stay two; where greedy laying finds no such place, a
// bounded search over the ways to lay them), then grown into the room they
// leave. A
// window that can grow and is laid apart by packing (not in even lanes)
// takes the largest room left free where that is more than it has. Where
// nothing holds them all apart, `keepClear` (the window the operator works
// in) lies clear of all the others, which overlap in lanes beside it with
// none wholly on another and the start of every title bar in sight; where
// even that cannot be, lanes that hold each lane's windows down it,
// overlapping so that every window's start stays in sight.
// Each window's place by its index, within an area `along` by `down`;
// where tiles overlap, each later one starts at least `step` further on.
std::vector<QRect> tileRects(const std::vector<TileLimits>& l, int along, int down, int step,
                             std::optional<std::size_t> keepClear = std::nullopt);

}  // namespace zel
