// The program's JACK MIDI client let open late by a loaded server, against
// the settle and the devices' registration: each port (Out A, Out B, the
// input) waits for it and links to its device, with no box to re-map once
// its device is listed (a device missing at the settle has had its box).

#include "api/imidiin.h"
#include "api/imidiout.h"
#include "core/midiportnames.h"
#include "core/show.h"
#include "core/win.h"
#include "midi/serverwait.h"
#include "platform/jackserver.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/sound/servertest.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <algorithm>
#include <future>
#include <memory>

namespace zel::test {
namespace {

using midi::JackMidiSystem;
using midi::PortId;
using midi::test::MidiSink;
using midi::test::MidiSource;
using midi::test::uniqueName;
using sound::test::waitFor;

class SlowClientDevices : public ZelTest {
protected:
    zel::sound::test::JackTurn turn;  // see JackTurn
};

constexpr int kTick = 250;

TEST_F(SlowClientDevices, EveryPortLinksToItsDeviceOnceTheServerLetsItsClientOpen) {
    {
        JackMidiSystem present(std::make_shared<SteadyClock>());
        ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(present), "the JACK test server");
    }
    const int settle = static_cast<int>(midiwait::kSettle.count());
    struct Case {
        int devicesAt;  // ms after the ports' open at which the devices register (0: before it)
        int openFor;    // ms after the devices' registration for which the client's open is held
    };
    // The first open is the one the devices' first try starts: before the
    // settle, across it and after it, held from under a look to seconds.
    const Case cases[] = {
        {0, 1500},          {0, settle + 1000},     {settle - 500, 1500}, {settle + 250, 1000},
        {settle + 250, 3000}, {6000, 1500},         {6000, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "devices at " << c.devicesAt << " ms, the client's open held "
                                        << c.openFor << " ms after them");
        JackMidiSystem& midi = midi::test::useJackMidi();
        // The first open of the ports' client waits until the test lets it go.
        sound::test::LetGo letGo;
        auto opens = std::make_shared<std::atomic<int>>(0);
        midi.setServerStepHook([opens, until = letGo.until()](JackMidiSystem::ServerStep) {
            if (opens->fetch_add(1) == 0) until.wait();
        });

        const std::string sinkName = uniqueName("slowout"), sourceName = uniqueName("slowin");
        // The devices as the operator chose them on this computer, by name.
        const std::vector<std::string> outs = {sinkName + ":in_1", sinkName + ":in_2"};
        show().midiOutA = 2;
        show().midiOutB = 3;
        show().midiInDevice = 1;
        midiportnames::choose(midiportnames::Port::OutA, 2, outs, 0);
        midiportnames::choose(midiportnames::Port::OutB, 3, outs, 1);
        midiportnames::choose(midiportnames::Port::In, 1, {sourceName + ":out"}, 0);

        std::unique_ptr<MidiSink> sink;
        std::unique_ptr<MidiSource> source;
        const auto registerDevices = [&] {
            sink = std::make_unique<MidiSink>(sinkName, 2);
            source = std::make_unique<MidiSource>(sourceName);
        };
        if (c.devicesAt == 0) registerDevices();
        ASSERT_TRUE(c.devicesAt > 0 || (sink->ok() && source->ok()));
        win<Imidiout>().OpenMIDI();
        win<Imidiin>().MIDIINOpen();

        const auto linked = [&] {
            midi::MidiInPort& in = midi.input();
            return midi.port(PortId::A).isOpen() && midi.port(PortId::B).isOpen() &&
                   in.state() == midi::MidiInPort::Receiving && in.deviceName() == sourceName + ":out";
        };
        // Devices missing at the settle have had their box by the time they come.
        std::size_t boxesBefore = 0;
        // Virtual time goes on a look at a time; the devices register and
        // the open is let go at their moments.
        for (int t = kTick; t <= c.devicesAt + c.openFor + 2 * kTick; t += kTick) {
            time().advance(kTick);
            QCoreApplication::processEvents();
            if (t == c.devicesAt) {
                boxesBefore = prompter().boxes().size();
                registerDevices();
                ASSERT_TRUE(sink->ok() && source->ok());
            }
            if (t == c.devicesAt + c.openFor) letGo.go();
        }
        letGo.go();
        // The client comes in its own time; the ports' looks go on meanwhile.
        EXPECT_TRUE(waitFor(
            [&] {
                time().advance(kTick);
                QCoreApplication::processEvents();
                return linked() || prompter().boxes().size() > boxesBefore;
            },
            sound::test::kServerPatienceMs));
        EXPECT_TRUE(linked()) << "A " << midi.port(PortId::A).isOpen() << ", B " << midi.port(PortId::B).isOpen()
                              << ", in " << midi.input().deviceName();
        EXPECT_EQ(prompter().boxes().size(), boxesBefore) << "a box after the devices came: "
                                                          << prompter().boxes().back().text.toStdString();
        if (c.devicesAt < settle) EXPECT_EQ(boxesBefore, 0u);
        EXPECT_GE(opens->load(), 1) << "the client's open was never held";
        // Each port's messages reach its own device. A Note On is a start:
        // a loaded server that stands still past the program's limit, or
        // loses the cycle it went in, rightly has it dropped or lost, and
        // the program names it in its log; it is sent again then. One
        // neither arrived nor named fails.
        const auto named = [&] {
            const auto lines = log().lines();
            return std::count_if(lines.begin(), lines.end(), [](const LogRecord& r) {
                return r.text.contains(QLatin1String("(the last: 90 3"));
            });
        };
        bool arrived = false;
        for (int round = 0; round < 8 && !arrived; ++round) {
            const auto namedBefore = named();
            win<Imidiout>().MIDISendNow(0x90, 60, 1, QStringLiteral("A"));
            win<Imidiout>().MIDISendNow(0x90, 61, 1, QStringLiteral("B"));
            bool lost = false;
            ASSERT_TRUE(waitFor(
                [&] {
                    arrived = sink->count(0) >= 1 && sink->count(1) >= 1;
                    if (!arrived) {
                        jack::watchTick();
                        lost = named() > namedBefore;
                    }
                    return arrived || lost;
                },
                sound::test::kServerPatienceMs))
                << sink->count(0) << " and " << sink->count(1) << " arrived, and the program named no start as lost";
            // Named as maybe lost, they may still have gone: looked at again
            // once the sink has run on.
            if (!arrived && sink->runCycles(50)) arrived = sink->count(0) >= 1 && sink->count(1) >= 1;
        }
        ASSERT_TRUE(arrived) << "the loaded server lost the Note Ons in every round";
        EXPECT_EQ(sink->events(0).front(), (midi::test::Bytes{0x90, 60, 1}));
        EXPECT_EQ(sink->events(1).front(), (midi::test::Bytes{0x90, 61, 1}));

        win<Imidiout>().closeMIDI();
        show().midiInDevice = 0;
        win<Imidiin>().MIDIINOpen();
        prompter().clear();
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace zel::test
