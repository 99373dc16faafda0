// The list editor's window with its dialog, as the operator uses them: New,
// Insert, double-click, Delete, the right-button audition, and the freeze
// over the sequence manager.
#include "core/show.h"
#include "core/win.h"
#include "fakes/midiout.h"
#include "sequences/library.h"
#include "sequences/seqedit.h"
#include "sequences/seqeditview.h"
#include "sequences/seqeventdialog.h"
#include "support/qstringprint.h"
#include "support/zeltest.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gmock/gmock.h>

namespace zel::sequences {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Fixture that runs the real editor, window and dialog together. ed() changes the state or opens
// the editor, view() and dlg() reach the widgets, and calls() holds what the fakes recorded, so a
// test clears it before the step it wants to check.
class SeqEditWindow : public test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<Imidiout>();
    }
    // The reference form of dynamic_cast throws if something other than the real SeqEdit is
    // registered, for example the spy, so a wrong set-up fails here and not in a later check.
    SeqEdit& ed() { return dynamic_cast<SeqEdit&>(win<ISeqEdit>()); }
    // Fetched anew on each call, because the tests close and reopen the editor; a reference kept
    // across exitEditor() could point at a window that is gone.
    SeqEditView& view() { return *reg().get<SeqEditView>(WindowId::SeqEdit); }
    // Asks windowLoaded() first, so a dialog that is not open comes back as null and a test can
    // assert on it.
    SeqEventDialog* dlg() { return reg().windowLoaded(WindowId::seqDiag) ? reg().get<SeqEventDialog>(WindowId::seqDiag) : nullptr; }
    // Closing a window or dialog can leave work in the event queue, and that work can queue more;
    // a few rounds let it finish before the checks look at the result.
    static void settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    // A library sequence: a program change showing 5, a polyphonic
    // aftertouch as recording leaves it, a note.
    int16_t librarySequence() {
        SequenceRead read;
        // The header records come first and keep their defaults; the events have to follow them.
        read.records.resize(kHeaderRecords);
        SeqEvent pc;
        // The stored program counts from 0 and the list shows it from 1, so 4 here is the 5 of the
        // tests. The status is the kind's base plus the channel less one: 192 + 3 - 1 = 194.
        pc.eventType = kProgramChange, pc.channel = 3, pc.data1 = 4, pc.byte1 = 4, pc.status = 194;
        pc.comment = "patch";
        SeqEvent at;
        // The event type is left unset, unlike in the other two events; only the status 161 (160 +
        // 2 - 1) tells the kind. The time is held twice, whole and in parts: 1250 is 1 s and 250
        // ms.
        at.timeFromZero = 1250, at.secs = 1, at.ms = 250, at.channel = 2, at.data1 = 60;
        at.status = 161;
        SeqEvent note;
        note.timeFromZero = 2000, note.secs = 2, note.eventType = kNoteOn, note.channel = 1, note.data1 = 60;
        note.data2 = 100, note.status = 144;
        read.records.insert(read.records.end(), {pc, at, note});
        return addRead(show(), "Cue 12 patch", "/shows/patch.zms", std::move(read));
    }
    // Opens the editor on it, its second row named as recording names it.
    void editLibrarySequence() {
        // The rows exist only once editMIDI() has loaded the sequence, so the naming below has to
        // come after it.
        ed().editMIDI(librarySequence());
        // The state's rows count from 0, so index 1 is the aftertouch at 1250 ms, between the
        // program change and the note at 2000 ms.
        ed().state().rows[1][colEvent] = "Polyphonic Aftertouch";
        ed().sortEvents();
    }
    // Rows count from 1 here, as in the dialog's editRow(), hence the row - 1. The click goes to
    // the viewport because visualItemRect() answers in the viewport's coordinates.
    void click(int row, Qt::MouseButton button = Qt::LeftButton) {
        QTreeWidget* list = view().seqList;
        const QRect r = list->visualItemRect(list->topLevelItem(row - 1));
        QTest::mouseClick(list->viewport(), button, {}, r.center());
    }
};

TEST_F(SeqEditWindow, TheListShowsSixColumnsAndCarriesSixHidden) {
    editLibrarySequence();
    QTreeWidget* list = view().seqList;
    ASSERT_EQ(list->columnCount(), kSeqColumns);
    EXPECT_EQ(list->headerItem()->text(colTime), "Time (h:m:s:ms)");
    EXPECT_EQ(list->headerItem()->text(colTimeFromZero), "timefromzero");
    // Checks both directions at once: the columns before colTimeFromZero must be visible and those
    // from it on hidden. A column added in front of it counts as a visible one.
    for (int c = 0; c < kSeqColumns; ++c) EXPECT_EQ(list->header()->isSectionHidden(c), c >= colTimeFromZero) << c;
    // At least its 1680 twips, and wide enough for its longest name whole.
    EXPECT_GE(list->columnWidth(colEvent), 112);
    EXPECT_GT(list->columnWidth(colEvent), QFontMetrics(list->font()).horizontalAdvance("Polyphonic Aftertouch"));
    EXPECT_GT(list->columnWidth(colEvent), QFontMetrics(list->font()).horizontalAdvance("MIDI Time Code Qtr Frame"));
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(colData1), "5");
    // The colour of the event cell follows the kind of event, so the program change and the note
    // must differ.
    EXPECT_EQ(list->topLevelItem(0)->foreground(colEvent).color(), QColor(192, 192, 0));
    EXPECT_EQ(list->topLevelItem(2)->foreground(colEvent).color(), QColor(0, 128, 0));
    EXPECT_EQ(view().seqName->text(), "Cue 12 patch");
    EXPECT_EQ(view().windowTitle(), "MIDI Sequence List Editor");
}

TEST_F(SeqEditWindow, NewAsksEvenOnAnEmptyListAndYesStartsARecording) {
    ed().recMIDI();
    // The answer has to be queued before the trigger, since the handler asks its question while
    // trigger() is still running.
    prompter().msgAnswers = {MsgAnswer::No};
    view().toolButton(1)->trigger();
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().lastBox()->text, "Really clear entire sequence?");
    EXPECT_EQ(prompter().lastBox()->title, "Clear Sequence");
    EXPECT_EQ(prompter().lastBox()->buttons, MsgButtons::YesNo);
    EXPECT_EQ(prompter().lastBox()->icon, MsgIcon::Question);
    ed().exitEditor();
    settle();

    editLibrarySequence();
    prompter().msgAnswers = {MsgAnswer::No};
    // After No the rows, the mode and the name must all be as before; New may clear nothing until
    // it has its answer.
    view().toolButton(1)->trigger();
    EXPECT_EQ(view().seqList->topLevelItemCount(), 3);
    EXPECT_EQ(ed().editorMode(), kEditorEdit);
    EXPECT_EQ(view().seqName->text(), "Cue 12 patch");

    prompter().msgAnswers = {MsgAnswer::Yes};
    // Set by hand so that the last check proves that New resets the flag; otherwise it might never
    // have been true.
    ed().state().seqChanged = true;
    view().toolButton(1)->trigger();
    EXPECT_EQ(view().seqList->topLevelItemCount(), 0);
    EXPECT_EQ(view().seqName->text(), "<untitled>");
    EXPECT_EQ(ed().editorMode(), kEditorRecord);
    EXPECT_TRUE(ed().state().seqTitle.isEmpty());
    EXPECT_TRUE(ed().state().loadedTitle.isEmpty());
    EXPECT_FALSE(ed().state().seqChanged);
}

// While a take is armed or recording, Record and Play are disabled, so a
// second Record cannot offer to clear the take; Stop enables them again.
TEST_F(SeqEditWindow, RecordAndPlayAreDisabledWhileATakeIsArmedOrRecording) {
    // Armed means the take waits for the first input with the clock stopped; otherwise Record
    // starts the clock at once. Both must lock the buttons alike.
    for (bool onInput : {true, false}) {
        SCOPED_TRACE(onInput ? "armed" : "recording");
        editLibrarySequence();
        ed().setStartOnInput(onInput);
        SeqEditView& v = view();
        prompter().msgAnswers = {MsgAnswer::Yes};
        // The prompter keeps the boxes of the earlier pass, so the checks compare with this count
        // and not with a fixed number.
        const std::size_t boxes = prompter().boxes().size();
        QTest::mouseClick(v.recInp, Qt::LeftButton);
        ASSERT_EQ(prompter().boxes().size(), boxes + 1);  // the rows are cleared
        ASSERT_TRUE(ed().seqRecording());
        EXPECT_EQ(ed().clockRunning(), !onInput);
        EXPECT_FALSE(v.recInp->isEnabled());
        EXPECT_FALSE(v.testSeq->isEnabled());
        // A Yes lies ready so that a wrongly offered second question would be answered and show up
        // in the box count and the recording state.
        prompter().msgAnswers = {MsgAnswer::Yes};
        QTest::mouseClick(v.recInp, Qt::LeftButton);
        QTest::mouseClick(v.testSeq, Qt::LeftButton);
        EXPECT_EQ(prompter().boxes().size(), boxes + 1) << "no second question";
        EXPECT_TRUE(ed().seqRecording());
        QTest::mouseClick(v.stopTest, Qt::LeftButton);
        EXPECT_FALSE(ed().seqRecording());
        EXPECT_TRUE(v.recInp->isEnabled());
        EXPECT_TRUE(v.testSeq->isEnabled());
        // That Yes was not used up; it is dropped so that it cannot answer a later question.
        prompter().msgAnswers.clear();
        ed().exitEditor();
        settle();
    }
}

TEST_F(SeqEditWindow, InsertProposesTheSelectedRowsTimeAndKindOrTheDefaults) {
    // A new recording has no rows, so Insert has nothing to copy from and must fall back to its
    // defaults.
    ed().recMIDI();
    view().toolButton(4)->trigger();
    ASSERT_NE(dlg(), nullptr);
    EXPECT_FALSE(view().isEnabled());
    EXPECT_EQ(dlg()->chnCombo->currentText(), "1");
    EXPECT_EQ(dlg()->eventCombo->currentText(), "Note On");
    // The four time boxes are joined into one string: two digits each for hours, minutes and
    // seconds and three for milliseconds give nine zeros.
    EXPECT_EQ(dlg()->timeHr->text() + dlg()->timeMin->text() + dlg()->timeSec->text() + dlg()->timeMs->text(),
              "000000000");
    EXPECT_EQ(dlg()->val1Combo->currentText(), "0");
    EXPECT_EQ(dlg()->val2Combo->currentText(), "0");
    dlg()->Cancel_Click();
    settle();

    editLibrarySequence();
    click(2);  // the recorded aftertouch row
    view().toolButton(4)->trigger();
    // Time and channel come from the selected row, its Data 1 of 60 does not: Val 1 starts at 0.
    // The aftertouch kind is offered as Note Off.
    EXPECT_EQ(dlg()->eventCombo->currentText(), "Note Off");
    EXPECT_EQ(dlg()->chnCombo->currentText(), "2");
    EXPECT_EQ(dlg()->timeSec->text() + dlg()->timeMs->text(), "01250");
    EXPECT_EQ(dlg()->val1Combo->currentText(), "0");
    // The value 62 tells the new row from the selected one, which has the same time but holds 60.
    dlg()->val1Combo->setEditText("62");
    dlg()->OK_Click();
    settle();
    EXPECT_TRUE(view().isEnabled());
    ASSERT_EQ(view().seqList->topLevelItemCount(), 4);
    EXPECT_EQ(view().seqList->currentItem()->text(colData1), "62");
    EXPECT_EQ(view().seqList->currentItem()->text(colTime), "00:00:01:250");
    EXPECT_EQ(view().seqList->indexOfTopLevelItem(view().seqList->currentItem()), 2);  // after the row of equal time
}

TEST_F(SeqEditWindow, DoubleClickEditsTheRowAndAProgramKeepsItsNumber) {
    editLibrarySequence();
    QTreeWidget* list = view().seqList;
    click(1);  // a double-click's first press
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    ASSERT_NE(dlg(), nullptr);
    EXPECT_FALSE(dlg()->addMode());
    EXPECT_EQ(dlg()->editRow(), 1);
    EXPECT_EQ(dlg()->eventCombo->currentText(), "Program Change");
    EXPECT_EQ(dlg()->val1Combo->currentText(), "5");
    EXPECT_EQ(dlg()->comment->text(), "patch");
    // Three seconds puts the row behind those at 1250 and 2000 ms, so it must move from first to
    // last and take the selection with it.
    dlg()->timeSec->setText("03");
    dlg()->OK_Click();
    settle();
    // The dialog shows 5 and must store 4 again; a conversion missed in one direction would shift
    // the program by one with each edit.
    EXPECT_EQ(ed().seqEditEvent().data1, 4);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(2)->text(colData1), "5");  // moved to its time, still program 5
    EXPECT_EQ(list->topLevelItem(2)->text(colComment), "patch");
    EXPECT_EQ(list->currentItem(), list->topLevelItem(2));
    EXPECT_TRUE(ed().state().seqChanged);
}

TEST_F(SeqEditWindow, DeleteRemovesTheSelectedRowWithoutAQuestion) {
    editLibrarySequence();
    view().toolButton(5)->trigger();  // nothing selected
    EXPECT_EQ(view().seqList->topLevelItemCount(), 3);
    click(1);
    view().toolButton(5)->trigger();
    EXPECT_EQ(view().seqList->topLevelItemCount(), 2);
    // With the program change gone the aftertouch, status 161, is now the first row.
    EXPECT_EQ(view().seqList->topLevelItem(0)->text(colMsg), "161");
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(SeqEditWindow, RightButtonAuditionsTheSelectedRowOnTheChosenPort) {
    editLibrarySequence();
    QTest::mouseClick(view().seqList->viewport(), Qt::RightButton, {}, QPoint(5, 300));  // below the rows
    EXPECT_THAT(calls(), IsEmpty());
    view().testPort->setCurrentText("B");
    // Row 1 is selected with the left button first, row 2 is not: the right button alone must
    // select the row it hits and send that one.
    click(1);
    click(1, Qt::RightButton);
    click(2, Qt::RightButton);
    // The stored bytes go out, so the program is 4 and not the 5 in the list.
    EXPECT_THAT(calls(), ElementsAre("midiout.MIDISendNow(194,4,0,B)", "midiout.MIDISendNow(161,60,0,B)"));
    calls().clear();
    view().toolButton(8)->trigger();
    EXPECT_THAT(calls(), ElementsAre("midiout.ALLNOTESOFF"));
}

TEST_F(SeqEditWindow, OverTheManagerOnlyTheManagerComesBack) {
    fakes.window(WindowId::seqManager);
    fakes.window(WindowId::serial);
    reg().showWindow(WindowId::seqManager);
    reg().showWindow(WindowId::serial);
    // The manager froze the others first.
    reg().setWindowEnabled(WindowId::serial, false);
    reg().modalOpen = true;
    calls().clear();

    editLibrarySequence();
    EXPECT_THAT(calls(), Contains("seqManager.disable"));
    EXPECT_TRUE(view().isEnabled());
    calls().clear();
    view().close();  // the close box
    settle();
    // The exact match matters: serial was frozen by the manager, so the editor must not enable it,
    // and modalOpen stays set for the manager.
    EXPECT_THAT(calls(), ElementsAre("seqManager.enable"));
    EXPECT_TRUE(reg().modalOpen);
    EXPECT_EQ(ed().editorMode(), kEditorNone);
    EXPECT_FALSE(reg().windowLoaded(WindowId::SeqEdit));

    // Without the manager the editor releases everything it froze.
    reg().hideWindow(WindowId::seqManager);
    // Serial is enabled again first, so that this time the editor itself freezes it and has to
    // release it on Exit.
    reg().setWindowEnabled(WindowId::serial, true);
    reg().modalOpen = false;
    ed().recMIDI();
    EXPECT_TRUE(reg().modalOpen);
    calls().clear();
    view().toolButton(10)->trigger();  // Exit
    settle();
    EXPECT_THAT(calls(), Contains("serial.enable"));
    EXPECT_THAT(calls(), Not(Contains("seqManager.enable")));
    EXPECT_FALSE(reg().modalOpen);
    EXPECT_FALSE(reg().windowLoaded(WindowId::SeqEdit));
}

}  // namespace
}  // namespace zel::sequences
