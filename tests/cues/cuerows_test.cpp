/*
 * Checks the texts and colours that a cue's list row shows, the order in which cues run, and the
 * status texts for the trigger and the next cue. The tests change records of a small show directly
 * and then ask for the derived text, so no window is involved. Links between cues are slots in the
 * cue list, while the texts show cue numbers; the running order comes from the nextCue chain that
 * starts at the header in slot 0.
 */
#include "cues/engine/cuerows.h"
#include "core/colour.h"
#include "cues/showbuilder.h"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::cues;
using zel::test::appendCue;
using zel::test::cue;
using zel::test::setAutoFollow;

namespace {

// Three cues behind the header, with their slots kept because the tests address records by slot
// and not by number.
class CueRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        c1 = appendCue(s, "1.00", "House lights");
        c2 = appendCue(s, "2.00", "Preset");
        c14 = appendCue(s, "14.00", "Blackout");
    }
    Show s;
    int16_t c1 = 0, c2 = 0, c14 = 0;
};

TEST_F(CueRowsTest, LinkTimePageAndKeyCells) {
    struct Case {
        int16_t linkTo;  // 0, or the slot of 14.00 when -1
        float linkTime;
        QString page;
        QString link, time, pageCell;
    };
    // A link shows its target's number, a time without a link shows NEXT, and neither leaves the
    // cell blank. The time is independent of the link and drops needless decimals, so 0.1f must
    // not show its binary remainder.
    const Case cases[] = {
        {-1, 0, "0", "14.00", "", ""},  // link target without time
        {0, 5, "12", "NEXT", "5s", "12"},
        {0, 0, "0", "", "", ""},
        {0, 2.5f, "3a", "NEXT", "2.5s", "3a"},
        {-1, 10, "0", "14.00", "10s", ""},
        {0, 0.1f, "00", "NEXT", "0.1s", "00"},  // only exactly "0" is blank
    };
    for (const Case& k : cases) {
        CueRecord& c = cue(s, c2);
        // The record is reused by all rows of the table, so link, time and page are each set
        // again.
        c.linkTo = k.linkTo == -1 ? c14 : k.linkTo;
        c.linkTime = k.linkTime;
        c.page = k.page;
        CueRowTexts row = cueRowTexts(s, c2, {});
        SCOPED_TRACE((k.link + "/" + k.time).toStdString());
        EXPECT_EQ(row.cells[colMarker], "");
        EXPECT_EQ(row.cells[colCueNo], "2.00");
        EXPECT_EQ(row.cells[colDescription], "Preset");
        EXPECT_EQ(row.cells[colLink], k.link);
        EXPECT_EQ(row.cells[colTime], k.time);
        EXPECT_EQ(row.cells[colPage], k.pageCell);
        EXPECT_EQ(row.cells[colArraypos], QString::number(c2));
        EXPECT_EQ(row.cells[colMemory], "");
        EXPECT_EQ(row.key, "Q2.00");
    }
}

TEST_F(CueRowsTest, AutoFollowShowsOnlyInTheCompactView) {
    setAutoFollow(s, c2, 3, true);
    // The first option is the expanded view, the second the bold setting. In the compact view
    // auto-follow reads AUTO on its own and becomes a "!" behind the number of a link.
    EXPECT_EQ(cueRowTexts(s, c2, {false, false}).cells[colLink], "AUTO");
    EXPECT_EQ(cueRowTexts(s, c2, {true, false}).cells[colLink], "");
    cue(s, c2).linkTo = c14;
    EXPECT_EQ(cueRowTexts(s, c2, {false, false}).cells[colLink], "14.00!");
    EXPECT_EQ(cueRowTexts(s, c2, {true, false}).cells[colLink], "14.00");
    // The last player counts too; player 0 holds nothing.
    setAutoFollow(s, c2, 3, false);
    // Players count from 1, so playerCount itself is a valid index.
    setAutoFollow(s, c2, s.playerCount, true);
    EXPECT_TRUE(anyAutoFollow(s, cue(s, c2)));
    setAutoFollow(s, c2, s.playerCount, false);
    EXPECT_FALSE(anyAutoFollow(s, cue(s, c2)));
}

TEST_F(CueRowsTest, ColourAndBoldByView) {
    cue(s, c1).colour = 0x0000FF;  // red as the show stores it
    struct Case {
        bool jumpOver, expanded, boldSetting;
        QColor colour;
        bool bold;
    };
    // Jump Over turns the text grey in both views and wins over the cue's colour. Otherwise the
    // compact view uses that colour and the expanded view black; bold needs the expanded view and
    // the setting together.
    const Case cases[] = {
        {false, false, false, QColor(255, 0, 0), false}, {false, true, false, Qt::black, false},
        {false, true, true, Qt::black, true},            {false, false, true, QColor(255, 0, 0), false},
        {true, false, false, QColor(200, 200, 200), false}, {true, true, false, QColor(200, 200, 200), false},
    };
    for (const Case& k : cases) {
        cue(s, c1).jumpOver = k.jumpOver;
        CueRowTexts row = cueRowTexts(s, c1, {k.expanded, k.boldSetting});
        EXPECT_EQ(row.textColour, k.colour) << k.jumpOver << k.expanded;
        EXPECT_EQ(row.bold, k.bold) << k.expanded << k.boldSetting;
    }
    // Red sits in the lowest byte: 0xFF8040 splits into blue FF, green 80 and red 40.
    EXPECT_EQ(colourFromShow(0xFF8040), QColor(0x40, 0x80, 0xFF));
}

TEST_F(CueRowsTest, ALinkOutsideTheListLeavesOnlyThatCellEmpty) {
    cue(s, c2).linkTo = 5000;
    cue(s, c2).linkTime = 3;
    setAutoFollow(s, c2, 1, true);
    // A bad link target is tolerated and blanks its cell, auto-follow mark included. A bad slot
    // for the row itself throws, as there is no record to draw.
    CueRowTexts row = cueRowTexts(s, c2, {});
    EXPECT_EQ(row.cells[colLink], "");
    EXPECT_EQ(row.cells[colTime], "3s");
    EXPECT_EQ(row.key, "Q2.00");
    EXPECT_THROW(cueRowTexts(s, 5000, {}), std::out_of_range);
}

TEST_F(CueRowsTest, RunningOrderFollowsTheChainNotTheSlots) {
    // Move 14.00 before 1.00 in the chain: header -> 14 -> 1 -> 2.
    cue(s, 0).nextCue = c14;
    cue(s, c14).nextCue = c1;
    cue(s, c2).nextCue = kEndOfChain;
    EXPECT_EQ(runningOrder(s), (std::vector<int16_t>{0, c14, c1, c2}));
    EXPECT_EQ(runningOrder(Show{}), (std::vector<int16_t>{0}));
}

TEST_F(CueRowsTest, ABrokenChainEndsTheWalkInsteadOfLooping) {
    cue(s, c2).nextCue = 400;  // outside the list
    EXPECT_THROW(runningOrder(s), BrokenChain);
    // The walk would circle between 1.00 and 2.00 and not reach kEndOfChain, so it has to notice
    // the repeat.
    cue(s, c2).nextCue = c1;  // back on itself
    EXPECT_THROW(runningOrder(s), BrokenChain);
}

TEST_F(CueRowsTest, TriggerTexts) {
    struct Case {
        int16_t type, note, pc, h, m, sec, f;
        int cuePC0;
        std::optional<QString> status;
        QString row;
    };
    // The program is stored from 0 and cuePC0 is added for display: 5 shows as 6 with cuePC0 at 1.
    // A manual trigger has a status text but an empty row; the unknown type 7 has neither.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 1, "Trigger: Manual", ""},
        {1, 60, 0, 0, 0, 0, 0, 1, "Trigger: Note ON [60]", "Trig: Note ON [60]"},
        {2, 0, 5, 0, 0, 0, 0, 0, "Trigger: MIDI PC [5]", "Trig: MIDI PC [5]"},
        {2, 0, 5, 0, 0, 0, 0, 1, "Trigger: MIDI PC [6]", "Trig: MIDI PC [6]"},
        {2, 0, 0, 0, 0, 0, 0, 1, "Trigger: MIDI PC [1]", "Trig: MIDI PC [1]"},
        {3, 0, 0, 0, 1, 30, 0, 1, "Trigger: MTC [00:01:30:00]", "Trig: MTC [00:01:30:00]"},
        {3, 0, 0, 1, 0, 5, 12, 1, "Trigger: MTC [01:00:05:12]", "Trig: MTC [01:00:05:12]"},
        {7, 0, 0, 0, 0, 0, 0, 1, std::nullopt, ""},
    };
    for (const Case& k : cases) {
        CueRecord c;
        c.trigType = k.type, c.trigNote = k.note, c.trigPC = k.pc;
        c.mtcHours = k.h, c.mtcMins = k.m, c.mtcSecs = k.sec, c.mtcFrames = k.f;
        EXPECT_EQ(statusTriggerText(c, k.cuePC0), k.status);
        EXPECT_EQ(triggerRowText(c, k.cuePC0), k.row);
    }
}

TEST_F(CueRowsTest, NextCuePanel) {
    const int16_t c20 = appendCue(s, "20.00");
    cue(s, c20).page = "7";
    cue(s, c2).page = "4";
    CuePositions p;
    // Captures by reference, so each call sees the latest positions and links.
    auto next = [&] { return statusNextCueText(s, p); };

    p.currentCue = 0;
    // The panel spells out page 0, which the list row leaves blank.
    EXPECT_EQ(next(), "Next Cue: 1.00, Page: 0");
    p.currentCue = c1;
    cue(s, c1).linkTo = c20;  // a link names its target even without link time
    EXPECT_EQ(next(), "Next Cue: 20.00, Page: 7");
    p.standbySet = true;  // a standby wins over the link, even a Jump Over one
    p.standbyCue = c2;
    cue(s, c2).jumpOver = true;
    EXPECT_EQ(next(), "Next Cue: 2.00, Page: 4");
    p.standbySet = false;
    cue(s, c1).linkTo = 0;
    EXPECT_EQ(next(), "Next Cue: 14.00, Page: 0");  // 2.00 skipped
    cue(s, c14).jumpOver = true;
    EXPECT_EQ(next(), "Next Cue: 20.00, Page: 7");  // the last cue, not Jump Over
    cue(s, c20).jumpOver = true;
    EXPECT_EQ(next(), "Next Cue: END OF SHOW");  // every cue after it is Jump Over
    p.currentCue = c20;
    cue(s, c20).jumpOver = false;
    EXPECT_EQ(next(), "Next Cue: END OF SHOW");  // the last cue without a link
}

}  // namespace
