// The MIDI Command window's load over the real engine: the engine's note
// names and the ports it opens, and the box a failing load shows.
#include "core/toolwindow.h"
#include "midicontroltest.h"

using namespace zel;
using namespace zel::test;

namespace {

TEST_F(MidiControlTest, LoadingTheWindowBuildsTheNoteNamesAndOpensThePorts) {
    reg().window(WindowId::MIDIControl);
    EXPECT_EQ(fakes.callsTo("midiout"), QStringList{"midiout.OpenMIDI"});
    ASSERT_EQ(engine().noteNames().size(), 129u);
    EXPECT_EQ(engine().noteNames()[60], "C3");
    EXPECT_FALSE(reg().windowShown(WindowId::MIDIControl)) << "loading never shows it";
}

TEST_F(MidiControlTest, AFailingLoadShowsTheStandardErrorBox) {
    fakes.of<Imidiout>().failOn = {"OpenMIDI"};
    expectSkipped(1);
    reg().window(WindowId::MIDIControl);
    ASSERT_NE(prompter().lastBox(), nullptr);
    EXPECT_EQ(prompter().lastBox()->title, "MIDI Control");
    EXPECT_TRUE(prompter().lastBox()->text.contains("MIDIControl form_load"));
}

}  // namespace
