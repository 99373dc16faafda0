// The list editor's rules without its window: rows in time order, rows and
// records both ways, colours, the Comment column's width, audition.
#include "core/show.h"
#include "core/win.h"
#include "fakes/midiout.h"
#include "sequences/library.h"
#include "sequences/seqedit.h"
#include "support/qstringprint.h"
#include "support/zeltest.h"

#include <gmock/gmock.h>

namespace zel::sequences {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds a record whose fields all agree, because the tests compare whole records. The clock
// fields are split out of ms: 65020 gives 0 h, 1 min, 5 s, 20 ms. The status is the kind's base
// plus the 1-based channel less 1, so Note Off on channel 10 is 128 + 10 - 1 = 137. Nothing is
// held to range here: a data1 of -1 stays -1 in the record while byte1 wraps to 255, which the
// range tests use as bad input.
SeqEvent event(int32_t ms, int16_t type, int16_t channel, int16_t data1, int16_t data2, const char* comment = "") {
    SeqEvent e;
    e.timeFromZero = ms;
    e.hours = int16_t(ms / 3600000), e.mins = int16_t(ms / 60000 % 60), e.secs = int16_t(ms / 1000 % 60);
    e.ms = int16_t(ms % 1000);
    e.eventType = type, e.channel = channel, e.data1 = data1, e.data2 = data2;
    e.byte1 = uint8_t(data1), e.byte2 = uint8_t(data2);
    e.status = uint8_t(statusBase(type) + channel - 1);
    e.comment = QString::fromLatin1(comment);
    return e;
}

// Drives the real editor against a fake MIDI output. Events get in by two routes: add() goes
// through the editor's own event buffer, addToLibrary() puts records straight into the show for
// fillFromArray() to load.
class SeqEditRows : public test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        // Sends made through this fake show up in calls(), which is what the audition test reads.
        midi = &fakes.use<Imidiout>();
        ed().loadWindow();
    }
    // The cast is to a reference, so a different ISeqEdit implementation would throw std::bad_cast
    // instead of handing back a null pointer.
    SeqEdit& ed() { return dynamic_cast<SeqEdit&>(win<ISeqEdit>()); }
    // An event typed in and handed over, as the dialog's OK does.
    void add(int32_t ms, int16_t type, int16_t channel, int16_t data1, int16_t data2 = 0, const char* comment = "") {
        // addEvent() takes no argument: it reads whatever seqEditEvent() holds, so the buffer must
        // be filled first.
        ed().seqEditEvent() = event(ms, type, channel, data1, data2, comment);
        ed().addEvent();
    }
    // Reads one column from top to bottom, so a test can check the order of the rows with a single
    // comparison.
    QStringList column(SeqColumn c) const {
        QStringList out;
        for (const SeqRow& r : const_cast<SeqEditRows*>(this)->ed().rows()) out << r[c];
        return out;
    }
    // Puts kHeaderRecords blank records before the events, the layout the editor expects of a
    // library sequence. The events are stored in the order given and with the values given, so
    // unsorted or out-of-range records can reach the editor this way. Returns the position to pass
    // to fillFromArray().
    int16_t addToLibrary(const QString& title, const std::vector<SeqEvent>& events) {
        SequenceRead read;
        read.records.resize(kHeaderRecords);
        read.records.insert(read.records.end(), events.begin(), events.end());
        return addRead(show(), title, "/shows/" + title + ".zms", std::move(read));
    }
    test::FakeMidiout* midi = nullptr;
};

TEST_F(SeqEditRows, EventNamesTypeCodesAndStatusBases) {
    struct Case {
        int type;
        const char* name;
        int base;
    };
    const Case cases[] = {{0, "Note Off", 128},       {1, "Note On", 144},    {2, "Program Change", 192},
                          {3, "Control Change", 176}, {4, "Pitch Bend", 224}, {7, "", 0},
                          {-1, "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(eventname(c.type), QString::fromLatin1(c.name));
        EXPECT_EQ(statusBase(c.type), c.base);
        // Types 7 and -1 have no name, and an empty name reads back as Note Off (0), so the way
        // back is checked only for kinds with a status base.
        if (c.base) {
            EXPECT_EQ(findEvent(QString::fromLatin1(c.name)), c.type);
        }
    }
    // Recorded names and empty cells read as Note Off.
    EXPECT_EQ(findEvent("Polyphonic Aftertouch"), kNoteOff);
    EXPECT_EQ(findEvent(""), kNoteOff);
    // Names match by exact case: "note on" is not found and falls back to Note Off, not to type 1.
    EXPECT_EQ(findEvent("note on"), kNoteOff);
}

TEST_F(SeqEditRows, EventNamesHaveTheirColours) {
    struct Case {
        const char* name;
        // nullopt means that the name has no colour of its own.
        std::optional<EventColour> colour;
    };
    const Case cases[] = {{"Note Off", EventColour{255, 0, 0}},       {"Note On", EventColour{0, 128, 0}},
                          {"Program Change", EventColour{192, 192, 0}}, {"Control Change", EventColour{0, 192, 192}},
                          {"Pitch Bend", EventColour{192, 0, 192}},     {"Channel Aftertouch", std::nullopt},
                          {"", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eventColour(QString::fromLatin1(c.name)), c.colour);
    }
}

TEST_F(SeqEditRows, RowsAndRecordsConvertBothWaysForEveryKind) {
    struct Case {
        SeqEvent e;
        // The cells in column order: time, channel, kind, Data 1, Data 2, comment, ms from zero
        // padded to ten digits, hours, minutes, seconds, ms, status byte. Data 1 of a Program
        // Change is shown one higher than stored, so 0 reads "1" and 127 reads "128"; the other
        // kinds show it as stored.
        const char* shown[kSeqColumns];
    };
    const Case cases[] = {
        {event(65020, kNoteOff, 10, 60, 64, "off"),
         {"00:01:05:020", "10", "Note Off", "60", "64", "off", "0000065020", "0", "1", "5", "20", "137"}},
        {event(0, kNoteOn, 1, 0, 127), {"00:00:00:000", "1", "Note On", "0", "127", "", "0000000000", "0", "0", "0", "0", "144"}},
        {event(3723004, kProgramChange, 16, 0, 0),
         {"01:02:03:004", "16", "Program Change", "1", "0", "", "0003723004", "1", "2", "3", "4", "207"}},
        {event(1, kProgramChange, 1, 127, 0),
         {"00:00:00:001", "1", "Program Change", "128", "0", "", "0000000001", "0", "0", "0", "1", "192"}},
        {event(999, kControlChange, 3, 7, 100),
         {"00:00:00:999", "3", "Control Change", "7", "100", "", "0000000999", "0", "0", "0", "999", "178"}},
        {event(12000, kPitchBend, 2, 0, 64),
         {"00:00:12:000", "2", "Pitch Bend", "0", "64", "", "0000012000", "0", "0", "12", "0", "225"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown[colEvent]);
        const SeqRow row = rowFromEvent(c.e);
        for (int col = 0; col < kSeqColumns; ++col) EXPECT_EQ(row.cells[col], QString::fromLatin1(c.shown[col])) << col;
        // The way back must restore the whole record, including the 0-based program number and the
        // raw bytes.
        EXPECT_EQ(eventFromRow(row), c.e);
    }
}

TEST_F(SeqEditRows, CellsTheirRecordCannotHoldStoreZeroAndSaySo) {
    SeqRow row = rowFromEvent(event(500, kProgramChange, 1, 0, 0));
    row[colData1] = "0";  // program 0 shown: -1 stored, which no byte holds
    row[colData2] = "300";
    row[colMsg] = "999";
    row[colChan] = "x";
    const SeqEvent e = eventFromRow(row);
    EXPECT_EQ(e.data1, -1);
    EXPECT_EQ(e.byte1, 0);
    // The wide field keeps the 300 that was typed; only the byte that would be sent falls back to
    // 0.
    EXPECT_EQ(e.data2, 300);
    EXPECT_EQ(e.byte2, 0);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.channel, 0);
    EXPECT_EQ(e.timeFromZero, 500);  // the rest of the row still converts
    int said = 0;
    for (const LogRecord& r : log().lines()) said += r.text.contains("does not fit");
    // Four cells were spoiled but three lines are expected, as many as the byte fields that fell
    // back to 0 (byte1, byte2 and status).
    EXPECT_EQ(said, 3);

    // A row of a recorded kind keeps its status byte and reads as type 0.
    row = rowFromEvent(event(0, kNoteOn, 1, 60, 30));
    // The kind's name and the status cell are converted independently, so an unknown name does not
    // overwrite the 160.
    row[colEvent] = "Polyphonic Aftertouch";
    row[colMsg] = "160";
    EXPECT_EQ(eventFromRow(row).eventType, kNoteOff);
    EXPECT_EQ(eventFromRow(row).status, 160);
}

TEST_F(SeqEditRows, AddedEventsStandInTimeOrderEqualTimesInTheOrderAdded) {
    add(5000, kNoteOn, 1, 60, 100);
    add(1000, kNoteOn, 1, 61, 100, "first at 1 s");
    add(1000, kProgramChange, 2, 4, 0, "second at 1 s");
    EXPECT_THAT(column(colComment), ElementsAre("first at 1 s", "second at 1 s", ""));
    EXPECT_EQ(ed().selectedRow(), 2);  // the new row stays selected in its place
    add(0, kNoteOff, 1, 60, 0);
    EXPECT_THAT(column(colTimeFromZero), ElementsAre("0000000000", "0000001000", "0000001000", "0000005000"));
    // Selected rows count from 1, so the event at 0 ms, which goes in front of the others, is row
    // 1.
    EXPECT_EQ(ed().selectedRow(), 1);
    EXPECT_TRUE(ed().state().seqChanged);
    // The program change as typed (0-based in the record) shows 1-based, its status from kind and channel.
    const SeqRow& pc = ed().rows()[2];
    // rows() counts from 0, so index 2 is the third row. The typed program 4 shows as 5, and the
    // status is 192 + 2 - 1 = 193.
    EXPECT_EQ(pc[colData1], "5");
    EXPECT_EQ(pc[colMsg], "193");
    EXPECT_EQ(pc[colTime], "00:00:01:000");
}

TEST_F(SeqEditRows, SortingKeepsTheOrderOfEqualTimes) {
    // A library sequence keeps its record order when shown; a sort then
    // moves rows by time alone.
    const int16_t k = addToLibrary("Out of order", {event(2000, kNoteOn, 1, 1, 1, "a"), event(1000, kNoteOn, 1, 2, 1, "b"),
                                                     event(2000, kNoteOn, 1, 3, 1, "c"), event(1000, kNoteOn, 1, 4, 1, "d")});
    ed().fillFromArray(k);
    EXPECT_THAT(column(colComment), ElementsAre("a", "b", "c", "d"));
    // Row 3 is "c" at 2000 ms. The sort puts both 1000 ms rows first and keeps "a" before "c", so
    // "c" ends as row 4.
    ed().selectRow(3);
    ed().sortEvents();
    EXPECT_THAT(column(colComment), ElementsAre("b", "d", "a", "c"));
    EXPECT_EQ(ed().selectedRow(), 4);  // the selection follows its row
}

TEST_F(SeqEditRows, ChangeRewritesItsRowAndMovesItByTime) {
    add(1000, kNoteOn, 1, 60, 100, "one");
    add(2000, kNoteOn, 1, 62, 100, "two");
    ed().seqEditEvent() = event(3000, kControlChange, 5, 7, 90, "now last");
    // Row 1 moves from 1000 to 3000 ms, past "two" at 2000 ms, and the selection goes with it to
    // row 2.
    ed().changeEvent(1);
    EXPECT_THAT(column(colComment), ElementsAre("two", "now last"));
    EXPECT_THAT(column(colEvent), ElementsAre("Note On", "Control Change"));
    EXPECT_EQ(ed().selectedRow(), 2);
    ed().changeEvent(7);  // no such row: nothing changes, the log says so
    EXPECT_EQ(ed().rowCount(), 2);
}

TEST_F(SeqEditRows, EveryWayIntoARowHoldsValuesItsRecordCanStore) {
    // Each value is out of range and is pulled to the nearest limit: program -1 becomes 0 (shown
    // "1"), Data 2 200 becomes 127, channel 0 becomes 1, and the time 75 min, -3 s, 1500 ms
    // becomes 59, 0 and 999. The status is then worked out from the corrected channel: 192 + 1 - 1
    // = 192.
    SeqEvent e = event(0, kProgramChange, 0, -1, 200);
    e.mins = 75, e.secs = -3, e.ms = 1500;
    ed().seqEditEvent() = e;
    ed().addEvent();
    const SeqRow& row = ed().rows()[0];
    EXPECT_EQ(row[colData1], "1");
    EXPECT_EQ(row[colData2], "127");
    EXPECT_EQ(row[colChan], "1");
    EXPECT_EQ(row[colTime], "00:59:00:999");
    EXPECT_EQ(row[colMsg], "192");
    // The saved record must hold the corrected values too, not just the cells on show.
    ed().convertList();
    EXPECT_EQ(ed().seqSaveArray()[kFirstEvent].data1, 0);
    EXPECT_EQ(ed().seqSaveArray()[kFirstEvent].byte2, 127);

    // A library record out of range is shown held to range.
    ed().fillFromArray(addToLibrary("Wide", {event(0, kNoteOn, 20, 300, -5)}));
    EXPECT_EQ(ed().rows()[0][colChan], "16");
    EXPECT_EQ(ed().rows()[0][colData1], "127");
    EXPECT_EQ(ed().rows()[0][colData2], "0");
}

TEST_F(SeqEditRows, CommentColumnNarrowsBeyond32Rows) {
    EXPECT_EQ(commentWidthFor(32), kCommentWide);
    EXPECT_EQ(commentWidthFor(33), kCommentNarrow);
    for (int i = 0; i < 32; ++i) add(i, kNoteOn, 1, 60, 100);
    EXPECT_EQ(ed().commentWidth(), kCommentWide);
    add(100, kNoteOn, 1, 60, 100);
    EXPECT_EQ(ed().commentWidth(), kCommentNarrow);
    ed().selectRow(1);
    ed().deleteEvent();
    EXPECT_EQ(ed().commentWidth(), kCommentWide);

    // A library sequence of exactly 32 events opens narrow; one added and
    // one deleted (32 again) widens it.
    std::vector<SeqEvent> events;
    for (int i = 0; i < 32; ++i) events.push_back(event(i, kNoteOn, 1, 60, 100));
    ed().fillFromArray(addToLibrary("Thirty-two", events));
    // The width does not follow from the row count alone: commentWidthFor(32) is wide, yet loading
    // 32 events gives the narrow column.
    EXPECT_EQ(ed().commentWidth(), kCommentNarrow);
    // At 50 ms it comes after the loaded events, which end at 31 ms, so it is row 33, the one
    // deleted next.
    add(50, kNoteOn, 1, 60, 100);
    ed().selectRow(33);
    ed().deleteEvent();
    EXPECT_EQ(ed().commentWidth(), kCommentWide);
}

TEST_F(SeqEditRows, DeleteTakesTheSelectedRowWithoutAQuestion) {
    add(1000, kNoteOn, 1, 60, 100, "a");
    add(2000, kNoteOn, 1, 60, 100, "b");
    // Adding rows set the flag; it is cleared so that the checks below see only what the deletes
    // do.
    ed().state().seqChanged = false;
    // Row 0 means no selection, so this delete must leave both the rows and the flag alone.
    ed().selectRow(0);
    ed().deleteEvent();
    EXPECT_EQ(ed().rowCount(), 2);
    EXPECT_FALSE(ed().state().seqChanged);
    ed().selectRow(1);
    ed().deleteEvent();
    EXPECT_THAT(column(colComment), ElementsAre("b"));
    EXPECT_TRUE(ed().state().seqChanged);
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(SeqEditRows, ListConvertsToRecordsAndBack) {
    // An empty list still converts to the header records, with no events after them.
    ed().convertList();
    EXPECT_EQ(ed().seqSaveArray().size(), std::size_t(kHeaderRecords));

    // Already in time order, so the result can be compared index by index. Program 0 is included
    // because it is shown as 1 and must come back as 0.
    const std::vector<SeqEvent> events = {event(0, kProgramChange, 1, 0, 0, "patch"), event(10, kNoteOn, 1, 60, 100),
                                          event(500, kPitchBend, 2, 0, 64), event(900, kNoteOff, 1, 60, 0)};
    ed().fillFromArray(addToLibrary("Round trip", events));
    ed().convertList();
    const std::vector<SeqEvent>& out = ed().seqSaveArray();
    ASSERT_EQ(out.size(), events.size() + kHeaderRecords);
    for (int i = 0; i < kHeaderRecords; ++i) EXPECT_EQ(out[i], SeqEvent{}) << i;
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(out[i + kFirstEvent], events[i]) << i;
}

TEST_F(SeqEditRows, AuditionSendsTheSelectedRowOnTheTestPort) {
    struct Case {
        SeqEvent e;
        const char* port;
        const char* sent;  // empty: nothing
    };
    const Case cases[] = {
        {event(0, kNoteOff, 2, 60, 64), "B", "midiout.MIDISendNow(129,60,64,B)"},  // with its own Data 2
        {event(0, kProgramChange, 1, 4, 0), "A", "midiout.MIDISendNow(192,4,0,A)"},
        {event(0, kControlChange, 16, 7, 127), "B", "midiout.MIDISendNow(191,7,127,B)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        ed().loadWindow();
        ed().seqEditEvent() = c.e;
        // The added row stays selected, so auditionEvent() has its row without a selectRow() call.
        ed().addEvent();
        ed().setTestPort(QString::fromLatin1(c.port));
        calls().clear();
        ed().auditionEvent();
        EXPECT_THAT(calls(), ElementsAre(c.sent));
    }
    // No selection, or a row whose cells are no MIDI message: nothing leaves.
    calls().clear();
    ed().selectRow(0);
    ed().auditionEvent();
    // A status byte has its top bit set, so 12 cannot start a message. rows[0] is the row that
    // selectRow(1) picks.
    ed().state().rows[0][colMsg] = "12";
    ed().selectRow(1);
    ed().auditionEvent();
    EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(SeqEditRows, EditingAPositionOutsideTheLibraryShowsItsBox) {
    // Announces the one skipped operation that the refused edit is expected to report.
    expectSkipped(1);
    ed().editMIDI(5);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().lastBox()->title, "Edit Sequence");
    EXPECT_TRUE(prompter().lastBox()->text.contains("SeqEdit editMIDI"));
    EXPECT_TRUE(prompter().lastBox()->text.contains("Incorrect Parameters to start Edit Mode"));
    // A refused edit must leave the editor in no mode and its window closed, not half opened.
    EXPECT_EQ(ed().editorMode(), kEditorNone);
    EXPECT_FALSE(reg().windowShown(WindowId::SeqEdit));
}

}  // namespace
}  // namespace zel::sequences
