// The MIDI menu's items reach the output ports and the Machine Control window.

#include "core/toolwindow.h"
#include "fakes/midiout.h"
#include "midi/midiwire.h"
#include "ui/zel.h"

#include <QAction>
#include <QCoreApplication>

namespace zel::test {
namespace {

using midi::PortId;

class MidiMenuTest : public MidiOutTest {
protected:
    Zel* z() { return reg().main<Zel>(); }
    // QAction::trigger does nothing on a disabled action, so the check turns a silent miss into a
    // failure. A failed ASSERT leaves this helper only; the calling test goes on.
    void trigger(Cmd c) {
        QAction* a = z()->action(c);
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
    }
};

TEST_F(MidiMenuTest, MachineControlOpensTickedAndClosingItUnticksAndDestroysIt) {
    // The second round opens the window again after its destruction, so state left over from the
    // first would show.
    for (int round = 0; round < 2; ++round) {
        trigger(Cmd::mnuMachineControl);
        ASSERT_TRUE(reg().windowLoaded(WindowId::machineControl));
        EXPECT_TRUE(reg().loadedWindow(WindowId::machineControl)->isVisibleTo(z()));
        EXPECT_TRUE(reg().windowShown(WindowId::machineControl));
        EXPECT_TRUE(z()->action(Cmd::mnuMachineControl)->isChecked());

        EXPECT_TRUE(reg().loadedWindow(WindowId::machineControl)->parentWidget()->close());
        QCoreApplication::sendPostedEvents();
        // Outside an event loop a plain sendPostedEvents() leaves deferred deletions queued, so
        // they are asked for by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(z()->action(Cmd::mnuMachineControl)->isChecked());
        EXPECT_FALSE(reg().windowShown(WindowId::machineControl));
        EXPECT_FALSE(reg().windowLoaded(WindowId::machineControl));
    }
}

TEST_F(MidiMenuTest, ThePanicItemsRunTheirOperations) {
    fakes.use<Imidiout>();
    const struct {
        Cmd item;
        const char* call;
    } cases[] = {{Cmd::mnuMIDInotesoff, "midiout.ALLNOTESOFF"},
                 {Cmd::mnuFullNotesOff, "midiout.EveryNoteOff"},
                 {Cmd::mnuMIDIReset, "midiout.resetcontrollers"}};
    for (const auto& c : cases) {
        // The log is emptied for each item because the comparison is exact: one call, and nothing
        // from the item before.
        calls().clear();
        trigger(c.item);
        EXPECT_EQ(calls(), QStringList{c.call});
    }
}

TEST_F(MidiMenuTest, StopCurrentActionReachesThePorts) {
    openPorts(2, 0);
    trigger(Cmd::mnuStopCurrent);
    // The comparison covers port and order as well as bytes: the channel messages come first, then
    // the one from mmc(1), with nothing on another port.
    std::vector<std::pair<PortId, Bytes>> expected;
    for (const Bytes& m : onEveryChannel(0xB0, 123)) expected.emplace_back(PortId::A, m);
    expected.emplace_back(PortId::A, mmc(1).front());
    EXPECT_EQ(midi().wire(), expected);
}

}  // namespace
}  // namespace zel::test
