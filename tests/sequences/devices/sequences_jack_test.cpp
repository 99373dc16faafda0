// A GO of a cue that starts two sequence players, through the real cue list
// and output ports to the JACK test server: a JACK client of the test on
// each port records what arrives and at which frame. The program's clock is
// the test's virtual one, moved along with the real clock, so the sender's
// ticks and the port's times run as in the program.

#include "api/iclist.h"
#include "core/positions.h"
#include "core/show.h"
#include "core/win.h"
#include "cues/showbuilder.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/sound/servertest.h"
#include "sequences/library.h"
#include "sequences/midiseq.h"
#include "sequences/seqbuilder.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gmock/gmock.h>

namespace zel::test {
namespace {

using midi::test::Bytes;
using midi::test::MidiSink;

class SequencesJack : public ZelTest {
protected:
    zel::sound::test::JackTurn turn;  // see JackTurn
    // Real time passes; the virtual clock follows it, tick by tick.
    void runFor(int ms) {
        QElapsedTimer real;
        real.start();
        int64_t moved = 0;
        while (moved < ms) {
            QThread::usleep(500);
            const int64_t now = real.elapsed();
            if (now > moved) {
                time().advance(now - moved);
                moved = now;
            }
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(SequencesJack, GoOfATwoPlayerCueDeliversBothSequencesOnTheirPortsInTimeOrder) {
    midi::JackMidiSystem& ports = midi::test::useJackMidi(std::shared_ptr<const Clock>(&time(), [](const Clock*) {}));
    ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(ports), "the JACK test server");
    MidiSink sink(midi::test::uniqueName("seq"), 2);
    ASSERT_TRUE(sink.ok());
    midi::test::openOn(ports, midi::PortId::A, sink.port(0));
    midi::test::openOn(ports, midi::PortId::B, sink.port(1));

    const int16_t cue = appendCue(show(), QStringLiteral("1"), QStringLiteral("Two players"));
    appendCue(show(), QStringLiteral("2"));
    const int16_t a = addSequence(show(), "a.zms", {{0, 0x90, 60, 100}, {40, 0x80, 60, 0}, {160, 0xB0, 7, 90}, {240, 0x90, 62, 80}});
    const int16_t b = addSequence(show(), "b.zms", {{20, 0xC1, 5, 0}, {120, 0x91, 40, 70}, {200, 0x81, 40, 0}});
    SeqAssignment pa, pb;
    pa.sequence = a;
    pb.sequence = b;
    pb.port = 1;
    sequences::assign(show(), cue, 1, pa);
    sequences::assign(show(), cue, 2, pb);

    cuePositions().selectedCue = 0;
    win<Iclist>().cueadvance();
    EXPECT_EQ(cuePositions().currentCue, cue);
    runFor(400);
    ASSERT_TRUE(sound::test::waitFor([&] { return sink.count(0) >= 4 && sink.count(1) >= 3; }, 10000));
    ASSERT_TRUE(sink.runCycles());
    // A loaded server's xruns have the ports write their last ends again.
    const std::vector<Bytes> gotA = sink.events(0), gotB = sink.events(1);
    const std::vector<std::size_t> keptA = midi::test::withoutEndsWrittenAgain(gotA);
    const std::vector<std::size_t> keptB = midi::test::withoutEndsWrittenAgain(gotB);
    ASSERT_THAT(midi::test::picked(gotA, keptA), ::testing::ElementsAre(Bytes{0x90, 60, 100}, Bytes{0x80, 60, 0},
                                                                         Bytes{0xB0, 7, 90}, Bytes{0x90, 62, 80}));
    ASSERT_THAT(midi::test::picked(gotB, keptB),
                ::testing::ElementsAre(Bytes{0xC1, 5}, Bytes{0x91, 40, 70}, Bytes{0x81, 40, 0}));

    // Both ports' events merged by the frame each arrived at come in the
    // order of their times, each its time's distance from the first.
    struct Arrival {
        jack_nframes_t frame;
        int timeMs;
    };
    std::vector<Arrival> all;
    const int timesA[] = {0, 40, 160, 240}, timesB[] = {20, 120, 200};
    for (int i = 0; i < 4; ++i) all.push_back({sink.frames(0)[keptA[std::size_t(i)]], timesA[i]});
    for (int i = 0; i < 3; ++i) all.push_back({sink.frames(1)[keptB[std::size_t(i)]], timesB[i]});
    std::sort(all.begin(), all.end(),
              [](const Arrival& x, const Arrival& y) { return static_cast<std::int32_t>(x.frame - y.frame) < 0; });
    std::vector<int> order;
    for (const Arrival& x : all) order.push_back(x.timeMs);
    EXPECT_THAT(order, ::testing::ElementsAre(0, 20, 40, 120, 160, 200, 240));
    EXPECT_FALSE(dynamic_cast<sequences::MidiSeqEngine&>(win<ImidiSeq>()).running());
    for (auto port : {midi::PortId::A, midi::PortId::B}) ports.port(port).close();
}

}  // namespace
}  // namespace zel::test
