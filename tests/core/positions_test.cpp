/*
 * Checks the cue positions a program starts with, what three resets change in them, and the cue
 * history used as a stack. The history ends in a spare 0: a push fills the spare and adds a new
 * one, and a pop returns the entry before the spare, which then becomes the spare. The first test
 * reads the program's own positions and needs them untouched, while the others work on local
 * objects.
 */
#include "core/positions.h"

#include <gtest/gtest.h>
#include <functional>

using namespace zel;

namespace {

// Every field moved away from its fresh value.
CuePositions busyPositions() {
    CuePositions p;
    p.currentCue = 7;
    p.currentRow = 9;
    p.selectedCue = 8;
    p.standbySet = true;
    p.standbyCue = 5;
    p.gotoPending = true;
    p.gotoCueIndex = 4;
    p.triggerCue = 3;
    p.goBusy = true;
    return p;
}

TEST(CuePositionsTest, AFreshProgramStandsOnTheHeaderCueWithNothingPending) {
    const CuePositions& p = cuePositions();
    EXPECT_EQ(p.currentCue, 0);
    EXPECT_EQ(p.currentRow, 1);
    EXPECT_EQ(p.selectedCue, 0);
    EXPECT_FALSE(p.standbySet);
    EXPECT_FALSE(p.gotoPending);
    EXPECT_EQ(p.triggerCue, 0);
    EXPECT_FALSE(p.goBusy);
    EXPECT_EQ(show().cueHistory, (std::vector<int16_t>{0, 0}));
}

// Each lifecycle step resets exactly the positions it owns and leaves the
// rest (a goBusy stuck after a failed back, for one) as they were.
TEST(CuePositionsTest, EachResetTouchesOnlyItsOwnPositions) {
    struct Case {
        const char* step;
        std::function<void(CuePositions&)> reset;
        CuePositions expected;
    };
    // Each expectation starts from the busy values, so a field not named here must survive: a load
    // keeps standbyCue 5, gotoPending, gotoCueIndex 4 and triggerCue 3.
    CuePositions load = busyPositions();
    load.currentCue = 0, load.currentRow = 1, load.selectedCue = 0, load.standbySet = false, load.goBusy = false;
    // Differs from the load in goBusy alone, which stays true.
    CuePositions newShow = busyPositions();
    newShow.currentCue = 0, newShow.currentRow = 1, newShow.selectedCue = 0, newShow.standbySet = false;
    CuePositions opened = busyPositions();
    opened.currentCue = 0, opened.currentRow = 1;
    const Case cases[] = {
        {"window load", [](CuePositions& p) { resetPositionsOnLoad(p); }, load},
        {"new show", [](CuePositions& p) { resetPositionsForNewShow(p); }, newShow},
        {"opened show", [](CuePositions& p) { resetPositionsForOpenedShow(p); }, opened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        CuePositions p = busyPositions();
        c.reset(p);
        EXPECT_EQ(p, c.expected);
    }
}

TEST(CueHistoryTest, PushWritesIntoTheSpareAndPopWalksBackNewestFirst) {
    Show s;
    pushCueHistory(0, s);  // GO from the header cue
    pushCueHistory(4, s);
    pushCueHistory(9, s);
    EXPECT_EQ(s.cueHistory, (std::vector<int16_t>{0, 0, 4, 9, 0}));

    EXPECT_EQ(popCueHistory(s), 9);
    EXPECT_EQ(s.cueHistory, (std::vector<int16_t>{0, 0, 4, 0}));  // the spare is 0 again
    EXPECT_EQ(popCueHistory(s), 4);
    EXPECT_EQ(popCueHistory(s), 0);
    EXPECT_EQ(popCueHistory(s), 0);  // the header cue the empty show starts with
    EXPECT_EQ(s.cueHistory, (std::vector<int16_t>{0}));
    // With just the spare left there is nothing to return: the pop throws and leaves the history
    // as it was.
    EXPECT_THROW(popCueHistory(s), std::out_of_range);
    EXPECT_EQ(s.cueHistory, (std::vector<int16_t>{0}));

    // The history still works after the throw: 6 goes into the remaining spare and a new 0
    // follows.
    pushCueHistory(6, s);
    EXPECT_EQ(s.cueHistory, (std::vector<int16_t>{6, 0}));
    resetCueHistory(s);
    EXPECT_EQ(s.cueHistory, (std::vector<int16_t>{0, 0}));
}

}  // namespace
