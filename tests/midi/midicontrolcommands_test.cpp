// The MIDI Command room's menu items, bound by its register function and
// fired through the command table, under the bare frame of a main window:
// no menus of the program's main window are involved.
#include "api/imidicontrol.h"
#include "core/commandtable.h"
#include "core/toolwindow.h"
#include "fakes/midicontrol.h"
#include "fakes/midiout.h"
#include "support/zeltest.h"

namespace zel::test {
namespace {

class MidiControlCommandsTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<Imidiout>();  // the ports MIDI Command lists
    }
};

TEST_F(MidiControlCommandsTest, TheRoomBindsItsOwnCommandsOnly) {
    for (Cmd c : {Cmd::mnuControl, Cmd::tbShowMidiCommand, Cmd::mnuMap, Cmd::mnuKeyzone, Cmd::mnuReplicatePC,
                  Cmd::mnuOffsetPC})
        EXPECT_TRUE(commands().choosable(c)) << static_cast<int>(c);
    for (Cmd c : {Cmd::mnuDSMixer, Cmd::mnuNew, Cmd::mnuMachineControl})
        EXPECT_FALSE(commands().bound(c)) << static_cast<int>(c);
}

TEST_F(MidiControlCommandsTest, ItsWindowCommandsOpenTheirWindowsAsTheMenuDoes) {
    // The toolbar's button opens MIDI Command as its menu item does: on
    // screen, flagged as shown, the menu item ticked.
    EXPECT_TRUE(commands().run(Cmd::tbShowMidiCommand));
    EXPECT_TRUE(reg().windowShown(WindowId::MIDIControl));
    EXPECT_FALSE(reg().window(WindowId::MIDIControl)->parentWidget()->isHidden());
    EXPECT_TRUE(commands().ticked(Cmd::mnuControl));
    EXPECT_FALSE(commands().ticked(Cmd::tbShowMidiCommand));
    // The channel setup is on screen but keeps no shown flag and no tick.
    EXPECT_TRUE(commands().run(Cmd::mnuMap));
    EXPECT_FALSE(reg().window(WindowId::MIDIMapper)->parentWidget()->isHidden());
    EXPECT_FALSE(reg().windowShown(WindowId::MIDIMapper));
    EXPECT_FALSE(commands().ticked(Cmd::mnuMap));
    // A command switched off does nothing.
    commands().setEnabled(Cmd::mnuOffsetPC, false);
    EXPECT_FALSE(commands().run(Cmd::mnuOffsetPC));
    EXPECT_FALSE(reg().windowLoaded(WindowId::offsetPC));
    commands().setEnabled(Cmd::mnuOffsetPC, true);
    EXPECT_TRUE(commands().run(Cmd::mnuOffsetPC));
    EXPECT_TRUE(reg().windowLoaded(WindowId::offsetPC));
}

TEST_F(MidiControlCommandsTest, TheMixerProgramChangeToolReachesTheEngine) {
    fakes.use<IMIDIControl>();
    EXPECT_TRUE(commands().run(Cmd::mnuReplicatePC));
    EXPECT_EQ(calls(), QStringList{"MIDIControl.replicateMixerPC"});
}

}  // namespace
}  // namespace zel::test
