#include "core/tilerects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <optional>
#include <utility>

namespace zel {

namespace {

// Places windows one after another along one axis of `length`: each gets
// an equal share, kept within its least and most length, and what one
// cannot take goes to the others. Where their least lengths together exceed
// the area, each takes the plain share within its limits and starts at its
// own place of the plain division, moved back as far as needed to end
// inside the area, yet at least `step` after the one before and leaving
// `step` for each one after it: the tiles overlap, and with each later one
// in front, the start of every one stays uncovered and in the area.
// Returns each window's start and length.
std::vector<std::pair<int, int>> spreadAlong(const std::vector<std::pair<int, int>>& limits, int length, int step) {
    const std::size_t n = limits.size();
    const auto bounded = [&](std::size_t i, int value) {
        const auto [least, most] = limits[i];
        return std::clamp(value, least, std::max(least, most));
    };
    long long leastSum = 0;
    for (const auto& l : limits) leastSum += l.first;
    std::vector<std::pair<int, int>> out(n);
    if (n == 0) return out;
    if (leastSum > length) {
        const int share = length / static_cast<int>(n);
        int earliest = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const int size = bounded(i, share);
            const int latest = length - static_cast<int>(n - i) * step;
            int start = std::min(static_cast<int>(i) * share, length - size);
            start = std::max(std::min(std::max(start, earliest), latest), 0);
            out[i] = {start, size};
            earliest = start + step;
        }
        return out;
    }
    // The largest common share that fits, then the pixels left over one by
    // one to the windows that can still grow.
    const auto total = [&](int share) {
        long long sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += bounded(i, share);
        return sum;
    };
    int lo = 0;
    int hi = length;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (total(mid) <= length) lo = mid;
        else hi = mid - 1;
    }
    long long left = length - total(lo);
    int at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int size = bounded(i, lo);
        if (left > 0 && bounded(i, size + 1) > size) {
            ++size;
            --left;
        }
        out[i] = {at, size};
        at += size;
    }
    return out;
}

// The windows of each lane, by their index, in the order they are laid.
using Lanes = std::vector<std::vector<std::size_t>>;

// How much the windows grow in their places: the sum of the logarithms of
// how many times its least area each window gets, so one left at its least
// size weighs against the room the others win.
double growthOf(const std::vector<TileLimits>& l, const std::vector<QRect>& r) {
    double growth = 0;
    for (std::size_t i = 0; i < l.size(); ++i) {
        const double least = std::max(1.0, static_cast<double>(l[i].leastAlong) * l[i].leastDown);
        growth += std::log(std::max(1.0, static_cast<double>(r[i].width()) * r[i].height()) / least);
    }
    return growth;
}

// Windows in lanes (columns side by side, or rows one above another): each
// lane as wide as its widest least window needs, the lanes spread across the
// area and the windows of a lane spread down it. Returns each window's
// place by its index; empty when they do not fit (unless `overlapping`,
// where spreadAlong overlaps what does not fit, `step` apart).
std::vector<QRect> laneRects(const std::vector<TileLimits>& l, const Lanes& lanes, int along, int down,
                             bool overlapping, int step) {
    std::vector<std::pair<int, int>> laneLimits;
    for (const auto& lane : lanes) {
        int least = 0, most = 0, leastDown = 0;
        for (std::size_t i : lane) {
            least = std::max(least, l[i].leastAlong);
            most = std::max(most, l[i].mostAlong);
            leastDown += l[i].leastDown;
        }
        if (!overlapping && leastDown > down) return {};
        laneLimits.emplace_back(least, std::max(least, most));
    }
    long long leastAcross = 0;
    for (const auto& ll : laneLimits) leastAcross += ll.first;
    if (!overlapping && leastAcross > along) return {};
    const std::vector<std::pair<int, int>> laneSpans = spreadAlong(laneLimits, along, step);
    std::vector<QRect> out(l.size());
    for (std::size_t g = 0; g < lanes.size(); ++g) {
        std::vector<std::pair<int, int>> downLimits;
        for (std::size_t i : lanes[g]) downLimits.emplace_back(l[i].leastDown, std::max(l[i].leastDown, l[i].mostDown));
        const std::vector<std::pair<int, int>> spans = spreadAlong(downLimits, down, step);
        for (std::size_t k = 0; k < lanes[g].size(); ++k) {
            const TileLimits& w = l[lanes[g][k]];
            const int width = std::clamp(laneSpans[g].second, w.leastAlong, std::max(w.leastAlong, w.mostAlong));
            out[lanes[g][k]] = QRect(laneSpans[g].first, spans[k].first, width, spans[k].second);
        }
    }
    return out;
}

// The windows in their order, shared out evenly over `count` lanes.
Lanes inOrder(std::size_t n, std::size_t count) {
    Lanes lanes(count);
    std::size_t i = 0;
    for (std::size_t g = 0; g < count; ++g)
        for (std::size_t k = 0; k < n / count + (g < n % count ? 1 : 0); ++k) lanes[g].push_back(i++);
    return lanes;
}

// Lanes in the order of their first windows, each lane's windows in theirs.
Lanes ordered(Lanes lanes) {
    for (auto& lane : lanes) std::sort(lane.begin(), lane.end());
    std::erase_if(lanes, [](const auto& lane) { return lane.empty(); });
    std::sort(lanes.begin(), lanes.end());
    return lanes;
}

// The windows' indices, the widest least window first.
std::vector<std::size_t> widestFirst(const std::vector<TileLimits>& l) {
    std::vector<std::size_t> order(l.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(l[a].leastAlong, l[a].leastDown) > std::pair(l[b].leastAlong, l[b].leastDown);
    });
    return order;
}

// The widest first, each into the first lane with room down it, a new lane
// where none has: each lane as wide as its first window, the lanes
// together about as narrow as lanes can be.
Lanes firstFit(const std::vector<TileLimits>& l, int down) {
    Lanes lanes;
    std::vector<long long> used;
    for (std::size_t i : widestFirst(l)) {
        std::size_t g = 0;
        while (g < lanes.size() && used[g] + l[i].leastDown > down) ++g;
        if (g == lanes.size()) {
            lanes.emplace_back();
            used.push_back(0);
        }
        lanes[g].push_back(i);
        used[g] += l[i].leastDown;
    }
    return lanes;
}

// The `count` widest windows each starting a lane, the others shared out
// as reshared does.
Lanes widestApart(const std::vector<TileLimits>& l, std::size_t count) {
    const std::vector<std::size_t> order = widestFirst(l);
    Lanes lanes;
    for (std::size_t g = 0; g < count; ++g) lanes.push_back({order[g]});
    lanes.back().insert(lanes.back().end(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end());
    return lanes;
}

// The first window of each of `lanes` kept, the others shared out again,
// the longest down first: each into a lane it fits down and does not widen
// beyond what the area has left across, `balanced` the one with the most
// room left down it, else the one with the least (which packs tighter).
// None where one finds no lane.
std::optional<Lanes> reshared(const std::vector<TileLimits>& l, const Lanes& lanes, int along, int down,
                              bool balanced) {
    Lanes out;
    std::vector<long long> room;
    std::vector<int> width;
    std::vector<std::size_t> rest;
    long long across = along;
    for (const auto& lane : lanes) {
        out.push_back({lane.front()});
        room.push_back(down - l[lane.front()].leastDown);
        width.push_back(l[lane.front()].leastAlong);
        across -= l[lane.front()].leastAlong;
        rest.insert(rest.end(), lane.begin() + 1, lane.end());
    }
    std::stable_sort(rest.begin(), rest.end(),
                     [&](std::size_t a, std::size_t b) { return l[a].leastDown > l[b].leastDown; });
    for (std::size_t i : rest) {
        std::optional<std::size_t> best;
        for (std::size_t g = 0; g < out.size(); ++g) {
            if (room[g] < l[i].leastDown || std::max(0, l[i].leastAlong - width[g]) > across) continue;
            if (!best || (balanced ? room[g] > room[*best] : room[g] < room[*best])) best = g;
        }
        if (!best) return std::nullopt;
        out[*best].push_back(i);
        room[*best] -= l[i].leastDown;
        across -= std::max(0, l[i].leastAlong - width[*best]);
        width[*best] = std::max(width[*best], l[i].leastAlong);
    }
    return out;
}

// The largest free rectangles (which may overlap each other) left of
// `free` once `placed` is taken: each one the window covers gives way to
// the parts of it on each side of the window.
std::vector<QRect> withoutPlace(const std::vector<QRect>& free, const QRect& placed) {
    std::vector<QRect> next;
    next.reserve(free.size() * 4);
    for (const QRect& f : free) {
        if (!f.intersects(placed)) {
            next.push_back(f);
            continue;
        }
        if (placed.left() > f.left()) next.emplace_back(f.left(), f.top(), placed.left() - f.left(), f.height());
        if (placed.right() < f.right())
            next.emplace_back(placed.right() + 1, f.top(), f.right() - placed.right(), f.height());
        if (placed.top() > f.top()) next.emplace_back(f.left(), f.top(), f.width(), placed.top() - f.top());
        if (placed.bottom() < f.bottom())
            next.emplace_back(f.left(), placed.bottom() + 1, f.width(), f.bottom() - placed.bottom());
    }
    std::vector<QRect> out;
    out.reserve(next.size());
    for (std::size_t a = 0; a < next.size(); ++a) {
        bool inside = false;
        for (std::size_t b = 0; b < next.size() && !inside; ++b)
            inside = b != a && next[b].contains(next[a]) && (next[b] != next[a] || b < a);
        if (!inside) out.push_back(next[a]);
    }
    return out;
}

// Windows laid apart take the room the others leave free: each that can
// grow in turn moves into the largest free rectangle (its own place among
// them) in which it gets more room than it has, within its most size, until
// none gains more. Room a window of fixed size leaves beside it then goes
// to one that can use it rather than staying empty.
void takeFreeRoom(const std::vector<TileLimits>& l, std::vector<QRect>& r, int along, int down) {
    const auto areaOf = [](const QRect& q) { return static_cast<long long>(q.width()) * q.height(); };
    for (int pass = 0; pass < 3; ++pass) {
        bool moved = false;
        for (std::size_t i = 0; i < r.size(); ++i) {
            const TileLimits& w = l[i];
            if (w.mostAlong <= w.leastAlong && w.mostDown <= w.leastDown) continue;
            std::vector<QRect> free{QRect(0, 0, along, down)};
            for (std::size_t j = 0; j < r.size(); ++j)
                if (j != i) free = withoutPlace(free, r[j]);
            QRect best = r[i];
            for (const QRect& f : free) {
                if (f.width() < w.leastAlong || f.height() < w.leastDown) continue;
                const QRect q(f.topLeft(), QSize(std::min(f.width(), std::max(w.leastAlong, w.mostAlong)),
                                                 std::min(f.height(), std::max(w.leastDown, w.mostDown))));
                if (areaOf(q) > areaOf(best)) best = q;
            }
            if (best != r[i]) {
                r[i] = best;
                moved = true;
            }
        }
        if (!moved) break;
    }
}

// The windows at their least sizes, each in turn (in `order`) at the free
// place `rule` prefers among those it fits (the free places kept as the
// largest free rectangles, which may overlap each other). Empty where one
// finds no place.
enum class FreeRule { TopFirst, LeftFirst, TightestSide, TightestArea };
std::vector<QRect> freePlaces(const std::vector<TileLimits>& l, const std::vector<std::size_t>& order, int along,
                              int down, FreeRule rule) {
    std::vector<QRect> free{QRect(0, 0, along, down)};
    std::vector<QRect> out(l.size());
    for (std::size_t i : order) {
        const int w = l[i].leastAlong, h = l[i].leastDown;
        std::optional<std::pair<long long, long long>> best;
        QPoint at;
        for (const QRect& f : free) {
            if (w > f.width() || h > f.height()) continue;
            const long long sideW = f.width() - w, sideH = f.height() - h;
            std::pair<long long, long long> score;
            switch (rule) {
            case FreeRule::TopFirst: score = {f.y(), f.x()}; break;
            case FreeRule::LeftFirst: score = {f.x(), f.y()}; break;
            case FreeRule::TightestSide: score = {std::min(sideW, sideH), std::max(sideW, sideH)}; break;
            case FreeRule::TightestArea:
                score = {static_cast<long long>(f.width()) * f.height() - static_cast<long long>(w) * h,
                         std::min(sideW, sideH)};
                break;
            }
            if (!best || score < *best) {
                best = score;
                at = f.topLeft();
            }
        }
        if (!best) return {};
        const QRect placed(at, QSize(w, h));
        out[i] = placed;
        free = withoutPlace(free, placed);
    }
    return out;
}

// Windows laid apart as freePlaces put them grow into the room left free:
// each, in the order of their places, as far along as nothing that lies
// beside it stops it (within its most size and the area), then as far down.
void growIntoFreeRoom(const std::vector<TileLimits>& l, std::vector<QRect>& r, int along, int down) {
    std::vector<std::size_t> order(r.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(r[a].x(), r[a].y()) > std::pair(r[b].x(), r[b].y());
    });
    for (std::size_t i : order) {
        int end = std::min(along, r[i].x() + std::max(l[i].leastAlong, l[i].mostAlong));
        for (std::size_t j = 0; j < r.size(); ++j)
            if (j != i && r[j].x() >= r[i].x() + r[i].width() && r[j].y() < r[i].bottom() + 1 && r[j].bottom() >= r[i].y())
                end = std::min(end, r[j].x());
        r[i].setWidth(std::max(r[i].width(), end - r[i].x()));
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(r[a].y(), r[a].x()) > std::pair(r[b].y(), r[b].x());
    });
    for (std::size_t i : order) {
        int end = std::min(down, r[i].y() + std::max(l[i].leastDown, l[i].mostDown));
        for (std::size_t j = 0; j < r.size(); ++j)
            if (j != i && r[j].y() >= r[i].y() + r[i].height() && r[j].x() < r[i].right() + 1 && r[j].right() >= r[i].x())
                end = std::min(end, r[j].y());
        r[i].setHeight(std::max(r[i].height(), end - r[i].y()));
    }
}

// The windows' indices in the orders in which they are laid apart: the
// largest least area first, the widest, the longest down, the longest side.
std::vector<std::vector<std::size_t>> placingOrders(const std::vector<TileLimits>& l) {
    const std::size_t n = l.size();
    std::vector<std::vector<std::size_t>> orders(4, std::vector<std::size_t>(n));
    for (auto& o : orders) std::iota(o.begin(), o.end(), std::size_t{0});
    const auto area = [&](std::size_t i) { return static_cast<long long>(l[i].leastAlong) * l[i].leastDown; };
    std::stable_sort(orders[0].begin(), orders[0].end(),
                     [&](std::size_t a, std::size_t b) { return area(a) > area(b); });
    std::stable_sort(orders[1].begin(), orders[1].end(), [&](std::size_t a, std::size_t b) {
        return std::pair(l[a].leastAlong, l[a].leastDown) > std::pair(l[b].leastAlong, l[b].leastDown);
    });
    std::stable_sort(orders[2].begin(), orders[2].end(), [&](std::size_t a, std::size_t b) {
        return std::pair(l[a].leastDown, l[a].leastAlong) > std::pair(l[b].leastDown, l[b].leastAlong);
    });
    std::stable_sort(orders[3].begin(), orders[3].end(), [&](std::size_t a, std::size_t b) {
        return std::max(l[a].leastAlong, l[a].leastDown) > std::max(l[b].leastAlong, l[b].leastDown);
    });
    return orders;
}

// Windows laid apart at their least sizes grown into the room they leave,
// and of several such layings the one in which they grow most (as
// tileRects weighs it). Empty where `layings` holds none.
std::vector<QRect> grownMost(const std::vector<TileLimits>& l, std::vector<std::vector<QRect>> layings, int along,
                             int down) {
    std::vector<QRect> best;
    double bestGrowth = 0;
    for (std::vector<QRect>& r : layings) {
        if (r.empty()) continue;
        growIntoFreeRoom(l, r, along, down);
        takeFreeRoom(l, r, along, down);
        const double growth = growthOf(l, r);
        if (best.empty() || growth > bestGrowth) {
            best = std::move(r);
            bestGrowth = growth;
        }
    }
    return best;
}

// Where no lanes hold them: the windows laid apart anywhere in the area in
// several orders, each at the free place one of `rules` prefers. Empty
// where none holds them all.
std::vector<QRect> apartAnywhere(const std::vector<TileLimits>& l, int along, int down,
                                 const std::vector<FreeRule>& rules) {
    std::vector<std::vector<QRect>> layings;
    for (const auto& order : placingOrders(l))
        for (FreeRule rule : rules) layings.push_back(freePlaces(l, order, along, down, rule));
    return grownMost(l, std::move(layings), along, down);
}

// A search, bounded by its steps, for the windows laid apart at their least
// sizes. It fills the corners of the room left free one by one, nearest the
// start of `alongFirst`'s axis first: at each, every window still to lay
// that fits there in turn (in the given order), and last none (the corner
// left empty), going back to the next choice where those after it find no
// place. Greedy laying misses what a few steps back find: eleven windows
// are few enough to search, and the bound keeps a Tile press quick where
// the area cannot hold them.
class ApartSearch {
public:
    ApartSearch(const std::vector<TileLimits>& l, int along, int down, bool alongFirst, int steps)
        : l_(l), along_(along), down_(down), alongFirst_(alongFirst), steps_(steps) {}

    // The places by each window's index; empty where the steps ran out or
    // the corners hold no laying apart.
    std::vector<QRect> run(const std::vector<std::size_t>& order) {
        left_ = order;
        placed_.assign(l_.size(), QRect());
        skipped_.clear();
        if (!place({QRect(0, 0, along_, down_)})) return {};
        return placed_;
    }

private:
    bool place(const std::vector<QRect>& free) {
        if (left_.empty()) return true;
        if (steps_-- <= 0) return false;
        // Every window still to lay needs a free room it fits in.
        for (std::size_t i : left_) {
            const TileLimits& w = l_[i];
            if (std::none_of(free.begin(), free.end(), [&](const QRect& f) {
                    return f.width() >= w.leastAlong && f.height() >= w.leastDown;
                }))
                return false;
        }
        const auto key = [&](const QPoint& p) {
            return alongFirst_ ? std::pair(p.x(), p.y()) : std::pair(p.y(), p.x());
        };
        std::optional<QPoint> corner;
        for (const QRect& f : free) {
            const QPoint p = f.topLeft();
            if (std::find(skipped_.begin(), skipped_.end(), p) != skipped_.end()) continue;
            if (!corner || key(p) < key(*corner)) corner = p;
        }
        if (!corner) return false;
        for (std::size_t k = 0; k < left_.size(); ++k) {
            const std::size_t i = left_[k];
            const QRect r(*corner, QSize(l_[i].leastAlong, l_[i].leastDown));
            if (std::none_of(free.begin(), free.end(), [&](const QRect& f) { return f.contains(r); })) continue;
            placed_[i] = r;
            left_.erase(left_.begin() + static_cast<std::ptrdiff_t>(k));
            const bool done = place(withoutPlace(free, r));
            left_.insert(left_.begin() + static_cast<std::ptrdiff_t>(k), i);
            if (done) return true;
            if (steps_ <= 0) return false;
        }
        skipped_.push_back(*corner);
        const bool done = place(free);
        skipped_.pop_back();
        return done;
    }

    const std::vector<TileLimits>& l_;
    const int along_, down_;
    const bool alongFirst_;
    int steps_;
    std::vector<std::size_t> left_;
    std::vector<QPoint> skipped_;
    std::vector<QRect> placed_;
};

// The windows laid apart by the search, in the tiling's own direction
// (filling along the lanes, so the two Tiles stay two) or across it: in
// each of three orders until one finds them a laying, then grown into the
// room they leave. Empty where the search finds none, at once where their
// least areas together exceed the area.
std::vector<QRect> searchedApart(const std::vector<TileLimits>& l, int along, int down, bool alongFirst) {
    long long least = 0;
    for (const TileLimits& w : l) least += static_cast<long long>(w.leastAlong) * w.leastDown;
    if (least > static_cast<long long>(along) * down) return {};
    // Enough for the eleven windows of a show in the areas of common
    // screens (they take up to some 1,300 in their own direction), few
    // enough for a quick Tile press where the search is in vain.
    const int steps = alongFirst ? 1300 : 300;
    const std::vector<std::vector<std::size_t>> orders = placingOrders(l);
    for (std::size_t o = 0; o < 3 && o < orders.size(); ++o)
        if (std::vector<QRect> r = ApartSearch(l, along, down, alongFirst, steps).run(orders[o]); !r.empty())
            return grownMost(l, {std::move(r)}, along, down);
    return {};
}

// Whether two overlapping places leave both in sight as Tile stacks them
// (each in front of those before it across, then down): neither lies
// wholly on the other, and the one in front leaves the start of the other's
// title bar (a `step` square) uncovered.
bool bothInSight(const QRect& a, const QRect& b, int step) {
    if (!a.intersects(b)) return true;
    const bool aBehind = std::pair(a.x(), a.y()) < std::pair(b.x(), b.y());
    const QRect& back = aBehind ? a : b;
    const QRect& front = aBehind ? b : a;
    return !front.intersects(QRect(back.topLeft(), QSize(step, step))) && !a.contains(b) && !b.contains(a);
}

// Where nothing lays them all apart: the window to keep clear (the one the
// operator works in) at the start of the area, as long down it as it may
// be, and the others at their least sizes in the strip beside it (or where
// they do not fit there, it across the area's start and they in the strip
// after it down), the largest first, each where it overlaps those laid
// least while leaving them and itself in sight (bothInSight). Empty where
// one finds no such place.
std::vector<QRect> layeredPlaces(const std::vector<TileLimits>& l, int along, int down, int step, std::size_t clear) {
    const TileLimits& kept = l[clear];
    for (const bool beside : {true, false}) {
        const QRect keptAt =
            beside ? QRect(0, 0, kept.leastAlong,
                           std::clamp(down, kept.leastDown, std::max(kept.leastDown, kept.mostDown)))
                   : QRect(0, 0, std::clamp(along, kept.leastAlong, std::max(kept.leastAlong, kept.mostAlong)),
                           kept.leastDown);
        const QRect strip = beside ? QRect(keptAt.width(), 0, along - keptAt.width(), down)
                                   : QRect(0, keptAt.height(), along, down - keptAt.height());
        if (keptAt.width() > along || keptAt.height() > down || strip.isEmpty()) continue;
        std::vector<QRect> r(l.size());
        r[clear] = keptAt;
        std::vector<std::size_t> laid;
        bool placedAll = true;
        const std::vector<std::size_t> largestFirst = placingOrders(l).front();
        for (std::size_t i : largestFirst) {
            if (i == clear) continue;
            const QSize size(l[i].leastAlong, l[i].leastDown);
            // Where it may start: the strip's start and far end, and just
            // past, or a title's height into, each window laid.
            std::vector<int> xs{strip.left(), strip.right() + 1 - size.width()};
            std::vector<int> ys{strip.top(), strip.bottom() + 1 - size.height()};
            for (std::size_t j : laid) {
                xs.insert(xs.end(), {r[j].right() + 1, r[j].left() + step});
                ys.insert(ys.end(), {r[j].bottom() + 1, r[j].top() + step});
            }
            std::optional<QRect> best;
            long long bestOverlap = 0;
            for (int x : xs) {
                for (int y : ys) {
                    const QRect q(QPoint(x, y), size);
                    if (!strip.contains(q)) continue;
                    long long overlap = 0;
                    bool inSight = true;
                    for (std::size_t j : laid) {
                        inSight = inSight && bothInSight(q, r[j], step);
                        const QRect both = q & r[j];
                        overlap += static_cast<long long>(both.width()) * both.height();
                    }
                    if (!inSight) continue;
                    if (!best || overlap < bestOverlap ||
                        (overlap == bestOverlap && std::pair(x, y) < std::pair(best->x(), best->y()))) {
                        best = q;
                        bestOverlap = overlap;
                    }
                }
            }
            if (!best) {
                placedAll = false;
                break;
            }
            r[i] = *best;
            laid.push_back(i);
        }
        if (placedAll) return r;
    }
    return {};
}

}  // namespace

std::vector<QRect> tileRects(const std::vector<TileLimits>& l, int along, int down, int step,
                             std::optional<std::size_t> keepClear) {
    const std::size_t n = l.size();
    for (std::size_t count = n; count >= 1; --count) {
        std::vector<QRect> r = laneRects(l, inOrder(n, count), along, down, false, step);
        if (!r.empty()) return r;
    }
    std::vector<QRect> best;
    double bestGrowth = 0;
    const auto consider = [&](const Lanes& lanes) {
        std::vector<QRect> r = laneRects(l, ordered(lanes), along, down, false, step);
        if (r.empty()) return;
        const double growth = growthOf(l, r);
        if (best.empty() || growth > bestGrowth) {
            best = std::move(r);
            bestGrowth = growth;
        }
    };
    const Lanes packed = firstFit(l, down);
    consider(packed);
    for (bool balanced : {true, false}) {
        if (const std::optional<Lanes> lanes = reshared(l, packed, along, down, balanced)) consider(*lanes);
        for (std::size_t count = 1; count <= n; ++count)
            if (const std::optional<Lanes> lanes = reshared(l, widestApart(l, count), along, down, balanced))
                consider(*lanes);
    }
    if (!best.empty()) {
        takeFreeRoom(l, best, along, down);
        return best;
    }
    // Places taken along the lanes first (each free place nearest the
    // first lane, then nearest its start, greedily and then by the search)
    // keep the tiling's direction: side by side fills columns, one above
    // the other rows. The other preferences, and the search across, only
    // where none of those holds them; overlapping places only where nothing
    // lays them apart.
    if (std::vector<QRect> r = apartAnywhere(l, along, down, {FreeRule::LeftFirst}); !r.empty()) return r;
    if (std::vector<QRect> r = searchedApart(l, along, down, true); !r.empty()) return r;
    if (std::vector<QRect> r =
            apartAnywhere(l, along, down, {FreeRule::TopFirst, FreeRule::TightestSide, FreeRule::TightestArea});
        !r.empty())
        return r;
    if (std::vector<QRect> r = searchedApart(l, along, down, false); !r.empty()) return r;
    if (keepClear && *keepClear < n)
        if (std::vector<QRect> r = layeredPlaces(l, along, down, step, *keepClear); !r.empty()) return r;
    return laneRects(l, ordered(packed), along, down, true, step);
}

}  // namespace zel
