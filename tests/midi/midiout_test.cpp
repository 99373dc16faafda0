// The MIDI output ports on the recording backend: which devices OpenMIDI
// opens from the show's settings and what it tells the operator, the port
// text rule, what the panic and machine-control operations send and in which
// order (the Machine Control window that reaches them is tested with the
// windows, the MIDI menu's items with the main window's:
// tests/ui/midimenu_test.cpp).

#include "midi/midiwire.h"
#include "midi/serverwaittest.h"

#include <gmock/gmock.h>
#include <algorithm>
#include <functional>
#include <optional>

namespace zel::test {
namespace {

TEST_F(MidiOutTest, OpenMIDIOpensEachPortOnTheDeviceItsSettingNamesAndKeepsTheSettings) {
    struct Case {
        const char* what;
        std::size_t devices;
        int16_t a, b;
        std::optional<PortId> refused;  // the backend refuses to open this port
        std::string onA, onB;           // empty: closed
        int boxes;
        const char* logged = nullptr;  // a warning the log has
    };
    const char* const sameDevice = "MIDI Out B: the show sets it to the device of MIDI Out A";
    const Case cases[] = {
        {"no device chosen", 3, 0, 0, {}, "", "", 0},
        {"the mapper is the first device", 3, 1, 0, {}, "Synth", "", 0},
        {"d + 1 is the last device", 3, 4, 2, {}, "Sampler", "Synth", 0},
        {"d + 2 is out of range; the other port still opens", 3, 5, 3, {}, "", "Desk", 1},
        {"both out of range: a box each", 3, 5, 9, {}, "", "", 2},
        {"far out of range waits for its device", 3, 2, 32767, {}, "Synth", "", 1,
         "The MIDI device of a port is not there"},
        // Listed, a device that refuses is not there yet: tried on, no box,
        // and the other port open.
        {"a refused open closes no other port, and no box", 3, 2, 3, PortId::B, "Synth", "", 0},
        {"the mapper without devices cannot open", 0, 1, 0, {}, "", "", 1},
        // Settings no device can stand for, from a damaged or hand-made
        // show: B at A's device would put both outputs on one device (the
        // Settings refuse it), and a negative setting names none (it is not
        // the mapper). The port opens as at none, the log says why, the box
        // says a port cannot be opened (once for the opening), and the
        // other port opens as set.
        {"both on one device", 3, 3, 3, {}, "Desk", "", 1, sameDevice},
        {"both on the mapper", 3, 1, 1, {}, "Synth", "", 1, sameDevice},
        {"A negative", 3, -5, 3, {}, "", "Desk", 1, "MIDI Out A: the show's setting -5 names no device"},
        {"A one below none", 3, -1, 0, {}, "", "", 1, "MIDI Out A: the show's setting -1 names no device"},
        {"B at the lowest", 3, 2, -32768, {}, "Synth", "", 1, "MIDI Out B: the show's setting -32768 names no device"},
        {"both negative and equal", 3, -2, -2, {}, "", "", 1, "MIDI Out B: the show's setting -2 names no device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useDevices({kDevices.begin(), kDevices.begin() + static_cast<std::ptrdiff_t>(c.devices)});
        // Whatever was open before is closed first.
        midi().port(PortId::A).selectDevice(-1);
        if (c.devices > 0) midi().port(PortId::A).open();
        const std::optional<PortId> refused = c.refused;
        midi().setOpenRefusal([refused](PortId p, const std::string&) { return refused == p; });
        prompter().clear();
        log().clear();
        show().midiOutA = c.a;
        show().midiOutB = c.b;

        out().OpenMIDI();
        // A device missing or refused is told once its server has answered for the settle.
        pastTheSettle();

        EXPECT_EQ(openOn(PortId::A), c.onA);
        EXPECT_EQ(openOn(PortId::B), c.onB);
        EXPECT_EQ(portBoxes(), c.boxes);
        EXPECT_EQ(prompter().boxes().size(), static_cast<std::size_t>(c.boxes));
        // A device missing tonight is no reason to forget it at the next save.
        EXPECT_EQ(show().midiOutA, c.a);
        EXPECT_EQ(show().midiOutB, c.b);
        if (c.logged) {
            const auto lines = log().lines();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogRecord& r) {
                return r.level == LogLevel::Warning && r.text.contains(QLatin1String(c.logged));
            })) << "no warning with: " << c.logged;
        }
    }
}

// A show that opens no port lists no device (with JACK each listing opens a
// client of its own).
TEST_F(MidiOutTest, OpeningNoPortListsNoDevice) {
    const struct {
        int16_t a, b;
        bool lists;
    } cases[] = {{0, 0, false}, {2, 0, true}, {0, 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "/" << c.b);
        const int before = midi().listings();
        openPorts(c.a, c.b);
        EXPECT_EQ(midi().listings() > before, c.lists);
        EXPECT_EQ(openOn(PortId::A).empty(), c.a == 0);
    }
}

TEST_F(MidiOutTest, ThePortTextBChoosesPortBAndEveryOtherTextPortA) {
    openPorts(2, 3);
    const struct {
        const char* text;
        PortId port;
    } cases[] = {{"B", PortId::B}, {"A", PortId::A}, {"b", PortId::A}, {"", PortId::A}, {" B", PortId::A}};
    for (const auto& c : cases) {
        midi().clear();
        out().MIDISendNow(0x90, 60, 100, QString::fromLatin1(c.text));
        EXPECT_THAT(midi().wire(), ::testing::ElementsAre(std::pair{c.port, Bytes{0x90, 60, 100}}))
            << '"' << c.text << '"';
    }
    // A closed port and a data byte beyond 127 send nothing, and say nothing.
    midi().clear();
    out().MIDISendNow(0x90, 60, 128, "A");
    midi().port(PortId::B).close();
    out().MIDISendNow(0x90, 60, 100, "B");
    EXPECT_TRUE(midi().wire().empty());
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(MidiOutTest, PanicAndMachineControlServeEachOpenPortAFirstThenB) {
    struct Op {
        const char* what;
        std::function<void(Imidiout&)> run;
        std::vector<Bytes> perPort;
    };
    const Op ops[] = {
        {"ALLNOTESOFF", [](Imidiout& o) { o.ALLNOTESOFF(); }, onEveryChannel(0xB0, 123)},
        {"resetcontrollers", [](Imidiout& o) { o.resetcontrollers(); }, onEveryChannel(0xB0, 121)},
        {"EveryNoteOff", [](Imidiout& o) { o.EveryNoteOff(); }, everyNoteOff()},
        {"MMC Stop", [](Imidiout& o) { o.MIDISendMMC(1); }, mmc(1)},
        {"MMC Record Strobe", [](Imidiout& o) { o.MIDISendMMC(6); }, mmc(6)},
        {"MMC 3 is no transport command", [](Imidiout& o) { o.MIDISendMMC(3); }, {}},
    };
    const struct {
        int16_t a, b;
        std::vector<PortId> open;
    } portSets[] = {{2, 3, {PortId::A, PortId::B}}, {0, 3, {PortId::B}}, {2, 0, {PortId::A}}, {0, 0, {}}};
    for (const auto& ports : portSets)
        for (const Op& op : ops) {
            SCOPED_TRACE(testing::Message() << op.what << " with A=" << ports.a << " B=" << ports.b);
            openPorts(ports.a, ports.b);
            op.run(out());
            std::vector<std::pair<PortId, Bytes>> expected;
            for (PortId p : ports.open)
                for (const Bytes& m : op.perPort) expected.emplace_back(p, m);
            EXPECT_EQ(midi().wire(), expected);
        }
    EXPECT_TRUE(prompter().boxes().empty());
}

// A server that has not answered yet is no missing device: port A waits for
// it, one notice says so, and the box comes only for a device the answering
// server lacks once it has had time to list it.
TEST_F(MidiOutTest, PortsWaitForAServerThatHasNotAnsweredAndOpenWhenItDoes) {
    ServerWaitRig rig{midi(),
                      time(),
                      prompter(),
                      [&] { midi().setDevices(kDevices); },
                      [&] { openPorts(2, 0); },
                      [&] { out().closeMIDI(); },
                      [&] { return openOn(PortId::A) == kDevices[0]; },
                      [&] { return portBoxes(); }};
    for (const ServerWaitCase& c : sweptServerWaitCases()) {
        midi().setDevices({});
        runServerWaitCase(c, rig);
        EXPECT_TRUE(openOn(PortId::B).empty());
    }
}

// Both ports' devices missing: a box for each, the second only once the
// first is answered, never one on the other however long the first stands;
// both ports open when their devices come, and no box more.
TEST_F(MidiOutTest, EachPortsMissingDeviceHasOneBoxAndTheSecondWaitsForTheFirst) {
    useDevices({});
    holdBoxesOpen(prompter(), time(), 3000);
    show().midiOutA = 2;
    show().midiOutB = 3;
    out().OpenMIDI();
    pastTheSettle();
    prompter().whileOpen = nullptr;
    EXPECT_EQ(portBoxes(), 2);
    midi().setDevices(kDevices);
    pastTheSettle();
    EXPECT_EQ(openOn(PortId::A), kDevices[0]);
    EXPECT_EQ(openOn(PortId::B), kDevices[1]);
    EXPECT_EQ(portBoxes(), 2);
}

TEST_F(MidiOutTest, DestroyingThePortsOwnerClosesBothPorts) {
    openPorts(2, 3);
    ASSERT_TRUE(midi().port(PortId::A).isOpen() && midi().port(PortId::B).isOpen());
    reg().reset();
    EXPECT_FALSE(midi().port(PortId::A).isOpen());
    EXPECT_FALSE(midi().port(PortId::B).isOpen());
}

}  // namespace
}  // namespace zel::test
