/*
 * Checks the edits that work on a whole sequence, held as rows of text cells, and the controller
 * sweeps that create new rows. Short literals go through row() and state() into a SeqEditState, an
 * operation changes that state in place, and times() and column() read one column back as numbers.
 * Sweeps take another path: sweepRows() builds rows from a Sweep and addRows() merges them into a
 * state. The selection counts from 0 here, with -1 for none. Table cases build a new state each,
 * so none sees the changes of another.
 */
#include "sequences/seqfunctions.h"

#include "support/qstringprint.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace zel::sequences::seqfn {
namespace {

// One row in short form, with its time in milliseconds. It holds no status, because row() works
// that out from the event and channel, so a literal cannot contradict itself.
struct R {
    int64_t t;
    int chan;
    const char* event;
    int d1;
    int d2;
};

// The kind's base plus the channel less one, so a Control Change on channel 1 is 176. A name that
// matches none of those listed falls through to 224, so a misspelt event gets the pitch bend
// status without any error.
int statusOf(const char* event, int chan) {
    const QString e = QString::fromLatin1(event);
    const int base = e == "Note Off" ? 128 : e == "Note On" ? 144 : e == "Polyphonic Aftertouch" ? 160
                   : e == "Control Change" ? 176 : e == "Program Change" ? 192 : e == "Channel Aftertouch" ? 208 : 224;
    return base + chan - 1;
}

SeqRow row(const R& r) {
    SeqRow row;
    // Sets the time through the shared helper, so that the shown time and the timeFromZero key are
    // written from the same number.
    setRowTime(row, r.t);
    row[colChan] = QString::number(r.chan);
    row[colEvent] = QString::fromLatin1(r.event);
    row[colData1] = QString::number(r.d1);
    row[colData2] = QString::number(r.d2);
    row[colMsg] = QString::number(statusOf(r.event, r.chan));
    return row;
}

// Keeps the rows in the order given and does not sort them, so a test can hand in an unsorted list
// on purpose.
SeqEditState state(std::initializer_list<R> rows, int selected = -1) {
    SeqEditState s;
    for (const R& r : rows) s.rows.push_back(row(r));
    s.selected = selected;
    return s;
}

// Reads the timeFromZero key and not the shown time, in list order, so the result also shows
// whether the rows were sorted.
std::vector<int64_t> times(const SeqEditState& s) {
    std::vector<int64_t> out;
    for (const SeqRow& r : s.rows) out.push_back(cellInt(r[colTimeFromZero]));
    return out;
}

std::vector<int> column(const SeqEditState& s, SeqColumn c) {
    std::vector<int> out;
    for (const SeqRow& r : s.rows) out.push_back(cellInt(r[c]));
    return out;
}

using Op = std::function<void(SeqEditState&)>;

TEST(SeqFunctions, EveryFunctionLeavesAnEmptyListUnchangedAndMarksAnyOtherChanged) {
    // The arguments are chosen to change nothing: a shift by 0, a stretch by 1.0, controller 7
    // replaced by 7, and otherwise channel 9, which has no rows.
    const std::vector<std::pair<const char*, Op>> ops = {
        {"shiftGlobalTime", [](SeqEditState& s) { shiftGlobalTime(s, 0, false); }},
        {"stretchGlobalTime", [](SeqEditState& s) { stretchGlobalTime(s, 1.0, true); }},
        {"shiftChan", [](SeqEditState& s) { shiftChan(s, 9, "9"); }},
        {"fixVelocity", [](SeqEditState& s) { fixVelocity(s, 9, 1); }},
        {"changeVelocity", [](SeqEditState& s) { changeVelocity(s, 9, 1); }},
        {"compressVelocity", [](SeqEditState& s) { compressVelocity(s, 9, 50); }},
        {"transposeEvents", [](SeqEditState& s) { transposeEvents(s, 9, 1); }},
        {"findReplaceCC", [](SeqEditState& s) { findReplaceCC(s, 1, 7, 7); }},
        {"removeEvents", [](SeqEditState& s) { removeEvents(s, 9); }},
        {"removeType", [](SeqEditState& s) { removeType(s, 9, "Note On"); }},
        {"keepType", [](SeqEditState& s) { keepType(s, 9, "Note On"); }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        // A list without rows has nothing to edit, so it must not be marked changed, or an empty
        // sequence would count as edited.
        SeqEditState empty;
        op(empty);
        EXPECT_FALSE(empty.seqChanged);
        // Rows that match nothing (channel 9 holds none) still mark the
        // sequence changed, and keep their cells.
        SeqEditState s = state({{1000, 1, "Note On", 60, 100}, {2000, 1, "Control Change", 7, 64}});
        // A copy, since the operation works on s in place; comparing whole rows catches a change
        // in any cell.
        const SeqRows before = s.rows;
        op(s);
        EXPECT_TRUE(s.seqChanged);
        EXPECT_EQ(s.rows, before);
    }
}

TEST(SeqFunctions, TimeFunctionsRewriteTimesAndOnlyFromSelectedReSorts) {
    struct Case {
        const char* name;
        Op op;
        int selected;
        std::vector<int64_t> expected;
    };
    // Rows at 0, 1000, 1001, 1003, 3000 and 4000 ms.
    const std::vector<Case> cases = {
        {"stretch x2", [](SeqEditState& s) { stretchGlobalTime(s, 2.0, false); }, -1, {0, 2000, 2002, 2006, 6000, 8000}},
        // 500.5 and 1501.5 round to even.
        {"stretch x0.5", [](SeqEditState& s) { stretchGlobalTime(s, 0.5, false); }, -1, {0, 500, 500, 502, 1500, 2000}},
        // From the 4000 ms row: it goes to 2000, about zero, and sorts in
        // before the 3000 ms row it now precedes.
        {"stretch x0.5 from selected", [](SeqEditState& s) { stretchGlobalTime(s, 0.5, true); }, 5,
         {0, 1000, 1001, 1003, 2000, 3000}},
        // Without a selection from-selected works on the whole list.
        {"stretch x2 from none", [](SeqEditState& s) { stretchGlobalTime(s, 2.0, true); }, -1,
         {0, 2000, 2002, 2006, 6000, 8000}},
        {"shift +500", [](SeqEditState& s) { shiftGlobalTime(s, 500, false); }, -1, {500, 1500, 1501, 1503, 3500, 4500}},
        // Below zero is held at zero.
        {"shift -1002", [](SeqEditState& s) { shiftGlobalTime(s, -1002, false); }, -1, {0, 0, 0, 1, 1998, 2998}},
        // The selected row (1001) lands on 100; the rows after it move as much.
        {"shift from selected", [](SeqEditState& s) { shiftGlobalTime(s, 100, true); }, 2,
         {0, 100, 102, 1000, 2099, 3099}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The notes run from 60 to 65 so that a row can be told apart after it has moved.
        SeqEditState s = state({{0, 1, "Note On", 60, 1}, {1000, 1, "Note On", 61, 2}, {1001, 1, "Note On", 62, 3},
                                {1003, 1, "Note On", 63, 4}, {3000, 1, "Note On", 64, 5}, {4000, 1, "Note On", 65, 6}},
                               c.selected);
        // For the shift from the selected row, 1001 to 100 is a move of -901: 1003 becomes 102,
        // 3000 becomes 2099 and 4000 becomes 3099. The rows at 0 and 1000 stay, and the sort then
        // puts 1000 behind 102.
        c.op(s);
        EXPECT_EQ(times(s), c.expected);
        EXPECT_TRUE(s.seqChanged);
    }
    // The sorted list keeps the selection on its row.
    SeqEditState s = state({{3000, 1, "Note On", 64, 5}, {4000, 1, "Note On", 65, 6}}, 1);
    // Only the selected second row is stretched, from 4000 to 2000, which puts it before the row
    // at 3000. The selection must go with it from index 1 to 0; the note 65 proves that it is the
    // same row.
    stretchGlobalTime(s, 0.5, true);
    EXPECT_EQ(times(s), (std::vector<int64_t>{2000, 3000}));
    EXPECT_EQ(s.selected, 0);
    EXPECT_EQ(s.rows[0][colData1], "65");
    // Without from-selected a stretch that crosses rows leaves their order.
    SeqEditState crossed = state({{0, 1, "Note On", 60, 1}, {1000, 1, "Note On", 61, 2}, {4000, 1, "Note On", 62, 3}}, 2);
    shiftGlobalTime(crossed, 0, false);
    EXPECT_EQ(crossed.rows[2][colTime], "00:00:04:000");
    // A time past the 32-bit key keeps its old time; 25 hours has no wrap.
    SeqEditState big = state({{90000000, 1, "Note On", 60, 1}, {2000000000, 1, "Note On", 61, 1}});
    // Done twice, because the second pass reads back the time the first one wrote; 90000000 ms is
    // 25 hours, and a shown time that wrapped at a day would come out as one hour.
    stretchGlobalTime(big, 1.0, false);
    stretchGlobalTime(big, 1.0, false);
    EXPECT_EQ(big.rows[0][colTime], "25:00:00:000");
    // 2000000000 + 200000000 is more than the 2147483647 a signed 32-bit number holds, so that row
    // stays where it was. The limit works per row: the other one still moves to 290000000.
    shiftGlobalTime(big, 200000000, false);
    EXPECT_EQ(times(big), (std::vector<int64_t>{290000000, 2000000000}));
}

// A Note On with velocity 0 acts as a note off in MIDI. It has to stay 0 in each function, since
// fixing it at 100 would turn the end of a note into a new one.
TEST(SeqFunctions, VelocityFunctionsTouchNonZeroNoteOnsOfTheChannelOnly) {
    struct Case {
        const char* name;
        Op op;
        std::vector<int> velocities;
    };
    // Rows: ch1 Note On 1, 3, 5, 64, 0; ch1 Note Off 64; ch2 Note On 64; ch1 CC 64.
    const std::vector<Case> cases = {
        {"compress 50", [](SeqEditState& s) { compressVelocity(s, 1, 50); }, {0, 2, 2, 32, 0, 64, 64, 64}},
        {"compress 0", [](SeqEditState& s) { compressVelocity(s, 1, 0); }, {0, 0, 0, 0, 0, 64, 64, 64}},
        {"compress 999", [](SeqEditState& s) { compressVelocity(s, 1, 999); }, {10, 30, 50, 127, 0, 64, 64, 64}},
        {"change -100", [](SeqEditState& s) { changeVelocity(s, 1, -100); }, {0, 0, 0, 0, 0, 64, 64, 64}},
        {"change +100", [](SeqEditState& s) { changeVelocity(s, 1, 100); }, {101, 103, 105, 127, 0, 64, 64, 64}},
        {"fix 100", [](SeqEditState& s) { fixVelocity(s, 1, 100); }, {100, 100, 100, 100, 0, 64, 64, 64}},
    };
    // Compression is a percentage, rounded with halves going to the even number: at 50, 1 gives
    // 0.5 and so 0, 3 gives 1.5 and so 2, 5 gives 2.5 and so 2. Results are held to 0 to 127, so
    // at 999 the 64 ends at 127.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeqEditState s = state({{0, 1, "Note On", 60, 1}, {1, 1, "Note On", 60, 3}, {2, 1, "Note On", 60, 5},
                                {3, 1, "Note On", 60, 64}, {4, 1, "Note On", 60, 0}, {5, 1, "Note Off", 60, 64},
                                {6, 2, "Note On", 60, 64}, {7, 1, "Control Change", 7, 64}});
        c.op(s);
        EXPECT_EQ(column(s, colData2), c.velocities);
    }
}

// A note pushed over the edge is held there: 120 + 12 stops at 127 and 5 - 12 at 0. Transposing
// back therefore does not restore such a note.
TEST(SeqFunctions, TransposeClampsNotesAndLeavesOtherKinds) {
    struct Case {
        int semitones;
        std::vector<int> notes;
    };
    // Rows: ch1 Note On 120, Note Off 5, key pressure 60, CC 60; ch2 Note On 60.
    const Case cases[] = {{12, {127, 17, 60, 60, 60}}, {-12, {108, 0, 60, 60, 60}}, {0, {120, 5, 60, 60, 60}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.semitones);
        SeqEditState s = state({{0, 1, "Note On", 120, 100}, {1, 1, "Note Off", 5, 0}, {2, 1, "Polyphonic Aftertouch", 60, 9},
                                {3, 1, "Control Change", 60, 1}, {4, 2, "Note On", 60, 100}});
        // Note On and Note Off move together, so that a note still finds its end. Key pressure
        // keeps its number although that is a key too.
        transposeEvents(s, 1, c.semitones);
        EXPECT_EQ(column(s, colData1), c.notes);
    }
}

TEST(SeqFunctions, ChannelShiftAndControllerReplaceRewriteTheirCells) {
    SeqEditState s = state({{0, 1, "Note On", 60, 100}, {1, 2, "Note On", 60, 100}, {2, 1, "Control Change", 7, 90},
                            {3, 1, "Control Change", 10, 90}, {4, 2, "Control Change", 7, 90}});
    // Channel, kind and number must all match: controller 10 on channel 1 and controller 7 on
    // channel 2 stay, and only Data 1 is rewritten.
    findReplaceCC(s, 1, 7, 11);
    EXPECT_EQ(column(s, colData1), (std::vector<int>{60, 60, 11, 10, 7}));
    EXPECT_EQ(column(s, colData2), (std::vector<int>{100, 100, 90, 90, 90}));
    // The new channel is also worked into the status: from 1 to 3 the Note On goes from 144 to 146
    // and the control changes from 176 to 178. The rows of channel 2 keep 145 and 177.
    shiftChan(s, 1, "03");
    EXPECT_EQ(s.rows[0][colChan], "03");  // written as given
    EXPECT_EQ(column(s, colMsg), (std::vector<int>{146, 145, 178, 178, 177}));
    EXPECT_EQ(s.rows[1][colChan], "2");
    // The cells hold "03" at this point, so finding them as channel 3 shows that the channel is
    // compared as a number and not as text.
    shiftChan(s, 3, "3");  // the same channel: "msg" stays
    EXPECT_EQ(column(s, colMsg), (std::vector<int>{146, 145, 178, 178, 177}));
    EXPECT_EQ(s.rows[0][colChan], "3");
}

TEST(SeqFunctions, RemoveFamilyRemovesAdjacentMatchesAndKeepsOtherChannels) {
    struct Case {
        const char* name;
        Op op;
        std::vector<int> keptData1;
    };
    // Rows (Data 1 names them): ch1 NoteOn 1, NoteOn 2, CC 3, ch2 NoteOn 4, ch1 PC 5, NoteOn 6.
    const std::vector<Case> cases = {
        {"removeEvents", [](SeqEditState& s) { removeEvents(s, 1); }, {4}},
        {"removeType Note On", [](SeqEditState& s) { removeType(s, 1, "Note On"); }, {3, 4, 5}},
        {"keepType Note On", [](SeqEditState& s) { keepType(s, 1, "Note On"); }, {1, 2, 4, 6}},
        {"removeType case counts", [](SeqEditState& s) { removeType(s, 1, "note on"); }, {1, 2, 3, 4, 5, 6}},
        {"removeEvents other", [](SeqEditState& s) { removeEvents(s, 2); }, {1, 2, 3, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Notes 1 and 2 stand next to each other on purpose: a loop that removes a row and then
        // steps on would skip the second. Row index 3, the one on channel 2, is selected.
        SeqEditState s = state({{0, 1, "Note On", 1, 9}, {1, 1, "Note On", 2, 9}, {2, 1, "Control Change", 3, 9},
                                {3, 2, "Note On", 4, 9}, {4, 1, "Program Change", 5, 9}, {5, 1, "Note On", 6, 9}},
                               3);
        c.op(s);
        EXPECT_EQ(column(s, colData1), c.keptData1);
        EXPECT_TRUE(s.seqChanged);
        // The selection follows its row (ch2's 4), or goes with it.
        if (std::find(c.keptData1.begin(), c.keptData1.end(), 4) != c.keptData1.end()) {
            // The index has to drop by the rows removed in front of it: after removeType on Note
            // On the list is 3, 4, 5 and the selection goes from 3 to 1.
            ASSERT_GE(s.selected, 0);
            EXPECT_EQ(s.rows[static_cast<size_t>(s.selected)][colData1], "4");
        } else {
            // When the selected row itself is removed no neighbour takes its place; the list is
            // left without a selection.
            EXPECT_EQ(s.selected, -1);
        }
    }
}

TEST(SeqSweep, RowsRampTheControllerOverTheSweepTime) {
    struct Case {
        const char* name;
        Sweep sweep;
        size_t count;
        int firstValue, lastValue;
        int64_t secondTime, lastTime;
    };
    auto sweep = [](int start, int end, int step, int32_t ms) {
        Sweep s;
        s.startVal = start;
        s.endVal = end;
        s.stepSize = step;
        // Whole-number division, so a step that does not fit stops short of the end: 127 / 10
        // gives 12 steps, which makes 13 rows, the last with value 120. The step must not be 0.
        s.numSteps = std::abs(start - end) / step;
        s.sweepMs = ms;
        return s;
    };
    // The time per step is rounded to whole milliseconds first and then multiplied, so a sweep can
    // end beside the time asked for. 1000 / 127 is about 7.87, taken as 8, and 127 steps of it end
    // at 1016. Halves go to the even number: 2.5 becomes 2 and ends at 200, 3.5 becomes 4 and ends
    // at 400.
    const std::vector<Case> cases = {
        {"defaults over 1 s", sweep(100, 0, 1, 1000), 101, 100, 0, 10, 1000},
        {"up by 1 over 1 s", sweep(0, 127, 1, 1000), 128, 0, 127, 8, 1016},
        {"up by 2", sweep(0, 127, 2, 1000), 64, 0, 126, 16, 1008},
        {"down by 5", sweep(127, 0, 5, 500), 26, 127, 2, 20, 500},
        {"up by 10 stops short", sweep(0, 127, 10, 1200), 13, 0, 120, 100, 1200},
        {"250 ms over 100 steps", sweep(0, 100, 1, 250), 101, 0, 100, 2, 200},
        {"350 ms over 100 steps", sweep(0, 100, 1, 350), 101, 0, 100, 4, 400},
        {"no sweep time", sweep(0, 10, 1, 0), 11, 0, 10, 0, 0},
        {"12.345 s in 5 steps", sweep(0, 50, 10, 12345), 6, 0, 50, 2469, 12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true, so the check below proves that sweepRows() itself clears it for a good
        // sweep.
        bool bad = true;
        const SeqRows rows = sweepRows(c.sweep, &bad);
        EXPECT_FALSE(bad);
        ASSERT_EQ(rows.size(), c.count);
        EXPECT_EQ(cellInt(rows.front()[colData2]), c.firstValue);
        EXPECT_EQ(cellInt(rows.back()[colData2]), c.lastValue);
        // The key is padded with zeros to ten digits, which makes the order of the texts the same
        // as that of the numbers.
        EXPECT_EQ(rows.front()[colTimeFromZero], "0000000000");
        EXPECT_EQ(cellInt(rows[1][colTimeFromZero]), c.secondTime);
        EXPECT_EQ(cellInt(rows.back()[colTimeFromZero]), c.lastTime);
    }
    // Start equal to end: the parameter is refused, one row at zero.
    bool bad = false;
    // With equal ends there are 0 steps and so nothing to divide the sweep time by; the single row
    // keeps the start value.
    const SeqRows one = sweepRows(sweep(64, 64, 1, 1000), &bad);
    EXPECT_TRUE(bad);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0][colData2], "64");
    EXPECT_EQ(one[0][colTime], "00:00:00:000");
    // Controller 7 on channel 10: the row's cells.
    Sweep volume = sweep(0, 1, 1, 12345);
    // Channel 10 gives the status 176 + 10 - 1 = 185.
    volume.channel = 10;
    volume.controller = 7;
    // Copied into a row of its own, because the list returned by sweepRows() is gone at the end of
    // this statement. One step takes the full 12345 ms, so the last row is at 12 s and 345 ms.
    const SeqRow last = sweepRows(volume).back();
    EXPECT_EQ(last[colMsg], "185");
    EXPECT_EQ(last[colData1], "7");
    EXPECT_EQ(last[colChan], "10");
    EXPECT_EQ(last[colEvent], "Control Change");
    EXPECT_EQ(last[colTime], "00:00:12:345");
    EXPECT_EQ(last[colComment], "");
}

TEST(SeqSweep, MergedRowsSortInAfterExistingRowsOfTheSameTime) {
    // The rows are out of order, so the sorted result shows that addRows() sorts the whole list
    // and not only what it adds.
    SeqEditState s = state({{20, 1, "Note On", 60, 100}, {0, 1, "Note On", 61, 100}, {10, 1, "Note Off", 60, 0}});
    Sweep sw;
    sw.startVal = 0;
    sw.endVal = 2;
    // The number of steps is set by hand and has to agree with the values: from 0 to 2 in 2 steps
    // over 20 ms puts rows at 0, 10 and 20, each on a time the list already holds.
    sw.numSteps = 2;
    sw.sweepMs = 20;
    addRows(s, sweepRows(sw));
    EXPECT_EQ(times(s), (std::vector<int64_t>{0, 0, 10, 10, 20, 20}));
    // At equal times the row that was there comes first, so a note at the start of a sweep keeps
    // its place ahead of the controller.
    EXPECT_EQ((std::vector<QString>{s.rows[0][colEvent], s.rows[1][colEvent], s.rows[2][colEvent], s.rows[3][colEvent]}),
              (std::vector<QString>{"Note On", "Control Change", "Note Off", "Control Change"}));
    // The last row added is selected.
    ASSERT_EQ(s.selected, 5);
    EXPECT_EQ(s.rows[5][colData2], "2");
    EXPECT_TRUE(s.seqChanged);
}

}  // namespace
}  // namespace zel::sequences::seqfn
