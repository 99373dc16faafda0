// A GO of a cue with show-control events, through the JACK test server: a
// JACK client of the test on each output port records what arrives.

#include "api/iclist.h"
#include "core/positions.h"
#include "core/show.h"
#include "core/win.h"
#include "cues/showbuilder.h"
#include "midi/showcontrol/nametables.h"
#include "midi/showcontrol/showcontrol.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/sound/servertest.h"
#include "support/zeltest.h"

#include <gmock/gmock.h>

namespace zel::test {
namespace {

using midi::test::Bytes;
using midi::test::MidiSink;
using showcontrol::EditorValues;

// The turn is a member, so it is taken before SetUp runs and given back only after TearDown.
class ShowControlJack : public ZelTest {
protected:
    zel::sound::test::JackTurn turn;  // see JackTurn
};

TEST_F(ShowControlJack, GoDeliversTheCuesEventsByteExactInChainOrderOnTheirPorts) {
    midi::JackMidiSystem& ports = midi::test::useJackMidi();
    ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(ports), "the JACK test server");
    // Sink port 0 is linked to output A and port 1 to output B, so the index passed to count() and
    // events() tells which output carried a message.
    MidiSink sink(midi::test::uniqueName("msc"), 2);
    ASSERT_TRUE(sink.ok());
    midi::test::openOn(ports, midi::PortId::A, sink.port(0));
    midi::test::openOn(ports, midi::PortId::B, sink.port(1));

    const int16_t cue = appendCue(show(), QStringLiteral("1"), QStringLiteral("Show control"));
    appendCue(show(), QStringLiteral("2"));
    // add() is given no cue, so the cue has to be selected before the three events are added.
    cuePositions().selectedCue = cue;
    auto& engine = dynamic_cast<showcontrol::ShowControl&>(win<IMSC>());
    EditorValues msc;
    msc.msc.catcombo = 8;
    msc.msc.comcombo = showcontrol::msccommand::GO;
    msc.msc.devcombo = 1;
    msc.msc.qnum = QStringLiteral("1.5");
    EditorValues locate;
    locate.tab = 1;
    locate.mmc.actioncombo = showcontrol::kLocateRow;
    locate.mmc.mmcdev = 0x7F;
    locate.mmc.time = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"),
                       QStringLiteral("05")};
    // Only the locate is moved to port B; the other two keep their default port and are expected
    // on A.
    locate.mmcPort = showcontrol::kPortB;
    EditorValues data;
    data.tab = 2;
    data.sysexdata = QStringLiteral("F0 7D 01 02 03 F7");
    for (const EditorValues* v : {&msc, &locate, &data}) ASSERT_TRUE(engine.add(*v));

    // Clearing the selection makes the advance itself arrive at the cue, which the next check
    // confirms.
    cuePositions().selectedCue = 0;
    win<Iclist>().cueadvance();
    EXPECT_EQ(cuePositions().currentCue, cue);

    // Delivery is asynchronous, so the test waits for the least number of events on each port. The
    // exact lists below then fail on a surplus event as well as on a wrong one.
    ASSERT_TRUE(sound::test::waitFor([&] { return sink.count(0) >= 2 && sink.count(1) >= 1; }, 10000));
    ASSERT_TRUE(sink.runCycles());
    // Format row 8 gives the 10, "1.5" becomes 31 2E 35, and the two 00 bytes are the separators
    // before the empty list and path. Order is checked within a port, not between A and B.
    EXPECT_THAT(sink.events(0), ::testing::ElementsAre(Bytes{0xF0, 0x7F, 0x01, 0x02, 0x10, 0x01, 0x31, 0x2E, 0x35,
                                                            0x00, 0x00, 0xF7},
                                                      Bytes{0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7}));
    EXPECT_THAT(sink.events(1), ::testing::ElementsAre(Bytes{0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x01, 0x02,
                                                            0x03, 0x04, 0x05, 0xF7}));
    ports.port(midi::PortId::A).close();
    ports.port(midi::PortId::B).close();
}

}  // namespace
}  // namespace zel::test
