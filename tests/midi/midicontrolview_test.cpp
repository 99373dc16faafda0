// The MIDI Command window, offscreen, over the real engine and a fake cue
// list: its lines, value boxes, Add, pick, edit mode, Delete and Test.
#include "api/iclist.h"
#include "fakes/clist.h"
#include "midi/midicommand.h"
#include "midiwindowtest.h"

#include <gmock/gmock.h>

namespace zel::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Adds no members of its own: the base fixture supplies the window, the engine and the cues cue1
// and cue2. The tests fill the boxes with compose, call the click handlers directly, and then
// compare three things: the lines listed, the events in the cue's chain and the calls recorded by
// the fakes. Since the handlers are called as functions, a disabled button does not stop them, so
// a refusal seen here comes from the handler itself.
class MidiCommandWindowTest : public MidiWindowTest {};

TEST_F(MidiCommandWindowTest, EventLinesFollowTheFlagsAndNamesOfEachEventsPort) {
    Show& s = show();
    s.midiChannelFlags[9].notesA = false;  // channel 10 of port A lists numbers
    s.midiChannelFlags[0].pc0B = true;     // channel 1 of port B counts programs from 0
    // Names count channels from 1 while events count them from 0, so entry 3 names the channel of
    // the Control Change event below, whose channel is 2.
    s.channelNamesB[3] = QStringLiteral("Desk");
    struct Case {
        MidiEvent e;
        const char* line;
    };
    // Port 255 is A and port 0 is B. Stored program 9 reads 10 on port A, where programs count
    // from 1, and 9 on port B, where channel 1 counts from 0. Note names depend on channel and
    // port together: note 60 of channel 10 is a number on A but C3 on B. A Note Off line leaves
    // out its Val 2, Key Pressure keeps the plain number, and a comment replaces the whole line.
    const Case cases[] = {
        {event("Note On", 0, 60, 100), "Channel 1 Note On C3 100 [Port A]"},
        {event("Note On", 9, 60, 100), "Channel 10 Note On 60 100 [Port A]"},
        {event("Note On", 9, 60, 100, 0), "Channel 10 Note On C3 100 [Port B]"},
        {event("Note Off", 0, 61, 55, 0), "Channel 1 Note Off C#3 [Port B]"},
        {event("Program Change", 0, 9), "Channel 1 Program Change 10 [Port A]"},
        {event("Program Change", 0, 9, 0, 0), "Channel 1 Program Change 9 [Port B]"},
        {event("Control Change", 2, 7, 64, 0), "Desk Control Change 7 64 [Port B]"},
        {event("Pitch Bend", 1, 0, 64), "Channel 2 Pitch Bend 0 64 [Port A]"},
        {event("Key Pressure", 1, 60, 30), "Channel 2 Key Pressure 60 30 [Port A]"},
        {event("Channel Pressure", 1, 40, 0), "Channel 2 Channel Pressure 40 0 [Port A]"},
        {event("Note On", 0, 60, 100, 255, "Intro hit"), "Intro hit"},
    };
    QStringList expected;
    // The events go into one cue, so the list must also keep the order of the chain.
    for (const Case& c : cases) {
        store(cue1, c.e);
        expected << QString::fromLatin1(c.line);
    }
    select(cue1);
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(view->cuenum->text(), "1");
    select(cue2);
    EXPECT_TRUE(lines().isEmpty()) << "a cue without events lists nothing";
    EXPECT_EQ(view->cuenum->text(), "2");
}

// Right after Add the line shows the texts as typed (a Note Off with its
// Val 2); the next refresh writes the stored form.
TEST_F(MidiCommandWindowTest, TheLineWrittenByAddGivesWayToTheStoredFormOnRefresh) {
    // The box is in note names for this channel, so the typed 60 becomes C3 before Add reads it.
    compose("A", 0, "Note Off", "60", "55");
    view->Add_Click();
    EXPECT_EQ(lines(), QStringList{"Channel 1 Note Off C3 55 [Port A]"});
    ASSERT_EQ(chain(cue1).size(), 1u);
    MidiEvent stored = event("Note Off", 0, 60, 55);
    // Events are compared with their chain link included, and the single event of a cue must end
    // the chain.
    stored.next = kEndOfChain;
    EXPECT_EQ(at(chain(cue1)[0]), stored);
    ASSERT_NE(view->EventList->currentItem(), nullptr);
    EXPECT_TRUE(view->EventList->currentItem()->isSelected()) << "the new line is chosen";
    // Selecting the same cue again rebuilds the list from the show, which drops the 55 although it
    // stays stored.
    select(cue1);
    EXPECT_EQ(lines(), QStringList{"Channel 1 Note Off C3 [Port A]"});

    // Channel index 3 is shown as Channel 4, and the typed program 12 is stored as 11.
    compose("B", 3, "Program Change", "12", "");
    view->Add_Click();
    EXPECT_EQ(lines().last(), "Channel 4 Program Change 12 [Port B]");
    EXPECT_EQ(at(chain(cue1)[1]).val1, 11) << "the program shown counts from 1";
}

TEST_F(MidiCommandWindowTest, ValueBoxesTakeThreeDigitsAndBackspace) {
    struct Case {
        QString start;
        bool selectAll;
        QString keys;
        QString text;
    };
    // The limit applies to the resulting text: a fourth digit is refused in a full box, but with
    // 123 selected the 9 replaces it and is accepted. A refused key leaves the text as it was, so
    // 1a2 gives 12.
    const Case cases[] = {
        {"", false, "1234", "123"},  {"", false, "1a2", "12"},   {"123", false, "4", "123"},
        {"123", true, "9", "9"},     {"12", false, "x", "12"},
    };
    for (QComboBox* box : {view->Val1Combo, view->Val2Combo}) {
        // Control Change keeps Val 1 on plain numbers; a note action would put note names in it.
        view->ActionCombo->setCurrentText("Control Change");
        for (const Case& c : cases) {
            SCOPED_TRACE((box->objectName() + ": " + c.start + " + " + c.keys).toStdString());
            box->setEditText(c.start);
            if (c.selectAll) box->lineEdit()->selectAll();
            QTest::keyClicks(box, c.keys);
            EXPECT_EQ(box->currentText(), c.text);
        }
        box->setEditText("123");
        // The box is full here, so this shows that the three-digit limit does not block the
        // deleting key.
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->currentText(), "12") << "Backspace always works";
    }
}

TEST_F(MidiCommandWindowTest, LeavingAValueBoxHoldsItToTheRangeOfItsAction) {
    show().midiChannelFlags[0].pc0B = true;
    show().midiChannelFlags[9].notesA = false;
    struct Case {
        const char* port;
        int channel;
        const char* action;
        bool val2;
        QString typed;
        QString after;
    };
    // Programs run from 1 to 763 where they count from 1, and from 0 to 762 where they count from
    // 0, which is the same stored range. Other values stop at 127. In note names the limit applies
    // before the conversion: 200 becomes 127, shown as G8, since C3 is 60 and G8 lies 67 semitones
    // above it. An empty box stays empty and does not turn into 0.
    const Case cases[] = {
        {"A", 0, "Program Change", false, "0", "1"},    {"A", 0, "Program Change", false, "800", "763"},
        {"A", 0, "Program Change", false, "500", "500"}, {"B", 0, "Program Change", false, "800", "762"},
        {"B", 0, "Program Change", false, "0", "0"},     {"A", 0, "Control Change", false, "200", "127"},
        {"A", 9, "Note On", false, "300", "127"},        {"A", 0, "Note On", false, "200", "G8"},
        {"A", 0, "Note On", false, "60", "C3"},          {"A", 0, "Note On", true, "999", "127"},
        {"A", 0, "Pitch Bend", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.port + " " + c.typed.toStdString());
        // Both boxes start with a valid 1, so the result comes from the text typed afterwards and
        // not from the row before.
        compose(c.port, c.channel, c.action, "1", "1");
        QComboBox* box = c.val2 ? view->Val2Combo : view->Val1Combo;
        retype(box, c.typed);
        leave(box);
        EXPECT_EQ(box->currentText(), c.after);
    }
    // A chosen note stays as it is.
    compose("A", 0, "Note On", "64", "1");
    // The text is E3 by now, which is no number; holding the box to its range must recognise the
    // note name and not treat it as out of range.
    leave(view->Val1Combo);
    EXPECT_EQ(view->Val1Combo->currentText(), "E3");
}

TEST_F(MidiCommandWindowTest, AddRefusesFullCuesTheHeaderCueAndAMissingVal2) {
    // Sixteen lines, and a cue that Replicate gave a seventeenth, take no more.
    for (int extra : {16, 17}) {
        // A new cue for each count, with notes 0 up to 15 or 16, so that the list is at or past
        // its limit before Add is tried.
        const int16_t c = appendCue(show(), QString::number(extra));
        for (int i = 0; i < extra; ++i) store(c, event("Note On", 0, i, 1));
        select(c);
        compose("A", 0, "Note On", "60", "1");
        view->Add_Click();
        EXPECT_EQ(chain(c).size(), static_cast<std::size_t>(extra));
    }
    // A full cue is refused silently, unlike the header cue below, which brings up a box.
    EXPECT_TRUE(prompter().boxes().empty());

    // Cue 0 is the header cue. It can be selected and its fields composed, but it must not receive
    // a chain.
    select(0);
    compose("A", 0, "Note On", "60", "1");
    view->Add_Click();
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().lastBox()->text, "Cannot add data to default header cue!");
    EXPECT_EQ(prompter().lastBox()->title, "MIDI Command");
    // A midiEvent of 0 means that the cue has no events.
    EXPECT_EQ(show().cueList[0].midiEvent, 0);
    view->Test_Click();
    EXPECT_EQ(sends(), QStringList{"MIDISendNow(144,60,1,A)"}) << "Test works on the header cue";

    select(cue1);
    compose("A", 0, "Note On", "60", "");
    view->Add_Click();
    ASSERT_EQ(chain(cue1).size(), 1u);
    // A Note On without Val 2 takes 100, and the box is filled in as well, so that the window
    // shows what was stored.
    EXPECT_EQ(at(chain(cue1)[0]).val2, 100);
    EXPECT_EQ(view->Val2Combo->currentText(), "100");

    calls().clear();
    // The default of 100 belongs to notes. A Control Change without Val 2 is incomplete, so
    // neither Add nor Test acts on it; the chain keeps just the Note On from before.
    compose("A", 0, "Control Change", "7", "");
    view->Add_Click();
    view->Test_Click();
    EXPECT_EQ(chain(cue1).size(), 1u);
    EXPECT_TRUE(sends().isEmpty());
    // Index -1 leaves the channel box without a choice, while the other fields are valid, so the
    // channel alone causes the refusal.
    compose("A", -1, "Note On", "60", "1");
    view->Add_Click();
    EXPECT_EQ(chain(cue1).size(), 1u) << "no channel chosen";
}

// The cue list's Mem cell of the cue is drawn again after each change, and
// then shows the mixer program change the engine reads from the chain.
TEST_F(MidiCommandWindowTest, AddAppliesAndDeletesRedrawTheExpandedRowsAndTheMemColumn) {
    settings().expandedView = true;
    settings().colMem = 1;
    // The recording cue list must be in place before the edits, as the redraws are read from its
    // calls.
    fakes.use<Iclist>();
    select(cue1);
    const QString redrawn = QStringLiteral("clist.showMem(%1)").arg(cue1);
    // A function and not a stored value, because the chain changes between the checks and the
    // engine must read it afresh.
    const auto mem = [&] { return engine().getMixerPC(cue1); };
    // Channel index 15 on port A is where the engine looks for the mixer's program here. The typed
    // 10 is stored as 9 and comes back from getMixerPC as 10.
    compose("A", 15, "Program Change", "10", "");
    view->Add_Click();
    EXPECT_EQ(calls().filter("clist.showMem"), QStringList{redrawn});
    EXPECT_EQ(mem(), "10");
    doubleClick(0);
    retype(view->Val1Combo, "12");
    view->Apply_Click();
    // The calls are not cleared between steps, so the counts add up: one redraw each for Add,
    // Apply and Delete.
    EXPECT_EQ(calls().filter("clist.showMem"), QStringList(2, redrawn));
    EXPECT_EQ(mem(), "12");
    // The event is picked again, since Delete needs the fields to match the picked event.
    click(0);
    view->Del_Click();
    EXPECT_EQ(calls().filter("clist.showMem"), QStringList(3, redrawn));
    EXPECT_EQ(mem(), "");

    // With the column off, nothing is drawn.
    settings().colMem = 0;
    compose("A", 15, "Program Change", "10", "");
    view->Add_Click();
    EXPECT_EQ(calls().filter("clist.showMem").size(), 3);
    // The expanded rows follow their own setting: the last Add still reports its row although the
    // Mem column is off.
    EXPECT_EQ(expandedHooks(), (QStringList{"clist.addexpanded", QStringLiteral("clist.editMIDIExp(%1)").arg(cue1),
                                           "clist.delexpanded", "clist.addexpanded"}));
}

TEST_F(MidiCommandWindowTest, PickingLoadsTheEventByItsActionAndChannelFlags) {
    show().midiChannelFlags[9].notesA = false;
    show().midiChannelFlags[0].pc0B = true;
    struct Case {
        MidiEvent e;
        const char* port;
        QString val1, val2;
        bool noteMode, pcFromZero;
    };
    // The 77 is put into Val 2 before the pick. It survives for Note Off and Program Change, whose
    // Val 2 is not loaded, and is overwritten for the other actions. The program counting mode
    // follows channel and port whatever the action is, so the Note Off on port B sets it too.
    const Case cases[] = {
        {event("Note On", 0, 60, 90), "A", "C3", "90", true, false},
        {event("Note On", 9, 60, 90), "A", "60", "90", false, false},
        {event("Note Off", 0, 61, 5, 0), "B", "C#3", "77", true, true},
        {event("Program Change", 0, 9), "A", "10", "77", false, false},
        {event("Program Change", 0, 9, 0, 0), "B", "9", "77", false, true},
        {event("Control Change", 2, 7, 64, 0), "B", "7", "64", false, false},
        {event("Key Pressure", 2, 7, 64, 0, "Swell"), "B", "7", "64", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.e.action + " " + c.port).toStdString());
        // A fresh cue per case keeps the event on row 0.
        const int16_t cue = appendCue(show(), "p");
        store(cue, c.e);
        select(cue);
        view->Val2Combo->setEditText("77");
        click(0);
        EXPECT_EQ(view->portCombo->currentText(), c.port);
        EXPECT_EQ(view->DeviceCombo->currentIndex(), c.e.channel);
        EXPECT_EQ(view->ActionCombo->currentText(), c.e.action);
        EXPECT_EQ(view->Val1Combo->currentText(), c.val1);
        EXPECT_EQ(view->Val2Combo->currentText(), c.val2);
        EXPECT_EQ(view->noteMode, c.noteMode);
        EXPECT_EQ(view->pcFromZero, c.pcFromZero);
        EXPECT_EQ(view->comment->text(), c.e.comment);
        EXPECT_FALSE(view->Apply->isEnabled()) << "picking is no edit";
    }
    // On port B channel 1 lists numbers: the picked note keeps its value.
    show().midiChannelFlags[0].notesB = false;
    const int16_t cue = appendCue(show(), "q");
    store(cue, event("Note On", 0, 60, 90));
    select(cue);
    click(0);
    // The port change switches the box from names to numbers and has to carry the note across: C3
    // must become 60, not be cleared or left as text.
    view->portCombo->setCurrentText("B");
    EXPECT_FALSE(view->noteMode);
    EXPECT_EQ(view->Val1Combo->currentText(), "60");
}

// The event changed is the one double-clicked, although another cue was
// selected before Apply; that cue's rows are redrawn.
TEST_F(MidiCommandWindowTest, ApplyChangesTheDoubleClickedCuesEventAfterAnotherCueWasSelected) {
    settings().expandedView = true;
    // Both cues hold equal events, so an Apply that wrote to the selected cue would show up in the
    // other slot's Val 2.
    const int16_t edited = store(cue1, event("Note On", 0, 60, 90));
    const int16_t other = store(cue2, event("Note On", 0, 60, 90));
    select(cue1);
    doubleClick(0);
    EXPECT_TRUE(view->Apply->isEnabled());
    EXPECT_FALSE(view->Add->isEnabled());
    EXPECT_FALSE(view->Del->isEnabled());
    EXPECT_FALSE(view->EventList->isEnabled());
    // The list is disabled during an edit, so the Disabled colours are the ones that count here.
    const QPalette editing = view->EventList->palette();
    EXPECT_NE(editing.color(QPalette::Disabled, QPalette::Highlight), editing.color(QPalette::Disabled, QPalette::Base))
        << "the edited line stays marked";
    // From here on the selected cue and the edited cue differ; Apply must go by the one remembered
    // at the double-click.
    select(cue2);
    EXPECT_TRUE(view->Apply->isEnabled()) << "a change of cue leaves edit mode on";
    view->Val2Combo->setEditText("50");
    view->Apply_Click();
    EXPECT_EQ(at(edited).val2, 50);
    // Apply replaces the event's values but must keep its link, or the rest of the chain would be
    // lost or mixed up.
    EXPECT_EQ(at(edited).next, kEndOfChain);
    EXPECT_EQ(at(other).val2, 90);
    EXPECT_THAT(expandedHooks(), ElementsAre(QStringLiteral("clist.editMIDIExp(%1)").arg(cue1)));
    EXPECT_FALSE(view->Apply->isEnabled());
    EXPECT_TRUE(view->Add->isEnabled());
    EXPECT_TRUE(view->EventList->isEnabled());
    const QPalette browsing = view->EventList->palette();
    EXPECT_EQ(browsing.color(QPalette::Inactive, QPalette::Highlight), browsing.color(QPalette::Inactive, QPalette::Base))
        << "without the focus the chosen line is hidden";
    EXPECT_NE(browsing.color(QPalette::Active, QPalette::Highlight), browsing.color(QPalette::Active, QPalette::Base));
}

TEST_F(MidiCommandWindowTest, DeleteOnlyWhileTheFieldsDescribeThePickedEvent) {
    struct Case {
        const char* name;
        MidiEvent e;
        std::function<void(MIDIControl*)> change;
        bool deleted;
    };
    const auto none = [](MIDIControl*) {};
    // Action, channel and Val 1 must match the picked event; Val 2 must match too, except for Note
    // Off and Program Change. Port and comment may differ. Values are compared in stored form:
    // program 9 is shown as 10, so typing 9 means stored 8 and blocks the delete.
    const Case cases[] = {
        {"unchanged", event("Note On", 0, 60, 90), none, true},
        {"action", event("Note On", 0, 60, 90), [](MIDIControl* v) { v->ActionCombo->setCurrentText("Note Off"); },
         false},
        {"channel", event("Note On", 0, 60, 90), [](MIDIControl* v) { v->DeviceCombo->setCurrentIndex(1); }, false},
        {"val1", event("Note On", 0, 60, 90), [](MIDIControl* v) { v->Val1Combo->setCurrentIndex(61); }, false},
        {"val2", event("Note On", 0, 60, 90), [](MIDIControl* v) { v->Val2Combo->setEditText("91"); }, false},
        {"port", event("Note On", 0, 60, 90), [](MIDIControl* v) { v->portCombo->setCurrentText("B"); }, true},
        {"comment", event("Note On", 0, 60, 90), [](MIDIControl* v) { v->comment->setText("x"); }, true},
        {"Note Off val2", event("Note Off", 0, 60, 90), [](MIDIControl* v) { v->Val2Combo->setEditText("1"); },
         true},
        {"Program Change val2", event("Program Change", 0, 9),
         [](MIDIControl* v) { v->Val2Combo->setEditText("1"); }, true},
        {"Program Change val1", event("Program Change", 0, 9),
         [](MIDIControl* v) { v->Val1Combo->setEditText("9"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t cue = appendCue(show(), "d");
        // The event sits between two others, so the delete has to relink the chain around row 1
        // and leave both neighbours in place.
        store(cue, event("Note On", 1, 1, 1));
        const int16_t slot = store(cue, c.e);
        store(cue, event("Note On", 1, 2, 2));
        select(cue);
        click(1);
        c.change(view);
        view->Del_Click();
        const std::vector<int16_t> left = chain(cue);
        EXPECT_EQ(std::find(left.begin(), left.end(), slot) == left.end(), c.deleted);
        EXPECT_EQ(left.size(), c.deleted ? 2u : 3u);
        if (c.deleted) {
            EXPECT_EQ(lines().size(), 2);
            // The freed slot goes to the back of the free list, where a later event can take it up
            // again.
            EXPECT_EQ(show().freeMidiEvents.back(), slot);
        }
    }
}

TEST_F(MidiCommandWindowTest, TestSendsTheComposedEventWithoutStoringIt) {
    settings().sendCC = true;
    show().midiChannelFlags[15].notesB = false;
    struct Case {
        const char* port;
        int channel;
        const char* action;
        QString val1, val2;
        QStringList sent;
    };
    // The status byte is the message's base plus the channel index: Note Off on channel 16 is 128
    // + 15 = 143, sent with 0 in place of the typed 90. Program 200 is stored as 199, which is
    // bank 1 and program 199 - 128 = 71; with sendCC on, the bank goes out first as controller 0
    // (191,0,1), then the program (207,71,0). Program 1 lies in bank 0 and sends no bank message.
    const Case cases[] = {
        {"A", 0, "Note On", "60", "", {"MIDISendNow(144,60,100,A)"}},
        {"B", 15, "Note Off", "60", "90", {"MIDISendNow(143,60,0,B)"}},
        {"B", 15, "Program Change", "200", "5", {"MIDISendNow(191,0,1,B)", "MIDISendNow(207,71,0,B)"}},
        {"A", 2, "Program Change", "1", "", {"MIDISendNow(194,0,0,A)"}},
        {"A", 2, "Channel Pressure", "40", "3", {"MIDISendNow(210,40,3,A)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        calls().clear();
        compose(c.port, c.channel, c.action, c.val1, c.val2);
        view->Test_Click();
        EXPECT_EQ(sends(), c.sent);
    }
    EXPECT_EQ(show().cueList[cue1].midiEvent, 0);
    // The array has one entry even when no event is stored: slot 0 cannot hold one, as a chain
    // head of 0 means no events.
    EXPECT_EQ(show().midiEvents.size(), 1u);

    store(cue1, event("Note On", 0, 60, 90));
    store(cue1, event("Control Change", 1, 7, 64, 0));
    calls().clear();
    // Unlike Test, this sends the cue's stored chain, in order and each event to its own port,
    // whatever the boxes contain.
    view->testAll_Click();
    EXPECT_EQ(sends(), (QStringList{"MIDISendNow(144,60,90,A)", "MIDISendNow(177,7,64,B)"}));
    view->reset_Click();
    EXPECT_THAT(calls(), Contains("midiout.ALLNOTESOFF"));
}

// Mended: edit mode outlived the edited event, and Apply wrote into a slot
// that the next event of another cue could take.
TEST_F(MidiCommandWindowTest, EditModeEndsWhenTheEditedEventIsFreedOrTheShowReplaced) {
    // The free member takes the edited event away in one of three ways while the edit is open.
    struct Case {
        const char* name;
        std::function<void()> free;
    };
    const Case cases[] = {
        {"deleted from the expanded view",
         [this] {
             int16_t cue = cue1;
             engine().DeleteMIDIEvent(0, cue);
         }},
        {"its cue deleted",
         [this] {
             // DeleteAll is given no cue, so the selection must be on cue1 first. The head is then
             // cleared by hand, so that the cue no longer points at freed slots.
             cuePositions().selectedCue = cue1;
             engine().DeleteAll();
             show().cueList[cue1].midiEvent = 0;
         }},
        {"show replaced", [] { startup::resetShowArrays(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round drops the previous chain and works on two new cues, so an earlier round's
        // events cannot be picked.
        show().cueList[cue1].midiEvent = 0;
        cue1 = appendCue(show(), "e");
        cue2 = appendCue(show(), "f");
        const int16_t slot = store(cue1, event("Note On", 0, 60, 90));
        select(cue1);
        doubleClick(0);
        ASSERT_TRUE(view->Apply->isEnabled());
        c.free();
        EXPECT_FALSE(view->Apply->isEnabled());
        EXPECT_FALSE(engine().editing());
        EXPECT_TRUE(view->Add->isEnabled());
        // The freed slot goes to another cue's new event; Apply reaches nothing.
        if (show().cueList.size() <= static_cast<std::size_t>(cue2)) cue2 = appendCue(show(), "g");
        // The new event lands in the very slot that was being edited. If the edit were still open,
        // Apply would write its Val 2 of 5 into this other cue's event.
        const int16_t reused = store(cue2, event("Control Change", 3, 1, 1));
        // After the show is replaced the arrays are new, so the old slot number says nothing
        // there.
        if (std::string(c.name) != "show replaced") {
            EXPECT_EQ(reused, slot);
        }
        view->Val2Combo->setEditText("5");
        view->Apply_Click();
        EXPECT_EQ(at(reused), [&] {
            MidiEvent e = event("Control Change", 3, 1, 1);
            e.next = kEndOfChain;
            return e;
        }());
    }
    // An edit whose slot left its cue's chain some other way is refused.
    const int16_t c = appendCue(show(), "h");
    const int16_t slot = store(c, event("Note On", 0, 60, 90));
    select(c);
    doubleClick(0);
    // Clearing the head cuts the slot off without telling the window, so the edit is still open
    // and Apply itself must notice that the slot is not in the chain.
    show().cueList[c].midiEvent = 0;
    expectSkipped(1);
    view->Apply_Click();
    EXPECT_EQ(at(slot).val2, 90);
    EXPECT_FALSE(view->Apply->isEnabled());
    ASSERT_NE(prompter().lastBox(), nullptr);
    EXPECT_TRUE(prompter().lastBox()->text.contains("MIDI Control apply_click"));
}

// Mended: Enter applied a value outside 0..127 while its box still had the
// focus. Add, Apply and Test hold the boxes to their ranges first.
TEST_F(MidiCommandWindowTest, OutOfRangeValuesNeverReachTheShowOrTheWire) {
    const int16_t slot = store(cue1, event("Control Change", 0, 7, 64));
    select(cue1);
    doubleClick(0);
    view->show();
    view->activateWindow();
    // The focus stays in the box, so Enter reaches Apply without the box having been left; the
    // range must be enforced by Apply too.
    view->Val2Combo->setFocus();
    retype(view->Val2Combo, "300");
    QTest::keyClick(view->Val2Combo, Qt::Key_Return);
    EXPECT_EQ(at(slot).val2, 127);
    EXPECT_FALSE(view->Apply->isEnabled()) << "Enter ran Apply once";

    compose("A", 0, "Control Change", "999", "200");
    view->Add_Click();
    // The first event is the one edited above, the second the new one, with 999 and 200 both held
    // to 127.
    ASSERT_EQ(chain(cue1).size(), 2u);
    EXPECT_EQ(at(chain(cue1)[1]).val1, 127);
    EXPECT_EQ(at(chain(cue1)[1]).val2, 127);
    calls().clear();
    compose("A", 0, "Key Pressure", "500", "130");
    view->Test_Click();
    EXPECT_EQ(sends(), QStringList{"MIDISendNow(160,127,127,A)"});

    // In note names, a text that names no note is no value.
    compose("A", 0, "Note On", "60", "1");
    // The box is already in note names, where a letter without an octave matches no entry. Add and
    // Test must drop it and not fall back on some note.
    view->Val1Combo->setEditText("C");
    calls().clear();
    view->Add_Click();
    view->Test_Click();
    EXPECT_EQ(chain(cue1).size(), 2u);
    EXPECT_TRUE(sends().isEmpty());
}

// Mended: a program that names no bank and program was stored and then
// never sent at GO.
TEST_F(MidiCommandWindowTest, AProgramThatCanNeverBeSentIsRefusedByAddApplyAndTest) {
    show().midiChannelFlags[0].pc0B = true;
    const int16_t slot = store(cue1, event("Program Change", 0, 9));
    select(cue1);
    struct Case {
        const char* port;  // A counts programs from 1, B from 0
        const char* typed;
    };
    // In stored form the values for A are 254, 381 and 762, and those for B are 254, 508 and 762:
    // multiples of 127 that lie within the range allowed for programs, so the range check alone
    // would let them pass.
    for (const Case& c : {Case{"A", "255"}, {"A", "382"}, {"A", "763"}, {"B", "254"}, {"B", "508"}, {"B", "762"}}) {
        SCOPED_TRACE(std::string(c.port) + " " + c.typed);
        prompter().clear();
        calls().clear();
        doubleClick(0);
        compose(c.port, 0, "Program Change", c.typed, "");
        view->Apply_Click();
        EXPECT_TRUE(view->Apply->isEnabled()) << "the edit goes on";
        view->Test_Click();
        view->Add_Click();
        // One box each from Apply, Test and Add. The text quotes the number as typed, not the
        // stored one, which is one lower on port A.
        ASSERT_EQ(prompter().boxes().size(), 3u);
        for (const PromptRecord& box : prompter().boxes()) {
            EXPECT_EQ(box.text, QStringLiteral("Program %1 cannot be sent: it names no bank and program. Please "
                                               "choose another program number.")
                                    .arg(c.typed));
            EXPECT_EQ(box.icon, MsgIcon::Critical);
        }
        EXPECT_THAT(chain(cue1), ElementsAre(slot));
        EXPECT_EQ(at(slot).val1, 9);
        EXPECT_TRUE(sends().isEmpty());
        engine().UpdateMIDI();
    }
    // Its neighbours go through.
    prompter().clear();
    // 256 is stored as 255, just past the refused 254.
    compose("A", 0, "Program Change", "256", "");
    view->Add_Click();
    EXPECT_EQ(chain(cue1).size(), 2u);
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(MidiCommandWindowTest, AKeyFromTheKeyzoneExplorerIsAddedAsANoteOnWithItsDescription) {
    // The channel lists numbers on port B, so the key must arrive as 36 without going through a
    // note name.
    show().midiChannelFlags[4].notesB = false;
    engine().zoneExplorerInput(4, 36, "Kick", "B");
    ASSERT_EQ(chain(cue1).size(), 1u);
    // The explorer passes channel, key, description and port but no velocity; the stored Val 2 is
    // 100, as for a Note On added without one.
    MidiEvent e = event("Note On", 4, 36, 100, 0, "Kick");
    e.next = kEndOfChain;
    EXPECT_EQ(at(chain(cue1)[0]), e);
    EXPECT_EQ(lines(), QStringList{"Kick"});
    EXPECT_EQ(view->comment->text(), "") << "Add empties the comment";
    // A key from the explorer meets the same header cue refusal as the Add button.
    select(0);
    engine().zoneExplorerInput(0, 60, "Snare", "A");
    EXPECT_EQ(prompter().lastBox()->text, "Cannot add data to default header cue!");
}

}  // namespace
}  // namespace zel::test
