// The ports (Out A, Out B, the input) against devices on the JACK test
// server that come late, go, or change with the show: each port links to
// its own device by itself, none closes another, and no box stands once a
// device is listed.

#include "api/imidiin.h"
#include "api/imidiout.h"
#include "core/midiportnames.h"
#include "core/show.h"
#include "core/showevents.h"
#include "core/win.h"
#include "midi/midiin.h"
#include "midi/portnotices.h"
#include "midi/serverwait.h"
#include "platform/jackserver.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/sound/servertest.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace zel::test {
namespace {

using midi::JackMidiSystem;
using midi::PortId;
using midi::test::Activate;
using midi::test::MidiSink;
using midi::test::MidiSource;
using midi::test::uniqueName;
using midiportnames::Port;
using sound::test::waitFor;

class LateDevices : public ZelTest {
protected:
    zel::sound::test::JackTurn turn;  // see JackTurn

    // Whether the port is linked to device now.
    static bool linked(JackMidiSystem& midi, Port port, const std::string& device) {
        if (port == Port::In) {
            const midi::MidiInPort& in = midi.input();
            return in.state() == midi::MidiInPort::Receiving && in.deviceName() == device && !in.peerAway();
        }
        const midi::MidiOutPort& out = midi.port(port == Port::OutA ? PortId::A : PortId::B);
        return out.isOpen() && out.deviceName() == device && !out.peerAway();
    }

    // One look of the ports in virtual time.
    void tick(int ms = 250) {
        time().advance(ms);
        QCoreApplication::processEvents();
    }

    // A Note On through each output reaches its own device. A loaded server
    // may rightly drop or lose one (the program names it in its log): sent
    // again then; one neither arrived nor named fails.
    void notesArrive(const MidiSink& a, int aInput, const MidiSink& b, int bInput) {
        const auto named = [&] {
            const auto lines = log().lines();
            return std::count_if(lines.begin(), lines.end(), [](const LogRecord& r) {
                return r.text.contains(QLatin1String("(the last: 90 3"));
            });
        };
        const std::size_t aBefore = a.count(aInput), bBefore = b.count(bInput);
        bool arrived = false;
        for (int round = 0; round < 8 && !arrived; ++round) {
            const auto namedBefore = named();
            win<Imidiout>().MIDISendNow(0x90, 60, 1, QStringLiteral("A"));
            win<Imidiout>().MIDISendNow(0x90, 61, 1, QStringLiteral("B"));
            bool lost = false;
            ASSERT_TRUE(waitFor(
                [&] {
                    arrived = a.count(aInput) > aBefore && b.count(bInput) > bBefore;
                    if (!arrived) {
                        jack::watchTick();
                        lost = named() > namedBefore;
                    }
                    return arrived || lost;
                },
                sound::test::kServerPatienceMs))
                << "the Note Ons neither arrived nor were named as lost";
            if (!arrived && a.runCycles(50) && b.runCycles(50))
                arrived = a.count(aInput) > aBefore && b.count(bInput) > bBefore;
        }
        ASSERT_TRUE(arrived) << "the loaded server lost the Note Ons in every round";
        EXPECT_EQ(a.events(aInput).at(aBefore), (midi::test::Bytes{0x90, 60, 1}));
        EXPECT_EQ(b.events(bInput).at(bBefore), (midi::test::Bytes{0x90, 61, 1}));
    }

    // Each port's device chosen by name (Out A, Out B, the input): the
    // names decide, wherever the list has them.
    static void chooseByName(const std::array<std::string, 3>& devices) {
        show().midiOutA = 2;
        show().midiOutB = 3;
        show().midiInDevice = 1;
        midiportnames::choose(Port::OutA, 2, {devices[0], devices[1]}, 0);
        midiportnames::choose(Port::OutB, 3, {devices[0], devices[1]}, 1);
        midiportnames::choose(Port::In, 1, {devices[2]}, 0);
    }
    static bool allLinked(JackMidiSystem& midi, const std::array<std::string, 3>& devices) {
        for (std::size_t p = 0; p < devices.size(); ++p)
            if (!linked(midi, static_cast<Port>(p), devices[p])) return false;
        return true;
    }

    void closeAll() {
        win<Imidiout>().closeMIDI();
        show().midiInDevice = 0;
        win<Imidiin>().MIDIINOpen();
        registry().setWindowShown(WindowId::Settings, false);
        prompter().whileOpen = nullptr;
        prompter().clear();
    }
};

constexpr std::array<Port, 3> kPorts{Port::OutA, Port::OutB, Port::In};
const char* shownName(Port p) { return p == Port::OutA ? "MIDI Out A" : p == Port::OutB ? "MIDI Out B" : "MIDI In"; }

// A device whose ports are listed a moment before its client runs (a
// bridge slow to start: the server refuses to link them meanwhile), listed
// before the ports open, before the settle, at it and after it, for each
// port and for all three at once, its client running 0 to 5 s after its
// ports are listed: every port links to its device; a port whose device
// was there all along is linked all along; no box stands once the device is
// listed, and the input's box brings no Settings for a device that is there.
TEST_F(LateDevices, EveryPortLinksToADeviceListedBeforeItsClientRuns) {
    JackMidiSystem& midi = midi::test::useJackMidi();
    ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(midi), "the JACK test server");
    const int settle = static_cast<int>(midiwait::kSettle.count());
    const int told = static_cast<int>((midiwait::kWatchEvery + midiwait::kRetryEvery).count());
    // The devices of the ports that are not late, there all along.
    MidiSink steadySink(uniqueName("steady"), 2);
    MidiSource steadySource(uniqueName("steadyin"));
    ASSERT_TRUE(steadySink.ok() && steadySource.ok());
    const std::array<std::string, 3> steady{steadySink.port(0), steadySink.port(1), steadySource.port()};

    struct Late {
        const char* what;
        std::array<bool, 3> ports;  // Out A, Out B, the input
    };
    const Late lates[] = {
        {"Out A", {true, false, false}},
        {"Out B", {false, true, false}},
        {"the input", {false, false, true}},
        {"all three", {true, true, true}},
    };
    const int listedAts[] = {0, settle - 500, settle, settle + 250, settle + 1500};
    const int aparts[] = {0, 750, 2000, 3500, 5000};
    for (const Late& late : lates)
        for (const int listedAt : listedAts)
            for (const int apart : aparts) {
                SCOPED_TRACE(testing::Message()
                             << "late: " << late.what << "; its ports listed " << listedAt
                             << " ms after the opening (0: before it), its client running " << apart
                             << " ms after that (replay: this case of the table)");
                const std::string sinkName = uniqueName("late"), sourceName = uniqueName("latein");
                const std::array<std::string, 3> lateNames{sinkName + ":in_1", sinkName + ":in_2", sourceName + ":out"};
                std::array<std::string, 3> expected;
                for (std::size_t p = 0; p < 3; ++p) expected[p] = late.ports[p] ? lateNames[p] : steady[p];
                chooseByName(expected);

                std::unique_ptr<MidiSink> sink;
                std::unique_ptr<MidiSource> source;
                int t = 0;
                bool listed = false, running = false;
                std::array<bool, 3> wasLinked{};
                bool boxOpen = false;
                const auto step = [&] {
                    t += 250;
                    if (t == listedAt) {
                        sink = std::make_unique<MidiSink>(sinkName, 2, std::string(), Activate::later);
                        source = std::make_unique<MidiSource>(sourceName, std::string(), Activate::later);
                        listed = true;
                    }
                    if (listed && !running && t >= listedAt + apart) {
                        ASSERT_TRUE(sink->activate() && source->activate());
                        running = true;
                    }
                    tick();
                    for (std::size_t p = 0; p < 3; ++p) {
                        const bool now = linked(midi, kPorts[p], expected[p]);
                        EXPECT_FALSE(wasLinked[p] && !now) << shownName(kPorts[p]) << " closed at " << t << " ms";
                        wasLinked[p] = wasLinked[p] || now;
                    }
                    EXPECT_FALSE(boxOpen && listed && t > listedAt + told)
                        << "a box stands at " << t << " ms, its device listed since " << listedAt << " ms";
                };
                // A box stays until the program takes it down, as an
                // operator who leaves it would; its loop runs the steps.
                prompter().whileOpen = [&](const PromptRecord&) {
                    const std::size_t at = prompter().records.size() - 1;
                    boxOpen = true;
                    while (!prompter().records.at(at).withdrawn && t < listedAt + apart + 60000 && !HasFailure())
                        step();
                    boxOpen = false;
                };
                if (listedAt == 0) {
                    sink = std::make_unique<MidiSink>(sinkName, 2, std::string(), Activate::later);
                    source = std::make_unique<MidiSource>(sourceName, std::string(), Activate::later);
                    ASSERT_TRUE(sink->ok() && source->ok());
                    listed = true;
                    if (apart == 0) {
                        ASSERT_TRUE(sink->activate() && source->activate());
                        running = true;
                    }
                }
                win<Imidiout>().OpenMIDI();
                win<Imidiin>().MIDIINOpen();
                while (!running && !HasFailure()) step();
                // The program's client comes in its own time; the looks go on.
                EXPECT_TRUE(waitFor(
                    [&] {
                        step();
                        return allLinked(midi, expected) || HasFailure();
                    },
                    sound::test::kServerPatienceMs));
                for (Port p : kPorts)
                    EXPECT_TRUE(linked(midi, p, expected[static_cast<std::size_t>(p)])) << shownName(p);
                EXPECT_FALSE(registry().windowShown(WindowId::Settings)) << "Settings opened for a device that is there";
                for (Port p : kPorts)
                    EXPECT_FALSE(platform().prompter().noticeStanding(portnotices::key(shownName(p))))
                        << shownName(p) << " linked says it goes nowhere";
                if (!HasFailure())
                    notesArrive(late.ports[0] ? *sink : steadySink, 0, late.ports[1] ? *sink : steadySink, 1);
                closeAll();
                if (HasFailure()) return;
            }
}

// The named devices of all three ports lost mid-show, and the Settings'
// OK with the ports left as they were, at moments around the ports' watch:
// no box and no Settings, each port says it goes nowhere naming its
// device, never links elsewhere, and links to it again once it is back.
TEST_F(LateDevices, APortLeftAsItWasWaitsForItsNamedDeviceThroughTheSettingsOk) {
    JackMidiSystem& midi = midi::test::useJackMidi();
    ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(midi), "the JACK test server");
    const int watch = midiin::kPeerWatchMs;
    for (const int okAfter : {0, 250, watch, watch + 250, 2500}) {
        SCOPED_TRACE(testing::Message() << "OK " << okAfter << " ms after the devices went");
        const std::string sinkName = uniqueName("named"), sourceName = uniqueName("namedin");
        auto sink = std::make_unique<MidiSink>(sinkName, 2);
        auto source = std::make_unique<MidiSource>(sourceName);
        ASSERT_TRUE(sink->ok() && source->ok());
        const std::array<std::string, 3> devices{sink->port(0), sink->port(1), source->port()};
        chooseByName(devices);
        win<Imidiout>().OpenMIDI();
        win<Imidiin>().MIDIINOpen();
        const auto all = [&] { return allLinked(midi, devices); };
        ASSERT_TRUE(waitFor(
            [&] {
                tick();
                return all();
            },
            sound::test::kServerPatienceMs));
        sink.reset();
        source.reset();
        for (int t = 0; t < okAfter; t += 250) tick();
        // The Settings' OK with every port as shown: the settings and the
        // names as they were, the ports opened again.
        win<Imidiout>().OpenMIDI();
        win<Imidiin>().MIDIINOpen();
        for (int t = 0; t < static_cast<int>(midiwait::kSettle.count()) + 2000; t += 250) {
            tick();
            for (Port p : kPorts) EXPECT_FALSE(linked(midi, p, devices[static_cast<std::size_t>(p)]));
        }
        EXPECT_TRUE(prompter().boxes().empty()) << prompter().boxes().front().text.toStdString();
        EXPECT_FALSE(registry().windowShown(WindowId::Settings));
        for (Port p : kPorts) {
            const std::size_t i = static_cast<std::size_t>(p);
            bool said = false;
            for (const PromptRecord& r : prompter().standingNotices())
                said = said || r.text == portnotices::text(shownName(p), QString::fromStdString(devices[i]));
            EXPECT_TRUE(said) << shownName(p) << " does not say it waits for " << devices[i];
        }
        // Back under the same names: linked by themselves.
        sink = std::make_unique<MidiSink>(sinkName, 2);
        source = std::make_unique<MidiSource>(sourceName);
        ASSERT_TRUE(sink->ok() && source->ok());
        EXPECT_TRUE(waitFor(
            [&] {
                tick();
                return all();
            },
            sound::test::kServerPatienceMs));
        EXPECT_TRUE(prompter().boxes().empty());
        if (!HasFailure()) notesArrive(*sink, 0, *sink, 1);
        closeAll();
        if (HasFailure()) return;
    }
}

// Out A's and the input's devices lost mid-show, then another show opened
// whose ports have the same settings (no names known here for either show):
// each port opens on the device at its position as that show says, not
// waiting for the first show's device.
TEST_F(LateDevices, AnotherShowOpenedAfterALossOpensItsPortsAsItSays) {
    JackMidiSystem& midi = midi::test::useJackMidi();
    ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(midi), "the JACK test server");
    for (const int openAfter : {0, midiin::kPeerWatchMs + 250, 3000}) {
        SCOPED_TRACE(testing::Message() << "the other show opened " << openAfter << " ms after the loss");
        // The first show's devices, then the second's: once the first's go,
        // the second's stand at the positions the first's had.
        auto first = std::make_unique<MidiSink>(uniqueName("first"), 1);
        auto firstSource = std::make_unique<MidiSource>(uniqueName("firstin"));
        ASSERT_TRUE(first->ok() && firstSource->ok());
        const int outA = midi::test::listedOutput(midi, first->port(0)) + 2;
        const int in = midi::test::listedInput(midi, firstSource->port()) + 1;
        MidiSink second(uniqueName("second"), 2);
        MidiSource secondSource(uniqueName("secondin"));
        ASSERT_TRUE(second.ok() && secondSource.ok());
        ASSERT_GE(outA, 2);
        ASSERT_GE(in, 1);
        const std::string firstA = first->port(0), firstIn = firstSource->port();
        // The first show: at those settings, by their positions.
        show().midiOutA = static_cast<int16_t>(outA);
        show().midiOutB = 0;
        show().midiInDevice = static_cast<int16_t>(in);
        midiportnames::choose(Port::OutA, outA, {}, -1);
        midiportnames::choose(Port::In, in, {}, -1);
        win<Imidiout>().OpenMIDI();
        win<Imidiin>().MIDIINOpen();
        ASSERT_TRUE(waitFor(
            [&] {
                tick();
                return linked(midi, Port::OutA, firstA) && linked(midi, Port::In, firstIn);
            },
            sound::test::kServerPatienceMs));
        first.reset();
        firstSource.reset();
        for (int t = 0; t < openAfter; t += 250) tick();
        // Another show read and swapped in, then its ports opened as the
        // show's opening does.
        announceShowReplacing(show());
        show().showPath = QDir(QDir::tempPath()).filePath(QString::fromStdString(uniqueName("other")) + ".zsc");
        show().midiOutA = static_cast<int16_t>(outA);
        show().midiOutB = 0;
        show().midiInDevice = static_cast<int16_t>(in);
        announceShowReplaced(show());
        ASSERT_EQ(midi::test::listedOutput(midi, second.port(0)) + 2, outA) << "the server lists in another order";
        ASSERT_EQ(midi::test::listedInput(midi, secondSource.port()) + 1, in) << "the server lists in another order";
        win<Imidiout>().OpenMIDI();
        win<Imidiin>().MIDIINOpen();
        EXPECT_TRUE(waitFor(
            [&] {
                tick();
                return linked(midi, Port::OutA, second.port(0)) && linked(midi, Port::In, secondSource.port());
            },
            sound::test::kServerPatienceMs))
            << "Out A on \"" << midi.port(PortId::A).deviceName() << "\", the input on \""
            << midi.input().deviceName() << "\"";
        EXPECT_FALSE(platform().prompter().noticeStanding(portnotices::key("MIDI Out A")));
        EXPECT_FALSE(platform().prompter().noticeStanding(portnotices::key("MIDI In")));
        if (!HasFailure()) {
            const std::size_t before = second.count(0);
            bool arrived = false;
            for (int round = 0; round < 8 && !arrived; ++round) {
                win<Imidiout>().MIDISendNow(0x90, 62, 1, QStringLiteral("A"));
                arrived = waitFor([&] { return second.count(0) > before; }, sound::test::kServerPatienceMs / 8);
            }
            EXPECT_TRUE(arrived) << "the GO's note went nowhere";
        }
        closeAll();
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace zel::test
