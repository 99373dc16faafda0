// MIDI Channel Setup and the Keyzone Explorer, offscreen, with the MIDI
// Command window they feed.
#include "api/imidimapper.h"
#include "core/fileoperations.h"
#include "core/twips.h"
#include "midi/keyzoneexplorer.h"
#include "midi/midimapperview.h"
#include "midiwindowtest.h"

#include <QCheckBox>
#include <QScrollBar>
#include <QTemporaryDir>

namespace zel::test {
namespace {

// The tests press the window's own buttons, then compare the show, the settings and the registry.
// Accept, Cancel and the close box lift the freeze at once, but the window counts as unloaded only
// after settle().
class ChannelSetupTest : public MidiWindowTest {
protected:
    // Opened as the MIDI menu opens it: shown, with no shown flag.
    MIDIMapper* open() {
        reg().showWindow(WindowId::MIDIMapper);
        reg().setWindowShown(WindowId::MIDIMapper, false);
        return reg().get<MIDIMapper>(WindowId::MIDIMapper);
    }
    // Delivers the events already posted without running an event loop. Call it after a close and
    // before checking windowLoaded.
    static void settle() { QCoreApplication::sendPostedEvents(); }
};

TEST_F(ChannelSetupTest, AcceptStoresTheDescriptionsFlagsAndMixerAndRefreshesTheMidiCommandWindow) {
    store(cue1, event("Note On", 9, 60, 100));
    // The channel counts from 0, so 0 is listed as Channel 1 below, and the last 0 puts the event
    // on port B. The Note On above names no port and is listed on A.
    store(cue1, event("Program Change", 0, 9, 0, 0));
    select(cue1);
    MIDIMapper* setup = open();
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(reg().modalOpen) << "the other windows are frozen";
    // One array serves both ports: 0 to 15 are port A's channels 1 to 16, and 16 to 31 are port
    // B's. Index 31 is therefore B's channel 16.
    EXPECT_EQ(setup->names[0]->text(), "Channel 1");
    EXPECT_EQ(setup->names[31]->text(), "Channel 16");
    EXPECT_TRUE(setup->notes[9]->isChecked());
    EXPECT_FALSE(setup->pc0[16]->isChecked());
    EXPECT_EQ(setup->mmChan->currentText(), "16");
    EXPECT_EQ(setup->mmPort->currentText(), "A");

    // Index 0 is port A channel 1 and index 17 is port B channel 2 (17 - 16 + 1).
    setup->names[0]->setText("Sampler");
    setup->names[17]->setText("Desk");
    setup->notes[9]->setChecked(false);  // port A channel 10
    setup->pc0[16]->setChecked(true);    // port B channel 1
    setup->mmChan->setCurrentText("1");
    setup->mmPort->setCurrentText("B");
    setup->Accept_Click();

    const Show& s = show();
    EXPECT_EQ(s.midiChannelNames[0], "Sampler");
    // The per-port name tables count channels from 1 while midiChannelNames counts from 0, so box
    // 0 lands in both midiChannelNames[0] and channelNamesA[1].
    EXPECT_EQ(s.channelNamesA[1], "Sampler");
    EXPECT_EQ(s.channelNamesB[2], "Desk");
    EXPECT_FALSE(s.midiChannelFlags[9].notesA);
    EXPECT_TRUE(s.midiChannelFlags[9].notesB) << "port B channel 10 keeps note names";
    // The flags hold one entry per channel with a member for each port: box 16 becomes entry 0,
    // member pc0B.
    EXPECT_TRUE(s.midiChannelFlags[0].pc0B);
    EXPECT_EQ(settings().mixerPC, 1);
    // The port is stored as a number, and B is 0.
    EXPECT_EQ(settings().mixerPort, 0);
    // The MIDI Command window was open throughout, so the new name here shows that Accept refilled
    // its list. The refill leaves no device selected.
    EXPECT_EQ(view->DeviceCombo->itemText(0), "Sampler");
    EXPECT_EQ(view->DeviceCombo->currentIndex(), -1);
    // With the notes flag off, key 60 is listed as a number instead of a note name; with pc0 on,
    // the stored program 9 is listed as 9.
    EXPECT_EQ(lines(), (QStringList{"Channel 10 Note On 60 100 [Port A]", "Channel 1 Program Change 9 [Port B]"}));
    EXPECT_FALSE(reg().modalOpen);
    settle();
    EXPECT_FALSE(reg().windowLoaded(WindowId::MIDIMapper));
}

TEST_F(ChannelSetupTest, CancelAndTheCloseBoxStoreNothingAndUnfreeze) {
    // A copy taken before either pass, so a change leaking from the first pass would also fail the
    // second. The mixer channel lives in the settings, not the show, and is compared with its
    // starting 16 instead.
    const Show before = show();
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        MIDIMapper* setup = open();
        setup->names[3]->setText("Lost");
        setup->notes[3]->setChecked(false);
        setup->mmChan->setCurrentText("2");
        if (way == 0) setup->Cancel_Click();
        else setup->close();
        EXPECT_EQ(show().midiChannelNames, before.midiChannelNames);
        EXPECT_EQ(show().channelNamesA, before.channelNamesA);
        EXPECT_EQ(show().midiChannelFlags, before.midiChannelFlags);
        EXPECT_EQ(settings().mixerPC, 16);
        EXPECT_FALSE(reg().modalOpen);
        // The first window has to be gone before the second pass, or open() could hand back the
        // one with the edited boxes.
        settle();
        EXPECT_FALSE(reg().windowLoaded(WindowId::MIDIMapper));
    }
}

TEST_F(ChannelSetupTest, AShowOpenedWhileItIsOpenClosesItAndItsNamesShowNextTime) {
    MIDIMapper* setup = open();
    setup->names[0]->setText("Unaccepted");
    show().midiChannelNames[0] = "From the file";  // what the opened show holds
    win<IMIDIMapper>().UpdateMIDINames();
    // No settle() here: unlike Accept and Cancel, this call has unloaded the window by the time it
    // returns.
    EXPECT_FALSE(reg().windowLoaded(WindowId::MIDIMapper));
    EXPECT_FALSE(reg().modalOpen);
    // The same call rebuilds the per-port names from midiChannelNames, entry 0 going to channel 1.
    EXPECT_EQ(show().channelNamesA[1], "From the file");
    EXPECT_EQ(open()->names[0]->text(), "From the file");
    // Closes the window the line above opened, so the test does not end with the others frozen.
    win<IMIDIMapper>().UpdateMIDINames();
}

// Output is checked through the recorded calls, so a test clears calls() wherever it wants to see
// just the next step's messages.
class KeyzoneTest : public MidiWindowTest {
protected:
    zoneExplorer* openPlain() {
        reg().showWindow(WindowId::zoneExplorer);
        return explorer();
    }
    zoneExplorer* explorer() { return reg().get<zoneExplorer>(WindowId::zoneExplorer); }
    // Rows stand in key order from 0, so the key number is also the row index.
    static QTreeWidgetItem* row(zoneExplorer* z, int note) { return z->zoneList->topLevelItem(note); }
    // A click on the key's row, x pixels from the list's left edge.
    static void clickKey(zoneExplorer* z, int note, int x) {
        // The row's rectangle is in viewport coordinates, so a row scrolled out of sight must be
        // brought in first or the click would miss it.
        z->zoneList->scrollToItem(row(z, note));
        const QRect r = z->zoneList->visualItemRect(row(z, note));
        QTest::mouseClick(z->zoneList->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
    }
    static void pick(zoneExplorer* z, int note) {
        // Emitting the signal by hand does not move the current row as a real double-click would,
        // so the row is set first.
        z->zoneList->setCurrentItem(row(z, note));
        emit z->zoneList->itemDoubleClicked(row(z, note), 1);
    }
    static void settle() { QCoreApplication::sendPostedEvents(); }
};

TEST_F(KeyzoneTest, AuditionSendsTheKeyOverTheIconColumnAndCancelLastTurnsItOff) {
    zoneExplorer* z = openPlain();
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->zoneList->topLevelItemCount(), 128);
    EXPECT_EQ(row(z, 60)->text(1), "060   C3");
    EXPECT_EQ(z->lastAudNote->text(), "---");
    z->cancelLast_Click();
    EXPECT_TRUE(sends().isEmpty()) << "before any audition there is nothing to turn off";

    clickKey(z, 60, 5);
    // 144 is 0x90, Note On on channel 1, and 100 is the velocity box's starting value. Its Note
    // Off below is 128 (0x80) with velocity 0.
    EXPECT_EQ(sends(), QStringList{"MIDISendNow(144,60,100,A)"});
    EXPECT_EQ(z->lastAudNote->text(), "CH1 60 [A]");
    calls().clear();
    z->cancelLast_Click();
    EXPECT_EQ(sends(), QStringList{"MIDISendNow(128,60,0,A)"});

    calls().clear();
    clickKey(z, 61, px(300) + 5);
    EXPECT_EQ(z->zoneList->currentItem(), row(z, 61)) << "a click right of the icons chooses the row";
    EXPECT_TRUE(sends().isEmpty());

    z->portCombo->setCurrentText("B");
    // Index 2 is channel 3, so the status bytes become 144 + 2 = 146 and 128 + 2 = 130.
    z->chanCombo->setCurrentIndex(2);
    z->audVel->setText("64");
    clickKey(z, 36, 5);
    z->cancelLast_Click();
    EXPECT_EQ(sends(), (QStringList{"MIDISendNow(146,36,64,B)", "MIDISendNow(130,36,0,B)"}));
    EXPECT_EQ(z->lastAudNote->text(), "CH3 36 [B]");
    z->notesOff_Click();
    EXPECT_TRUE(calls().contains("midiout.ALLNOTESOFF"));
}

TEST_F(KeyzoneTest, TheVelocityBoxTakesDigitsHeldTo127AndFollowsItsScrollBar) {
    zoneExplorer* z = openPlain();
    EXPECT_EQ(z->audScroll->value(), 100);
    z->audVel->clear();
    // The x is dropped, leaving 200, which is held to 127.
    QTest::keyClicks(z->audVel, "2x00");
    EXPECT_EQ(z->audVel->text(), "127");
    EXPECT_EQ(z->audScroll->value(), 127);
    z->audScroll->setValue(5);
    EXPECT_EQ(z->audVel->text(), "5");
    z->audVel->setText("0012");
    QTest::keyClicks(z->audVel, "5");
    EXPECT_EQ(z->audVel->text(), "0012") << "no fifth character";
    // Selects the last three of the four characters, so typing 7 replaces "012" and leaves "07".
    z->audVel->setSelection(1, 3);
    QTest::keyClicks(z->audVel, "7");
    EXPECT_EQ(z->audVel->text(), "07") << "unless three are selected";
}

TEST_F(KeyzoneTest, DescriptionsBelongToPortAndChannelAndTravelWithTheShow) {
    zoneExplorer* z = openPlain();
    z->portCombo->setCurrentText("B");
    z->chanCombo->setCurrentIndex(9);
    z->zoneList->setCurrentItem(row(z, 36));
    // setCurrentItem does not emit itemClicked, so the click is signalled by hand before typing.
    emit z->zoneList->itemClicked(row(z, 36), 1);
    QTest::keyClicks(z->description, "Kick");
    // The name tables take the channel from 1, so combo index 9 is channel 10.
    EXPECT_EQ(show().keyzoneNamesB(10, 36), "Kick");
    EXPECT_EQ(row(z, 36)->text(2), "Kick");

    z->portCombo->setCurrentText("A");
    EXPECT_EQ(z->chanCombo->currentIndex(), 9) << "the same channel on the other port";
    EXPECT_EQ(z->zoneList->currentItem(), row(z, 36));
    EXPECT_EQ(row(z, 36)->text(2), "");
    EXPECT_EQ(show().keyzoneNamesA(10, 36), "");
    z->portCombo->setCurrentText("B");
    EXPECT_EQ(row(z, 36)->text(2), "Kick");

    QTemporaryDir dir;
    const QString path = dir.filePath("keys.zel");
    ASSERT_TRUE(fileOperations::saveShowFile(path));
    // Emptied in memory first, so the name found after loading can only have come from the file.
    show().keyzoneNamesB(10, 36).clear();
    ASSERT_TRUE(fileOperations::loadShowFile(path));
    EXPECT_EQ(show().keyzoneNamesB(10, 36), "Kick");
    EXPECT_EQ(show().keyzoneNamesA(10, 36), "");
    reg().unloadWindow(WindowId::zoneExplorer);
    z = openPlain();
    z->portCombo->setCurrentText("B");
    z->chanCombo->setCurrentIndex(9);
    EXPECT_EQ(row(z, 36)->text(2), "Kick");
}

TEST_F(KeyzoneTest, APickForTheMidiCommandWindowFreezesTheOthersOnlyWhenItOpenedTheExplorer) {
    // Opened by the MIDI Command window while closed: frozen until the pick.
    view->openZone_Click();
    zoneExplorer* z = explorer();
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(reg().windowShown(WindowId::zoneExplorer));
    EXPECT_TRUE(reg().modalOpen);
    EXPECT_EQ(z->windowTitle(), "MIDI Keyzone Explorer - Add to MIDI Command");
    // The row is chosen before the text is set, so that the description belongs to key 38, the one
    // picked next.
    z->zoneList->setCurrentItem(row(z, 38));
    z->description->setText("Snare");
    pick(z, 38);
    ASSERT_EQ(chain(cue1).size(), 1u);
    EXPECT_EQ(at(chain(cue1)[0]).comment, "Snare");
    // The picked key becomes the first value, the velocity of 100 the second, and the key's
    // description the event's comment.
    EXPECT_EQ(at(chain(cue1)[0]).val1, 38);
    EXPECT_EQ(at(chain(cue1)[0]).val2, 100);
    EXPECT_FALSE(reg().windowShown(WindowId::zoneExplorer));
    EXPECT_FALSE(reg().modalOpen);
    settle();
    EXPECT_FALSE(reg().windowLoaded(WindowId::zoneExplorer));

    // Already open from the menu: nothing frozen, and it stays open.
    z = openPlain();
    view->openZone_Click();
    EXPECT_FALSE(reg().modalOpen);
    EXPECT_EQ(z->mode(), zoneExplorer::AddToMidiCommand);
    pick(z, 40);
    EXPECT_EQ(chain(cue1).size(), 2u);
    EXPECT_TRUE(reg().windowShown(WindowId::zoneExplorer));
    // A pick uses up the mode: the explorer is plain again, so the next double-click leaves the
    // chain at two events.
    EXPECT_EQ(z->mode(), zoneExplorer::Plain);
    EXPECT_EQ(z->windowTitle(), "MIDI Keyzone Explorer");
    pick(z, 41);
    EXPECT_EQ(chain(cue1).size(), 2u) << "in plain mode a double-click adds nothing";

    // Closed from its close box while picking: unfrozen, nothing added.
    z->close();
    // The explorer must be unloaded here, or the next openZone_Click would find it open and freeze
    // nothing.
    settle();
    view->openZone_Click();
    ASSERT_TRUE(reg().modalOpen);
    explorer()->close();
    settle();
    EXPECT_FALSE(reg().modalOpen);
    EXPECT_FALSE(reg().windowLoaded(WindowId::zoneExplorer));
    EXPECT_EQ(chain(cue1).size(), 2u);
}

// Opened for the sequence event dialog (a window of its own), the explorer
// is a window of its own too, shown above the dialog and active; as a child
// of the main window it sat under the dialog. Open inside the main window
// already, it comes out of it; from the menu afterwards it is a child again.
TEST_F(KeyzoneTest, OpenedForTheSequenceDialogItIsAWindowOfItsOwnAboveIt) {
    for (bool openBefore : {false, true}) {
        SCOPED_TRACE(openBefore ? "open inside the main window before" : "closed before");
        if (openBefore) {
            // A child widget inside the main window is not a window in Qt's sense, so isWindow()
            // tells the two states apart.
            ASSERT_FALSE(openPlain()->isWindow());
        }
        win<IzoneExplorer>().showFromSE();
        zoneExplorer* z = explorer();
        EXPECT_EQ(z->windowTitle(), "MIDI Keyzone Explorer - Add to Sequence");
        EXPECT_TRUE(z->isWindow());
        EXPECT_TRUE(z->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowActive(z));
        z->close();
        settle();
        // Makes sure the explorer is unloaded before the next pass, which needs a fresh one inside
        // the main window.
        reg().unloadWindow(WindowId::zoneExplorer);
        settle();
    }
    EXPECT_FALSE(openPlain()->isWindow());
}

}  // namespace
}  // namespace zel::test
