// A GO of a cue with MIDI Command events, through the real cue list, the
// output ports and the JACK test server: a test client with two MIDI inputs
// is the device of port A and of port B and records what arrives.

#include "api/iclist.h"
#include "api/imidiout.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "cues/showbuilder.h"
#include "midi/midievents.h"
#include "midicontroltest.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/sound/servertest.h"
#include "showdevices.h"
#include "support/zeltest.h"

#include <gmock/gmock.h>

namespace zel::test {
namespace {

using midi::test::Bytes;
using midi::test::MidiSink;
using ::testing::ElementsAre;

class MidiControlDevices : public ZelTest {
protected:
    zel::sound::test::JackTurn turn;  // see JackTurn
};

TEST_F(MidiControlDevices, GoDeliversTheCuesBytesInChainOrderOnTheirPorts) {
    midi::JackMidiSystem& ports = midi::test::useJackMidi();
    ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(ports), "the JACK test server");
    MidiSink sink(midi::test::uniqueName("go"), 2);
    ASSERT_TRUE(sink.ok());
    ASSERT_NO_FATAL_FAILURE(midi::test::openShowOutputs(ports, sink, prompter()));
    ASSERT_TRUE(ports.port(midi::PortId::A).isOpen() && ports.port(midi::PortId::B).isOpen());

    // The mixer on channel 1: its program changes carry a bank select.
    settings().sendCC = true;
    settings().mixerPC = 1;
    constexpr uint8_t A = 255, B = 0;
    const int16_t cue = appendCue(show(), QStringLiteral("1"), QStringLiteral("MIDI"));
    appendCue(show(), QStringLiteral("2"));
    for (const MidiEvent& e : {midiEvent("Note On", 0, 60, 100, A), programChange(0, 200, B),
                               midiEvent("Control Change", 9, 7, 90, A), midiEvent("Note Off", 0, 60, 99, B),
                               midiEvent("Channel Pressure", 3, 20, 30, A), programChange(3, 5, A),
                               midiEvent("Pitch Bend", 4, 0, 64, B)})
        midievents::appendEvent(show(), cue, e);

    cuePositions().selectedCue = 0;
    win<Iclist>().cueadvance();
    EXPECT_EQ(cuePositions().currentCue, cue);

    ASSERT_TRUE(sound::test::waitFor([&] { return sink.count(0) >= 4 && sink.count(1) >= 4; }, 10000))
        << sink.count(0) << " and " << sink.count(1) << " arrived";
    ASSERT_TRUE(sink.runCycles());
    // Channel pressure and program change go out with their first data byte
    // alone: a second would be read as running status.
    EXPECT_THAT(sink.events(0), ElementsAre(Bytes{0x90, 60, 100}, Bytes{0xB9, 7, 90}, Bytes{0xD3, 20},
                                            Bytes{0xC3, 5}));
    EXPECT_THAT(sink.events(1), ElementsAre(Bytes{0xB0, 0, 1}, Bytes{0xC0, 72}, Bytes{0x80, 60, 0},
                                            Bytes{0xE4, 0, 64}));
    EXPECT_EQ(ports.oversized(), 0u);
    win<Imidiout>().closeMIDI();
}

}  // namespace
}  // namespace zel::test
