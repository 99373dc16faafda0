// When a JACK cycle began, told from callbacks that run late by varying
// amounts: the starts come a whole period apart whatever each callback's
// lateness, across the frame counter's wrap, and a start that moved is
// taken up.

#include "platform/midi/cyclestart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zel::midi {
namespace {

constexpr double kRate = 48000;
constexpr std::uint32_t kFrames = 256;
constexpr double kPeriodUs = kFrames * 1e6 / kRate;

// Cycle k began at start + k periods, its first frame firstFrame + k x kFrames;
// its callback ran late[k % size] µs after that. The starts it tells.
std::vector<double> starts(CycleStart& c, int cycles, const std::vector<double>& late, double start = 1e9,
                           std::uint32_t firstFrame = 0) {
    std::vector<double> out;
    for (int k = 0; k < cycles; ++k) {
        const double began = start + k * kPeriodUs;
        const auto now = static_cast<std::uint64_t>(std::llround(began + late[static_cast<std::size_t>(k) % late.size()]));
        out.push_back(static_cast<double>(
            c.began(now, firstFrame + static_cast<std::uint32_t>(k) * kFrames, kFrames, kRate)));
    }
    return out;
}

TEST(CycleStart, StartsComeAPeriodApartWhateverEachCallbacksLateness) {
    struct Case {
        const char* what;
        std::uint32_t firstFrame;
    };
    for (const Case& c : {Case{"from frame 0", 0}, Case{"across the counter's wrap", 0xFFFFFFFFu - 10 * kFrames}}) {
        SCOPED_TRACE(c.what);
        CycleStart clock;
        // The promptest callback, 15 µs late, comes third.
        const std::vector<double> late{400, 2000, 15, 900, 60, 4800, 300};
        const std::vector<double> got = starts(clock, 40, late, 1e9, c.firstFrame);
        for (int k = 2; k < 40; ++k)
            EXPECT_NEAR(got[static_cast<std::size_t>(k)], 1e9 + k * kPeriodUs + 15, 1.5) << "cycle " << k;
    }
}

TEST(CycleStart, ACallbackLaterThanAPeriodStillGivesAStartWithinAPeriod) {
    CycleStart clock;
    starts(clock, 4, {10});
    const auto now = static_cast<std::uint64_t>(1e9 + 4 * kPeriodUs + 3 * kPeriodUs);  // a stalled callback
    EXPECT_GE(static_cast<double>(clock.began(now, 4 * kFrames, kFrames, kRate)), static_cast<double>(now) - kPeriodUs - 1);
}

// The server sets its clock again after an xrun: the cycles begin later
// from then on. Reset, the next cycles take up the new start at once;
// without, a start is never told more than a period early, and the new one
// is taken up once the old cycles have gone by.
TEST(CycleStart, AStartThatMovedLaterIsTakenUp) {
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset after the xrun" : "no reset");
        CycleStart clock;
        starts(clock, 10, {20});
        if (reset) clock.reset();
        const double moved = 1e9 + 10 * kPeriodUs + 2000;
        CycleStart& c = clock;
        std::vector<double> got;
        for (int k = 0; k < CycleStart::kCycles + 2; ++k) {
            const double began = moved + k * kPeriodUs;
            got.push_back(static_cast<double>(c.began(static_cast<std::uint64_t>(std::llround(began + 20)),
                                                      (10 + static_cast<std::uint32_t>(k)) * kFrames, kFrames, kRate)));
            EXPECT_LE(began - got.back(), kPeriodUs + 1) << "cycle " << k;
        }
        EXPECT_NEAR(got.back(), moved + (CycleStart::kCycles + 1) * kPeriodUs + 20, 1.5);
        if (reset) EXPECT_NEAR(got.front(), moved + 20, 1.5);
    }
}

}  // namespace
}  // namespace zel::midi
