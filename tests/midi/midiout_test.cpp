// The MIDI output ports on the recording backend: which devices OpenMIDI
// opens from the show's settings and what it tells the operator, the port
// text rule, what the panic and machine-control operations send and in which
// order, and the Machine Control window and MIDI menu that reach them.

#include "api/midiout.h"
#include "core/show.h"
#include "core/win.h"
#include "fakes/midiout.h"
#include "midi/machinecontrol.h"
#include "midi/midiout.h"
#include "platform/clock.h"
#include "platform/midi/fakemidi.h"
#include "support/zeltest.h"
#include "ui/zel.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <gmock/gmock.h>
#include <optional>

namespace zel {
namespace {

using midi::FakeMidiSystem;
using midi::PortId;
using Bytes = std::vector<std::uint8_t>;
using test::ZelTest;

// The recording backend, read as one log of every message taken on either
// port, in the order the program handed them over: each port's messages in
// their own order, merged by the moment each was sent (each port has a sender
// of its own, so the order in which the two devices take them is their own).
class OrderedMidi : public FakeMidiSystem {
public:
    using FakeMidiSystem::FakeMidiSystem;

    std::vector<std::pair<PortId, Bytes>> wire() const {
        struct Entry {
            std::chrono::nanoseconds at;
            PortId port;
            Bytes bytes;
        };
        std::vector<Entry> all;
        for (PortId p : {PortId::A, PortId::B})
            for (Taken& t : taken(p)) all.push_back({t.at, p, std::move(t.bytes)});
        std::stable_sort(all.begin(), all.end(), [](const Entry& x, const Entry& y) { return x.at < y.at; });
        std::vector<std::pair<PortId, Bytes>> out;
        for (Entry& e : all) out.emplace_back(e.port, std::move(e.bytes));
        return out;
    }
};

const std::vector<std::string> kDevices{"Synth", "Desk", "Sampler"};

class MidiOutTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        useDevices(kDevices);
    }
    void useDevices(std::vector<std::string> devices) {
        auto m = std::make_unique<OrderedMidi>(std::make_shared<SteadyClock>(), std::move(devices));
        midi_ = m.get();
        platform().setMidi(std::move(m));
    }
    OrderedMidi& midi() { return *midi_; }
    Imidiout& out() { return win<Imidiout>(); }
    // The device a port is open on; empty when closed.
    std::string openOn(PortId p) { return midi().port(p).deviceName(); }
    void openPorts(int16_t a, int16_t b) {
        show().midiOutA = a;
        show().midiOutB = b;
        out().OpenMIDI();
        midi().clear();
    }
    int portBoxes() {
        int n = 0;
        for (const PromptRecord& r : prompter().boxes())
            n += r.text == midiout::kPortsBoxText && r.title == midiout::kPortsBoxTitle && r.icon == MsgIcon::Critical;
        return n;
    }

private:
    OrderedMidi* midi_ = nullptr;
};

TEST_F(MidiOutTest, OpenMIDIOpensEachPortOnTheDeviceItsSettingNamesAndKeepsTheSettings) {
    struct Case {
        const char* what;
        std::size_t devices;
        int16_t a, b;
        std::optional<PortId> refused;  // the backend refuses to open this port
        std::string onA, onB;           // empty: closed
        int boxes;
    };
    const Case cases[] = {
        {"no device chosen", 3, 0, 0, {}, "", "", 0},
        {"the mapper is the first device", 3, 1, 0, {}, "Synth", "", 0},
        {"d + 1 is the last device", 3, 4, 2, {}, "Sampler", "Synth", 0},
        {"both on one device", 3, 3, 3, {}, "Desk", "Desk", 0},
        {"d + 2 is out of range; the other port still opens", 3, 5, 3, {}, "", "Desk", 1},
        {"both out of range: a box each", 3, 5, 9, {}, "", "", 2},
        {"a refused open closes both, one box", 3, 2, 3, PortId::B, "", "", 1},
        {"the mapper without devices cannot open", 0, 1, 0, {}, "", "", 1},
    };
    int refusals = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useDevices({kDevices.begin(), kDevices.begin() + static_cast<std::ptrdiff_t>(c.devices)});
        // Whatever was open before is closed first.
        midi().port(PortId::A).selectDevice(-1);
        if (c.devices > 0) midi().port(PortId::A).open();
        const std::optional<PortId> refused = c.refused;
        midi().setOpenRefusal([refused](PortId p, const std::string&) { return refused == p; });
        prompter().clear();
        show().midiOutA = c.a;
        show().midiOutB = c.b;

        out().OpenMIDI();

        EXPECT_EQ(openOn(PortId::A), c.onA);
        EXPECT_EQ(openOn(PortId::B), c.onB);
        EXPECT_EQ(portBoxes(), c.boxes);
        EXPECT_EQ(prompter().boxes().size(), static_cast<std::size_t>(c.boxes));
        // A device missing tonight is no reason to forget it at the next save.
        EXPECT_EQ(show().midiOutA, c.a);
        EXPECT_EQ(show().midiOutB, c.b);
        refusals += c.refused.has_value() || (c.devices == 0 && c.a == 1);
    }
    expectSkipped(refusals);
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
        EXPECT_THAT(midi().wire(), ::testing::ElementsAre(std::pair{c.port, Bytes{0x90, 60, 100}})) << '"' << c.text << '"';
    }
    // A closed port and a data byte beyond 127 send nothing, and say nothing.
    midi().clear();
    out().MIDISendNow(0x90, 60, 128, "A");
    midi().port(PortId::B).close();
    out().MIDISendNow(0x90, 60, 100, "B");
    EXPECT_TRUE(midi().wire().empty());
    EXPECT_TRUE(prompter().boxes().empty());
}

// What one port gets from each operation.
std::vector<Bytes> onEveryChannel(int status, int data1) {
    std::vector<Bytes> out;
    for (int c = 0; c < 16; ++c) out.push_back({static_cast<std::uint8_t>(status + c), static_cast<std::uint8_t>(data1), 0});
    return out;
}
std::vector<Bytes> everyNoteOff() {
    std::vector<Bytes> out;
    for (int c = 0; c < 16; ++c)
        for (int n = 0; n < 128; ++n) out.push_back({static_cast<std::uint8_t>(0x80 + c), static_cast<std::uint8_t>(n), 0});
    return out;
}
std::vector<Bytes> mmc(std::uint8_t command) { return {{0xF0, 0x7F, 0x7F, 0x06, command, 0xF7}}; }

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

TEST_F(MidiOutTest, DestroyingThePortsOwnerClosesBothPorts) {
    openPorts(2, 3);
    ASSERT_TRUE(midi().port(PortId::A).isOpen() && midi().port(PortId::B).isOpen());
    reg().reset();
    EXPECT_FALSE(midi().port(PortId::A).isOpen());
    EXPECT_FALSE(midi().port(PortId::B).isOpen());
}

TEST_F(MidiOutTest, EachMachineControlButtonSendsItsTransportCommand) {
    openPorts(2, 0);
    auto* window = reg().get<machineControl>(WindowId::machineControl);
    ASSERT_NE(window, nullptr);
    const struct {
        QAbstractButton* button;
        std::uint8_t command;
    } cases[] = {{window->mmcRec, 6}, {window->mmcRwd, 5}, {window->mmcFwd, 4}, {window->mmcStop, 1},
                 {window->mmcPlay, 2}};
    for (const auto& c : cases) {
        midi().clear();
        c.button->click();
        EXPECT_THAT(midi().wire(), ::testing::ElementsAre(std::pair{PortId::A, mmc(c.command).front()}))
            << c.button->objectName().toStdString();
    }
}

class MidiMenuTest : public MidiOutTest {
protected:
    Zel* z() { return reg().main<Zel>(); }
    void trigger(Cmd c) {
        QAction* a = z()->action(c);
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
    }
};

TEST_F(MidiMenuTest, MachineControlOpensTickedAndClosingItUnticksAndDestroysIt) {
    for (int round = 0; round < 2; ++round) {
        trigger(Cmd::mnuMachineControl);
        ASSERT_TRUE(reg().windowLoaded(WindowId::machineControl));
        EXPECT_TRUE(reg().loadedWindow(WindowId::machineControl)->isVisibleTo(z()));
        EXPECT_TRUE(reg().windowShown(WindowId::machineControl));
        EXPECT_TRUE(z()->action(Cmd::mnuMachineControl)->isChecked());

        EXPECT_TRUE(reg().loadedWindow(WindowId::machineControl)->parentWidget()->close());
        QCoreApplication::sendPostedEvents();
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
        calls().clear();
        trigger(c.item);
        EXPECT_EQ(calls(), QStringList{c.call});
    }
}

TEST_F(MidiMenuTest, StopCurrentActionReachesThePorts) {
    openPorts(2, 0);
    trigger(Cmd::mnuStopCurrent);
    std::vector<std::pair<PortId, Bytes>> expected;
    for (const Bytes& m : onEveryChannel(0xB0, 123)) expected.emplace_back(PortId::A, m);
    expected.emplace_back(PortId::A, mmc(1).front());
    EXPECT_EQ(midi().wire(), expected);
}

}  // namespace
}  // namespace zel
