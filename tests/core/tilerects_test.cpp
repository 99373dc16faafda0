#include "core/tilerects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

using namespace zel;

namespace {

// A window with no most size (Qt's largest).
constexpr int kTileAny = 16777215;
// A title bar's height: where tiles overlap, each later one starts this far on.
constexpr int kTitleStep = 24;

std::string tileText(const QRect& r) {
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + ")";
}

// The same windows tiled the other way: what runs along becomes down.
std::vector<TileLimits> otherWay(const std::vector<TileLimits>& l) {
    std::vector<TileLimits> out;
    for (const TileLimits& w : l) out.push_back({w.leastDown, w.mostDown, w.leastAlong, w.mostAlong});
    return out;
}

// Least and most sizes of eleven windows of the program, as their frames
// have them side by side: the cue list, fixed tool windows, a player of
// fixed height, lists that may grow.
const std::vector<TileLimits> kElevenWindows = {
    {503, kTileAny, 47, kTileAny}, {239, 239, 213, 213},           {648, 648, 508, 508}, {120, kTileAny, 28, kTileAny},
    {560, 560, 190, 190},          {120, kTileAny, 161, kTileAny}, {480, 480, 164, 164}, {312, 312, 215, kTileAny},
    {84, kTileAny, 29, kTileAny},  {274, 274, 254, 254},           {372, 372, 359, 359}};
// The same eleven at the least size the cue list's frame really keeps.
const std::vector<TileLimits> kElevenAsFramed = [] {
    std::vector<TileLimits> l = kElevenWindows;
    l[0] = {508, kTileAny, 261, kTileAny};
    return l;
}();
// The eleven at the room each needs to show what it is for, as the program
// gives them: the cue list, the Notepad, the chat and the trigger lists may
// grow, the clock keeps its shape, the others their size.
const std::vector<TileLimits> kElevenAtTheirRoom = {
    {508, kTileAny, 261, kTileAny}, {239, 239, 213, 213},           {648, 648, 508, 508}, {144, kTileAny, 95, kTileAny},
    {560, 560, 190, 190},           {213, kTileAny, 200, kTileAny}, {480, 480, 164, 164}, {312, 312, 256, kTileAny},
    {205, 205, 82, 82},             {274, 274, 254, 254},           {372, 372, 359, 359}};

// Few windows keep the plain division: side by side in their order while
// they fit across, else in as many lanes as hold them, shared out in their
// order, each growing to its share of the area, and what one cannot take
// going to the others.
TEST(TileRectsTest, FewWindowsShareTheAreaEvenlyInTheirOrder) {
    const TileLimits resizable{100, kTileAny, 80, kTileAny};
    struct Case {
        const char* what;
        std::vector<TileLimits> windows;
        QSize area;  // along by down
        std::vector<QRect> expected;
    };
    const Case cases[] = {
        {"three side by side",
         {resizable, resizable, resizable},
         {900, 600},
         {{0, 0, 300, 600}, {300, 0, 300, 600}, {600, 0, 300, 600}}},
        {"the pixel left over goes to the first",
         {resizable, resizable, resizable, resizable},
         {1001, 600},
         {{0, 0, 251, 600}, {251, 0, 250, 600}, {501, 0, 250, 600}, {751, 0, 250, 600}}},
        {"one narrower at most leaves the others its room",
         {{100, 200, 80, kTileAny}, resizable, resizable},
         {900, 600},
         {{0, 0, 200, 600}, {200, 0, 350, 600}, {550, 0, 350, 600}}},
        {"four too wide for one row: three lanes, the first holding the first two",
         std::vector<TileLimits>(4, {300, kTileAny, 200, kTileAny}),
         {900, 600},
         {{0, 0, 300, 300}, {0, 300, 300, 300}, {300, 0, 300, 600}, {600, 0, 300, 600}}},
        {"a fixed window keeps its size in the lane, the other takes the rest",
         {{300, kTileAny, 200, kTileAny}, {200, 200, 150, 150}},
         {400, 600},
         {{0, 0, 400, 450}, {0, 450, 200, 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<QRect> r = tileRects(c.windows, c.area.width(), c.area.height(), kTitleStep);
        ASSERT_EQ(r.size(), c.expected.size());
        for (std::size_t i = 0; i < r.size(); ++i)
            EXPECT_EQ(r[i], c.expected[i])
                << "window " << i << ": " << tileText(r[i]) << ", not " << tileText(c.expected[i]);
    }
}

// Whatever the windows and the area: each window at no less than its least
// size and no more than its most, and the start of its title bar (a title's
// height square) inside the area, where the operator can take it.
// Where the area holds them all, each is whole inside it and none overlaps
// another; where lanes hold them, together they also reach the area's far
// edges, and every one that may grow has grown (the room goes to all of
// them rather than a few). Where it
// cannot, they overlap, and laid one in front of the other in their order
// across and down, each one's title start stays uncovered (the rest of a
// window may reach past the area: a lane that starts a title's height after
// the one before it may end there). Where even the titles cannot lie apart,
// every window still starts inside the area. Where the window to keep clear
// is named (the cue list, first), it lies clear of every other and all lie
// inside the area, none wholly on another.
TEST(TileRectsTest, EveryWindowAtItsLeastSizeWithItsTitleInSight) {
    // Holds: lanes hold them; Apart: the area holds them, but no lanes do;
    // Layered: they overlap, the first kept clear.
    enum class Room { Holds, Apart, Overlaps, Layered, Crowded };
    const std::vector<TileLimits> fixedAndFree = {
        {328, 328, 268, 268}, {328, 328, 268, 268}, {120, kTileAny, 28, kTileAny}, {328, 328, 28, kTileAny}};
    const std::vector<TileLimits> twoFixedOneFree = {
        {600, 600, 300, 300}, {600, 600, 600, 600}, {100, kTileAny, 200, kTileAny}};
    struct Case {
        const char* what;
        std::vector<TileLimits> windows;
        QSize area;  // along by down
        Room room;
    };
    const Case cases[] = {
        {"eleven side by side on a large screen", kElevenWindows, {1920, 1030}, Room::Holds},
        {"eleven one above another on a large screen", otherWay(kElevenWindows), {1030, 1920}, Room::Holds},
        {"two fixed, and one that takes the room they leave", twoFixedOneFree, {1200, 800}, Room::Holds},
        {"eleven side by side where no lanes hold them", kElevenAsFramed, {1440, 850}, Room::Apart},
        {"eleven one above another where no lanes hold them", otherWay(kElevenAsFramed), {850, 1440}, Room::Apart},
        {"eleven side by side, lower", kElevenAsFramed, {1440, 830}, Room::Apart},
        {"eleven one above another, lower", otherWay(kElevenAsFramed), {830, 1440}, Room::Apart},
        {"eleven side by side, narrower", kElevenAsFramed, {1280, 954}, Room::Apart},
        {"eleven one above another, narrower", otherWay(kElevenAsFramed), {954, 1280}, Room::Apart},
        {"at their room side by side, 1600 by 761", kElevenAtTheirRoom, {1600, 761}, Room::Apart},
        {"at their room one above another, 1600 by 761", otherWay(kElevenAtTheirRoom), {761, 1600}, Room::Apart},
        {"at their room side by side, 1440 by 850", kElevenAtTheirRoom, {1440, 850}, Room::Apart},
        {"at their room one above another, 1440 by 850", otherWay(kElevenAtTheirRoom), {850, 1440}, Room::Apart},
        {"at their room side by side, 1440 by 830", kElevenAtTheirRoom, {1440, 830}, Room::Apart},
        {"at their room one above another, 1440 by 830", otherWay(kElevenAtTheirRoom), {830, 1440}, Room::Apart},
        {"at their room side by side, 1280 by 955", kElevenAtTheirRoom, {1280, 955}, Room::Apart},
        {"at their room one above another, 1280 by 955", otherWay(kElevenAtTheirRoom), {955, 1280}, Room::Apart},
        {"at their room side by side, 1366 by 699", kElevenAtTheirRoom, {1366, 699}, Room::Layered},
        {"at their room one above another, 1366 by 699", otherWay(kElevenAtTheirRoom), {699, 1366}, Room::Layered},
        {"at their room side by side, 1280 by 731", kElevenAtTheirRoom, {1280, 731}, Room::Layered},
        {"at their room one above another, 1280 by 731", otherWay(kElevenAtTheirRoom), {731, 1280}, Room::Layered},
        {"eleven side by side in a small area", kElevenWindows, {900, 550}, Room::Overlaps},
        {"eleven one above another in a small area", otherWay(kElevenWindows), {550, 900}, Room::Overlaps},
        {"fixed windows too large for the area together", fixedAndFree, {500, 350}, Room::Overlaps},
        {"the same one above another", otherWay(fixedAndFree), {350, 500}, Room::Overlaps},
        {"more lanes than title bars fit across",
         std::vector<TileLimits>(30, {200, 200, 150, 150}),
         {300, 350},
         Room::Crowded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect area(QPoint(0, 0), c.area);
        const std::vector<QRect> r =
            c.room == Room::Layered ? tileRects(c.windows, c.area.width(), c.area.height(), kTitleStep, 0)
                                    : tileRects(c.windows, c.area.width(), c.area.height(), kTitleStep);
        ASSERT_EQ(r.size(), c.windows.size());
        for (std::size_t i = 0; i < r.size(); ++i) {
            const TileLimits& w = c.windows[i];
            const std::string what = "window " + std::to_string(i) + " " + tileText(r[i]);
            EXPECT_TRUE(area.contains(QRect(r[i].topLeft(), QSize(kTitleStep, kTitleStep)))) << what;
            EXPECT_GE(r[i].width(), w.leastAlong) << what;
            EXPECT_LE(r[i].width(), w.mostAlong) << what;
            EXPECT_GE(r[i].height(), w.leastDown) << what;
            EXPECT_LE(r[i].height(), w.mostDown) << what;
            if (c.room == Room::Layered) {
                EXPECT_TRUE(area.contains(r[i])) << what;
                for (std::size_t j = 0; j < r.size(); ++j) {
                    if (j == i) continue;
                    EXPECT_FALSE(r[j].contains(r[i])) << what << " wholly on " << tileText(r[j]);
                    if (i == 0) EXPECT_FALSE(r[i].intersects(r[j])) << what << " kept clear, under " << tileText(r[j]);
                }
            }
            if (c.room != Room::Holds && c.room != Room::Apart) continue;
            EXPECT_TRUE(area.contains(r[i])) << what;
            if (c.room != Room::Holds) continue;
            if (w.mostAlong > w.leastAlong) EXPECT_GT(r[i].width(), w.leastAlong) << what << " has not grown";
            if (w.mostDown > w.leastDown) EXPECT_GT(r[i].height(), w.leastDown) << what << " has not grown";
        }
        if (c.room == Room::Holds || c.room == Room::Apart) {
            QRect spanned;
            for (std::size_t i = 0; i < r.size(); ++i) {
                spanned |= r[i];
                for (std::size_t j = i + 1; j < r.size(); ++j)
                    EXPECT_FALSE(r[i].intersects(r[j])) << tileText(r[i]) << " over " << tileText(r[j]);
            }
            if (c.room == Room::Holds) EXPECT_EQ(spanned, area) << tileText(spanned);
        }
        if (c.room != Room::Overlaps && c.room != Room::Layered) continue;
        std::vector<std::size_t> front(r.size());
        std::iota(front.begin(), front.end(), std::size_t{0});
        std::stable_sort(front.begin(), front.end(), [&](std::size_t a, std::size_t b) {
            return std::pair(r[a].x(), r[a].y()) < std::pair(r[b].x(), r[b].y());
        });
        bool overlap = false;
        for (std::size_t k = 0; k < front.size(); ++k) {
            const QRect title(r[front[k]].topLeft(), QSize(kTitleStep, kTitleStep));
            for (std::size_t later = k + 1; later < front.size(); ++later) {
                overlap = overlap || r[front[k]].intersects(r[front[later]]);
                EXPECT_FALSE(r[front[later]].intersects(title))
                    << "the title of " << tileText(r[front[k]]) << " under " << tileText(r[front[later]]);
            }
        }
        EXPECT_TRUE(overlap) << "an area that cannot hold them all at their least sizes";
    }
}

}  // namespace
