// The expanded view on the real cue list window: the full build, the change
// hooks rewriting rows in place, and the list's handlers on event rows.
#include "api/iexpandedview.h"
#include "core/commandtable.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/win.h"
#include "cues/cuelistwindow.h"
#include "cues/expanded/eventbuilder.h"
#include "cues/expanded/expandedview.h"
#include "fakes/dsplayer.h"
#include "fakes/midicontrol.h"
#include "fakes/midiseq.h"
#include "fakes/msc.h"
#include "fakes/serial.h"
#include "fakes/soundengine.h"
#include "fakes/wavplayer.h"
#include "fakes/zel.h"
#include "support/zeltest.h"

#include <QTreeWidget>
#include <functional>

using namespace zel;
using namespace zel::cues;
using zel::test::appendCue;
using zel::test::cue;

namespace {

// What a row shows and keeps, compared between a hook's result and a full rebuild.
struct RowState {
    QStringList cells;  // marker left out: the hooks and the build mark alike only the current cue
    QString key;
    QColor colour;
    bool bold = false;
    int kind = 0;
    int number = 0;
    bool operator==(const RowState&) const = default;
};

void PrintTo(const RowState& r, std::ostream* os) {
    *os << r.cells.join('|').toStdString() << " key " << r.key.toStdString() << " " << r.colour.name().toStdString()
        << (r.bold ? " bold" : "") << " kind " << r.kind << "/" << r.number;
}

class ExpandedViewTest : public zel::test::ZelTest {
protected:
    // The tests read the list straight after load() without a redraw, so the fakes and the
    // expandedView setting must be in place before the window is first asked for.
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<IMIDIControl>();
        fakes.use<IZel>();
        fakes.use<ISoundEngine>().available = true;
        fakes.use<IDSplayer>();
        fakes.use<IMSC>();
        fakes.use<IWavPlayer>();
        fakes.use<Iserial>();
        fakes.use<ImidiSeq>();
        settings().expandedView = true;
    }

    // 1.00 trigger, a wave and a MIDI event; 2.00 media, show control and a
    // Channel Pressure; 3.00 a trigger and a serial event; 4.00 a wave stop
    // and a sequence stop.
    void richShow() {
        // The tests address rows by number, so the layout matters: 1 header, 2 to 5 cue 1.00, 6 to
        // 9 cue 2.00, 10 to 12 cue 3.00, 13 to 15 cue 4.00. Within a cue the order goes by kind,
        // not by creation: the MIDI event of 2.00 is made after its show control but stands at row
        // 8, before it at 9. Adding an event here shifts the numbers in several tests.
        Show& s = show();
        c1 = appendCue(s, "1.00", "Preset");
        c2 = appendCue(s, "2.00", "Storm");
        c3 = appendCue(s, "3.00", "Quiet");
        c4 = appendCue(s, "4.00", "Out");
        cue(s, c1).trigType = 1, cue(s, c1).trigNote = 60;
        test::wave(s, c1, 1).title = "rain";
        s.midiChannelFlags[2] = ChannelFlags{};
        s.channelNamesA[3] = "Keys";
        test::midi(s, c1, "Note On", 60);
        cue(s, c2).mediaEvent = takeMediaEventSlot(s);
        s.mediaEvents[static_cast<std::size_t>(cue(s, c2).mediaEvent)].title = "film";
        test::msc(s, c2, 0, 1, 1).qNumber = "5";
        test::midi(s, c2, "Channel Pressure", 3);
        cue(s, c3).trigType = 2;
        test::serialEvent(s, c3, 0);
        s.commPorts[0].name = "Comm 1";
        test::wave(s, c4, 2).action = 1;
        cue(s, c4).seqRow = takeSeqRow(s);
        s.cueSeqPlayers(1, cue(s, c4).seqRow).action = 1;
    }

    clist* load() { return reg().get<clist>(WindowId::clist); }
    // The operator's click on the cue's row, without the modules' refresh.
    void select(int16_t c) {
        // The stored selection and the tree's current item are set together, because
        // expectLikeARebuild checks that they agree. The cue's listRow has to be up to date, or
        // another row gets chosen.
        cuePositions().selectedCue = c;
        load()->cuelistlv->setCurrentItem(load()->row(cue(show(), c).listRow));
    }
    IExpandedView& view() { return win<IExpandedView>(); }

    // Snapshots the list from row 1, as rows count from 1. Column 0 is skipped, so cells[i] holds
    // column i + 1 and the description sits in cells[1].
    std::vector<RowState> rows() {
        clist* w = load();
        std::vector<RowState> out;
        for (int r = 1; r <= w->rowCount(); ++r) {
            const QTreeWidgetItem* item = w->row(r);
            RowState st;
            for (int c = 1; c < kColumnCount; ++c) st.cells << item->text(c);
            // A refreshed row says Chn Pres where a built one says Chn Pr. Both are folded to the
            // short form, or a Channel Pressure row rewritten by a hook would not equal the
            // rebuilt one.
            st.cells[1].replace("-MID: Chn Pres ", "-MID: Chn Pr ");  // the refresh's own name
            st.key = w->rowKey(item);
            st.colour = item->foreground(colDescription).color();
            st.bold = item->font(colDescription).bold();
            const EventRowId id = w->eventRowAt(r);
            st.kind = static_cast<int>(id.kind);
            st.number = id.number;
            out.push_back(st);
        }
        return out;
    }

    // After a hook: every cue row carries its "Q" key at its listRow, no
    // temporary key is left, the current cue's row shows ">" and is
    // currentRow, the selected cue's row is selected, and the rows equal a
    // full rebuild's.
    void expectLikeARebuild(const char* step) {
        SCOPED_TRACE(step);
        clist* w = load();
        const Show& s = show();
        const CuePositions& p = cuePositions();
        for (int16_t c = 0; c != kEndOfChain; c = cueAt(s, c).nextCue) {
            const CueRecord& r = cueAt(s, c);
            EXPECT_EQ(w->rowByKey("Q" + r.cueNumber), w->row(r.listRow)) << r.cueNumber.toStdString();
        }
        for (int r = 1; r <= w->rowCount(); ++r) EXPECT_FALSE(w->rowKey(w->row(r)).startsWith("temp")) << r;
        EXPECT_EQ(p.currentRow, cueAt(s, p.currentCue).listRow);
        EXPECT_EQ(w->row(p.currentRow)->text(colMarker), ">");
        EXPECT_EQ(w->cuelistlv->currentItem(), w->row(cueAt(s, p.selectedCue).listRow));
        // The snapshot has to come before the redraw, which replaces the hook's work. The list is
        // left rebuilt, so a following step starts from full-build rows and not from this hook's.
        const std::vector<RowState> hooked = rows();
        w->redrawKeepingPositions();
        EXPECT_EQ(hooked, rows());
    }

    int16_t c1 = 0, c2 = 0, c3 = 0, c4 = 0;
};

TEST_F(ExpandedViewTest, TheFullBuildPutsEachCuesRowsUnderIt) {
    richShow();
    clist* w = load();
    QStringList texts;
    for (int r = 1; r <= w->rowCount(); ++r) texts << w->row(r)->text(colCueNo) + w->row(r)->text(colDescription);
    EXPECT_EQ(texts, (QStringList{"0.00...", "1.00Preset", "Trig: Note ON [60]", "-WAV1: rain [, 0.0dB]",
                                  "-MID: Note On 60 Keys", "2.00Storm", "-MP: film", "-MID: Chn Pr Keys", "-MSC: GO 5 [01]",
                                  "3.00Quiet", "Trig: MIDI PC [1]", "-SER: Comm 1", "4.00Out", "-WAV2: {STOP}",
                                  "-SEQ1: STOP"}));
    EXPECT_EQ(cue(show(), c3).listRow, 10);
    EXPECT_EQ(w->rowByKey("DS|1|" + QString::number(c1)), w->row(4));
    // An event row keeps the index of the cue it belongs to, and a click on the row makes that cue
    // the selected one.
    EXPECT_EQ(w->row(4)->text(colArraypos), QString::number(c1));
    EXPECT_EQ(w->row(4)->foreground(colDescription).color(), QColor(0, 0, 255));
    const EventRowId id = w->eventRowAt(14);
    EXPECT_EQ(id.kind, EventKind::Wave);
    EXPECT_EQ(id.number, 2);
    EXPECT_EQ(id.cue, c4);
    EXPECT_EQ(w->eventRowAt(13).kind, EventKind::None);
    // Switching back to the compact view drops them.
    bool toggle = true;
    w->changeQView(toggle);
    EXPECT_EQ(w->rowCount(), 5);
    EXPECT_EQ(w->windowTitle(), "Cuelist");
}

TEST_F(ExpandedViewTest, HooksRewriteRowsInPlaceAsAFullRebuildWould) {
    richShow();
    settings().showBoldExpanded = true;
    clist* w = load();
    CuePositions& p = cuePositions();
    // The current cue has cues on both sides, so rows added or removed above it shift its row, and
    // the hooks must carry currentRow and the marker along. The redraw puts this starting state on
    // screen.
    p.currentCue = c3;
    p.currentRow = cue(show(), c3).listRow;
    w->redrawKeepingPositions();
    Show& s = show();
    // One change to the show and the hook that reports it; rowsAdded is negative for removals. The
    // steps build on each other in one show: 15 rows go to 16, 17, 16, 15, stay there for two
    // edits, then fall to 14 and 13 and stay for the header.
    struct Step {
        const char* name;
        int16_t selected;
        std::function<void()> change;
        std::function<void()> hook;
        int rowsAdded;
    };
    auto midiOf = [&](int16_t c) -> MidiEvent& { return s.midiEvents.at(static_cast<std::size_t>(cue(s, c).midiEvent)); };
    const Step steps[] = {
        {"show control added to a middle cue", c2, [&] { test::msc(s, c2, 1, 1, 1); }, [&] { view().addexpanded(); }, 1},
        {"serial event added to the last cue", c4, [&] { test::serialEvent(s, c4, 1); }, [&] { view().addexpanded(); }, 1},
        {"wave removed from a middle cue", c1, [&] { test::wave(s, c1, 1) = WavEvent{}; }, [&] { view().delexpanded(); }, -1},
        {"sequence removed from the last cue", c4, [&] { s.cueSeqPlayers(1, cue(s, c4).seqRow).action = 0; },
         [&] { view().delexpanded(); }, -1},
        {"a middle cue's event changed", c2, [&] { midiOf(c2).comment = "Thunder"; }, [&] { view().editexpanded(); }, 0},
        {"the last cue's event changed", c4, [&] { test::wave(s, c4, 2).action = 3; }, [&] { view().editexpanded(); }, 0},
        {"a trigger taken from a cue above the selected one", c4, [&] { cue(s, c1).trigType = 0; },
         [&] { view().removeExItem(c1); }, -1},
        {"a trigger taken from the selected cue's neighbour below", c2, [&] { cue(s, c3).trigType = 0; },
         [&] { view().removeExItem(c3); }, -1},
        {"the header cue selected", 0, [] {}, [&] { view().addexpanded(); }, 0},
    };
    for (const Step& step : steps) {
        select(step.selected);
        const int before = w->rowCount();
        // Keeps the item itself, not its text: a rebuild creates new items, so comparing the
        // pointer later tells rewriting in place from redrawing.
        const QTreeWidgetItem* headerRow = w->row(1);
        step.change();
        step.hook();
        EXPECT_EQ(w->rowCount(), before + step.rowsAdded) << step.name;
        // Rewritten in place: the rows are the same items, not a rebuild's
        // (the header cue gains no rows, so that account is redrawn).
        EXPECT_EQ(w->row(1) == headerRow, step.selected != 0) << step.name;
        expectLikeARebuild(step.name);
    }
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(ExpandedViewTest, AnEditAfterTheSelectionMovedRewritesOnlyTheCueTheEditBeganWith) {
    richShow();
    clist* w = load();
    // The selection is on 3.00 while the edit concerns 1.00, so a hook that went by selectedCue
    // would rewrite the wrong rows.
    select(c3);
    const std::vector<RowState> before = rows();
    // The MIDI Command window applies a change to 1.00's event.
    show().midiEvents[static_cast<std::size_t>(cue(show(), c1).midiEvent)].comment = "Horn";
    view().editMIDIExp(c1);
    std::vector<RowState> after = rows();
    ASSERT_EQ(after.size(), before.size());
    // Row 5, the MIDI event of 1.00, is index 4 here and the one row allowed to differ; r + 1
    // turns the index into the row number.
    for (std::size_t r = 0; r < after.size(); ++r)
        if (r + 1 != 5) {
            EXPECT_EQ(after[r], before[r]) << r + 1;
        }
    EXPECT_EQ(after[4].cells[1], "-MID: Horn");
    // A deferred level refresh of the mixer on the last cue.
    test::wave(show(), c4, 2).level = 12;
    // Turns the stop into a fade, whose text shows the level: 12 reads as -6.0dB and the untouched
    // fade time as 0s.
    test::wave(show(), c4, 2).action = 2;
    view().editSpecifiedCue(c4);
    EXPECT_EQ(w->row(14)->text(colDescription), "-WAV2: {FADE} 0s [-6.0dB]");
    expectLikeARebuild("edits");
}

TEST_F(ExpandedViewTest, AWrongAccountRedrawsTheListKeepingStandbyAndSelection) {
    richShow();
    clist* w = load();
    CuePositions& p = cuePositions();
    p.selectedCue = c2;
    p.standbySet = true;
    p.standbyCue = c4;
    w->redrawKeepingPositions();
    // Two rows added but one announced.
    test::msc(show(), c2, 1, 1, 1);
    // addexpanded accounts for one new row but there are two, and the mismatch leads to a rebuild.
    // The row of 4.00 moves from 13 to 15, and the standby mark must follow it.
    test::msc(show(), c2, 1, 2, 1);
    const QTreeWidgetItem* headerRow = w->row(1);
    view().addexpanded();
    EXPECT_NE(w->row(1), headerRow) << "the list was rebuilt";
    EXPECT_EQ(w->row(cue(show(), c4).listRow)->text(colMarker), "!");
    EXPECT_TRUE(p.standbySet);
    expectLikeARebuild("wrong account");
}

TEST_F(ExpandedViewTest, AFailingWalkShowsTheInternalErrorAndSaveAs) {
    expectSkipped(1);
    richShow();
    // The list is built while the current cue is still valid; only afterwards is that cue
    // replaced, so the error comes from the hook and not from the build.
    load();
    CuePositions& p = cuePositions();
    p.selectedCue = c2;
    // A current cue outside the running order: its row cannot be marked.
    p.currentCue = takeCueSlot(show());
    // Rows count from 1, so listRow 0 names none, and the hook has no row to put the current
    // marker on.
    cue(show(), p.currentCue).listRow = 0;
    test::msc(show(), c2, 1, 1, 1);
    int saveAs = 0;
    commands().bind(Cmd::mnuSaveas, [&] { ++saveAs; });
    view().addexpanded();
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].title, "Internal Error");
    EXPECT_EQ(prompter().boxes()[0].text,
              "An Internal Error has occurred clist_addexpanded. It is recommended you save your show under a new "
              "filename");
    EXPECT_EQ(saveAs, 1) << "the operator is offered Save Show As";
}

TEST_F(ExpandedViewTest, ClickDoubleClickAndDeleteGoByTheRowsKindNotItsText) {
    richShow();
    settings().useWaveNames = true;
    // These player names make wave rows start with -MIDI and -SER, the look of other kinds, and
    // the light blue takes away the usual colour. The kind kept with the row still tells them
    // apart.
    show().playerNames[0] = "MIDI Synth";
    show().playerNames[1] = "SER Rack";
    cue(show(), c4).jumpOver = true;  // its wave row turns light blue
    clist* w = load();
    struct Case {
        int row;
        QString text;
        QStringList deleted;
        QStringList clicked;
    };
    // Fills %1 and %2 of the call text. The argument called row is the event's number: 0 for the
    // first MIDI or show-control event, 1 for the first serial event.
    auto n = [](const char* call, int row, int16_t c) { return QString(call).arg(row).arg(c); };
    const Case cases[] = {
        {4, "-MIDI Synth: rain [, 0.0dB]", {"DSplayer.dslistselect(1)", "DSplayer.Clear_click"}, {"DSplayer.dslistselect(1)"}},
        {14, "-SER Rack: {STOP}", {"DSplayer.dslistselect(2)", "DSplayer.Clear_click"}, {"DSplayer.dslistselect(2)"}},
        {5, "-MID: Note On 60 Keys", {n("MIDIControl.DeleteMIDIEvent(%1,%2)", 0, c1)}, {}},
        {9, "-MSC: GO 5 [01]", {n("MSC.DeleteMSCEvent(%1,%2)", 0, c2)}, {}},
        {15, "-SEQ1: STOP", {"midiSeq.cueDelete(1)"}, {}},
        {12, "-SER: Comm 1", {n("serial.deleteQEvent(%1,%2)", 1, c3)}, {}},
        {7, "-MP: film", {"WavPlayer.Clear_click"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QTreeWidgetItem* item = w->row(c.row);
        ASSERT_EQ(item->text(colDescription), c.text);
        w->cuelistlv->setCurrentItem(item);
        calls().clear();
        w->cuelistlv_ItemClick(item);
        // Filtered, since a click may record other calls too; a row other than a wave must select
        // no player. The delete below is compared in full.
        EXPECT_EQ(calls().filter("dslistselect"), c.clicked);
        EXPECT_EQ(cuePositions().selectedCue, item->text(colArraypos).toShort());
        calls().clear();
        w->deleteevent();
        EXPECT_EQ(calls(), c.deleted);
    }
    // A double click opens the window of the row's kind.
    w->cuelistlv->setCurrentItem(w->row(4));
    w->cuelistlv_DblClick();
    EXPECT_TRUE(reg().windowShown(WindowId::DSplayer));
    EXPECT_FALSE(reg().windowShown(WindowId::MIDIControl));
}

TEST_F(ExpandedViewTest, AShowNeedingMoreRowsThanTheListHoldsGetsTheCompactViewWithABox) {
    expectSkipped(1);
    Show& s = show();
    const int16_t c = appendCue(s, "1.00");
    // One cue with a MIDI chain through every slot but 999 (the chain's end
    // mark): with the header and the cue's own row, one row more than a
    // 16-bit row index reaches.
    s.midiEvents.resize(32768);
    // Index 0 means no chain, so the events run from 1 to 32767 without 999: 32766 rows, and 32768
    // with the header and the cue.
    for (int i = 1; i <= 32767; ++i) {
        if (i == kEndOfChain) continue;
        MidiEvent& e = s.midiEvents[static_cast<std::size_t>(i)];
        e.action = "Pitch Bend";
        // Slot 998 links to 1000, jumping the end mark. The last slot gets the mark itself, as
        // 32768 would not fit an int16_t.
        const int next = i + 1 == kEndOfChain ? i + 2 : i + 1;
        e.next = i == 32767 ? kEndOfChain : static_cast<int16_t>(next);
    }
    cue(s, c).midiEvent = 1;
    clist* w = load();
    // The setting itself is switched off, not just the drawing, and the two rows left are the
    // header and the cue.
    EXPECT_FALSE(settings().expandedView);
    EXPECT_EQ(w->rowCount(), 2);
    EXPECT_EQ(w->windowTitle(), "Cuelist");
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text, "The expanded view cannot show more than 32,767 rows.");
    EXPECT_EQ(prompter().boxes()[0].title, "Cuelist");
    EXPECT_EQ(w->row(1)->text(colMarker), ">");
}

TEST_F(ExpandedViewTest, ANewCueRowIsAppendedWithItsTriggerRow) {
    richShow();
    clist* w = load();
    const int before = w->rowCount();
    // The cue is appended after load(), so the list does not show it until addnewlistitem runs;
    // its trigger has to be set before that call for the trigger row to appear.
    const int16_t c5 = appendCue(show(), "5.00");
    cue(show(), c5).trigType = 2;
    w->addnewlistitem(c5);
    // With 15 rows before, the cue takes row 16 and its trigger row 17.
    ASSERT_EQ(w->rowCount(), before + 2);
    EXPECT_EQ(w->row(before + 1)->text(colCueNo), "5.00");
    EXPECT_EQ(cue(show(), c5).listRow, before + 1);
    EXPECT_EQ(w->row(before + 2)->text(colDescription), "Trig: MIDI PC [1]");
    EXPECT_EQ(w->row(before + 2)->text(colArraypos), QString::number(c5));
    EXPECT_EQ(w->row(before + 2)->foreground(colDescription).color(), QColor(255, 0, 0));
    EXPECT_EQ(w->rowByKey("TRIG|" + QString::number(c5)), w->row(before + 2));
    EXPECT_TRUE(prompter().boxes().empty());
}

}  // namespace
