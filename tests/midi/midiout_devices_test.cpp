// The MIDI output ports against the JACK test server: a test client with two
// MIDI inputs is the device of both ports.

#include "api/imidiout.h"
#include "core/show.h"
#include "core/win.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/sound/servertest.h"
#include "showdevices.h"
#include "support/zeltest.h"

namespace zel {
namespace {

using namespace zel::midi::test;
using namespace zel::sound::test;

class MidiOutDevices : public test::ZelTest {
protected:
    zel::sound::test::JackTurn turn;  // see JackTurn
};

TEST_F(MidiOutDevices, AFullNoteOffCycleDeliversAll4096MessagesInOrder) {
    midi::JackMidiSystem& midi = useJackMidi();
    ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(midi), "the JACK test server");
    MidiSink sink(uniqueName("noteoff"), 2);
    ASSERT_TRUE(sink.ok());
    ASSERT_NO_FATAL_FAILURE(openShowOutputs(midi, sink, prompter()));

    win<Imidiout>().EveryNoteOff();
    ASSERT_TRUE(waitFor([&] { return sink.count(0) >= 2048 && sink.count(1) >= 2048; }, 10000))
        << sink.count(0) << " and " << sink.count(1) << " arrived";
    ASSERT_TRUE(sink.runCycles());
    std::vector<Bytes> expected;
    for (int c = 0; c < 16; ++c)
        for (int n = 0; n < 128; ++n)
            expected.push_back({static_cast<std::uint8_t>(0x80 + c), static_cast<std::uint8_t>(n), 0});
    EXPECT_EQ(sink.events(0), expected);
    EXPECT_EQ(sink.events(1), expected);
    EXPECT_EQ(midi.oversized(), 0u);
}

}  // namespace
}  // namespace zel
