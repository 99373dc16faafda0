// The MIDI Input Monitor: its rows, colours and filters, the 5000-row rule,
// and its check box for the input port's Active Sensing filter.

#include "midi/midiin.h"
#include "midi/midimonitor.h"
#include "midiintest.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <gmock/gmock.h>

namespace zel {
namespace {

using monitor::Row;

// Written out here as plain numbers, so a colour changed in the monitor's own code fails these
// tests instead of changing the expectation along with it.
const QColor kGreen(128, 255, 128), kRed(255, 128, 128), kCyan(128, 255, 255), kYellow(255, 255, 128),
    kMagenta(255, 0, 255), kWhite(255, 255, 255);

// Calls monitor::row directly, with no window or port. A status below 0xF0 carries the channel in
// its low four bits, counted from 1 in the row: 0x99 is a Note On (9) on channel 10 (9 + 1). From
// 0xF0 up there is no channel and the field reads "--". The decimal stamp comes back in
// hexadecimal, so "1000" becomes "3E8".
TEST(MidiMonitorRows, EachKindHasItsTextChannelAndColour) {
    struct Case {
        int status, data1, data2;
        QString sysex, stamp;
        bool filterQ, filterSysEx;
        // Empty when the filters drop the message: filterQ drops 0xF1 and filterSysEx drops 0xF0,
        // and neither touches the other's kind.
        std::optional<Row> row;
    };
    const Case cases[] = {
        {0x99, 60, 100, "", "1000", true, false,
         Row{"3E8", "99h", "60", "100", "10", "Note On   C3   Velocity 100", kGreen}},
        {0x80, 61, 0, "", "0", true, false, Row{"0", "80h", "61", "0", "1", "Note Off   C#3   Velocity 0", kRed}},
        {0xB0, 7, 64, "", "255", true, false, Row{"FF", "B0h", "7", "64", "1", "Channel Volume", kCyan}},
        {0xB0, 3, 0, "", "1", true, false, Row{"1", "B0h", "3", "0", "1", "", kCyan}},
        {0xC5, 3, 0, "", "1", true, false, Row{"1", "C5h", "3", "0", "6", "Program Change", kYellow}},
        {0xEF, 0, 64, "", "1", true, false, Row{"1", "EFh", "0", "64", "16", "Pitch Bend", kMagenta}},
        {0xA0, 60, 1, "", "1", true, false, Row{"1", "A0h", "60", "1", "1", "Polyphonic Aftertouch", kWhite}},
        {0xF1, 33, 0, "", "1", true, false, std::nullopt},
        {0xF1, 33, 0, "", "1", false, false, Row{"1", "F1h", "33", "0", "--", "MIDI Time Code Qtr Frame", kWhite}},
        {0xF0, 0, 0, "F0 01 F7", "1", true, true, std::nullopt},
        {0xF0, 0, 0, "F0 01 F7", "16", true, false, Row{"10", "F0h", "0", "0", "--", "SYSEX:  F0 01 F7", kWhite}},
        // A stamp that is no number leaves its field empty; the row still comes.
        {0xF8, 0, 0, "", "soon", true, false, Row{"", "F8h", "0", "0", "--", "Timing Clock", kWhite}},
    };
    for (const Case& c : cases) {
        const auto r = monitor::row(c.status, c.data1, c.data2, c.sysex, c.stamp, c.filterQ, c.filterSysEx);
        // Must stay an ASSERT: once both sides agree, the check on r alone also guards the reads
        // of c.row below.
        ASSERT_EQ(r.has_value(), c.row.has_value()) << c.status;
        if (!r) continue;
        EXPECT_EQ(r->stamp, c.row->stamp);
        EXPECT_EQ(r->status, c.row->status);
        // The slashes keep the fields apart, so a digit that slips from one into the next still
        // shows.
        EXPECT_EQ(r->val1 + "/" + r->val2 + "/" + r->chan, c.row->val1 + "/" + c.row->val2 + "/" + c.row->chan);
        EXPECT_EQ(r->event, c.row->event) << c.status;
        EXPECT_EQ(r->colour, c.row->colour) << c.status;
    }
}

class MidiMonitorWindow : public test::MidiInTest {
protected:
    midiMonitor* open() {
        registry().showWindow(WindowId::midiMonitor);
        return registry().get<midiMonitor>(WindowId::midiMonitor);
    }
    // Delivers the events the close queued before returning, so the caller sees their effects. The
    // caller must not use w afterwards; a reopened window is fetched anew.
    void close(midiMonitor* w) {
        w->close();
        QCoreApplication::sendPostedEvents();
    }
};

TEST_F(MidiMonitorWindow, ListsWhatArrivesFollowsItsFiltersAndEmptiesPast5000Rows) {
    midiMonitor* w = open();
    ASSERT_NE(w, nullptr);
    send({{0x99, 60, 100}, {0xF1, 0x21}, {0xF0, 0x01, 0xF7}}, 1000);
    ASSERT_EQ(w->ListView1->topLevelItemCount(), 2) << "quarter frames are filtered at load";
    const QTreeWidgetItem* note = w->ListView1->topLevelItem(0);
    EXPECT_EQ(note->text(0) + note->text(1) + note->text(4), "3E899h10");
    for (int c = 0; c < 6; ++c) EXPECT_EQ(note->foreground(c).color(), kGreen);
    EXPECT_EQ(w->ListView1->topLevelItem(1)->text(5), "SYSEX:  F0 01 F7");
    // Each click flips one filter from its state at load: quarter frames now pass and SysEx is
    // dropped. Of the next two messages only the quarter frame is listed, 2 + 1 = 3 rows.
    w->Check2->click();
    w->Check3->click();
    send({{0xF1, 0x21}, {0xF0, 0x01, 0xF7}});
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 3);
    w->Command1->click();
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 0);

    // Feeds the window directly, past the port and dispatcher. The list must start empty for the
    // count to reach the limit exactly, and 0xF8 is a kind neither filter drops.
    for (int i = 0; i < monitor::kMaxRows; ++i) w->receiveInput(0xF8, 0, 0, {}, QString::number(i));
    EXPECT_EQ(w->ListView1->topLevelItemCount(), monitor::kMaxRows);
    // The row that goes over the limit is not kept either: the count is 0, not 1.
    w->receiveInput(0xF8, 0, 0, {}, "5000");
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 0) << "the 5001st row empties the list";

    close(w);
    EXPECT_FALSE(dynamic_cast<MidiIn&>(win<Imidiin>()).monitorOpen);
}

// The sensing filter belongs to the port and outlives the window, while the other two boxes start
// afresh with each opening.
TEST_F(MidiMonitorWindow, TheSensingBoxSwitchesThePortsFilterAndShowsItWhenReopened) {
    midi::MidiInPort& in = midi().input();
    midiMonitor* w = open();
    EXPECT_TRUE(w->Check1->isChecked());
    w->Check1->click();
    EXPECT_FALSE(in.activeSensingFilter());
    send({{0xFE}});
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 1) << "Active Sensing now passes";
    close(w);
    w = open();
    EXPECT_FALSE(w->Check1->isChecked()) << "the box shows the port's filter, still off";
    EXPECT_TRUE(w->Check2->isChecked()) << "the window's own filters start as at load";
    EXPECT_FALSE(w->Check3->isChecked());
    // The box was left off, so only the opening itself can have set the filter again.
    win<Imidiin>().MIDIINOpen();
    EXPECT_TRUE(in.activeSensingFilter()) << "opening the input switches it on again";
}

// The headings are whole in whatever font the list has ("Timestamp" lost
// its last letters in a fallback font at the laid-out width).
TEST_F(MidiMonitorWindow, EveryHeadingIsWhole) {
    midiMonitor* w = open();
    const QHeaderView* header = w->ListView1->header();
    // Compares with the header's own size hint, not a fixed width, so the check holds for the font
    // in use.
    for (int c = 0; c < header->count(); ++c)
        EXPECT_GE(w->ListView1->columnWidth(c), header->sectionSizeHint(c)) << w->ListView1->headerItem()->text(c).toStdString();
    close(w);
}

}  // namespace
}  // namespace zel
