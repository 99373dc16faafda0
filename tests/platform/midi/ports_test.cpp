// The rules of the two MIDI output ports, on the recording backend with
// virtual time: what goes on the wire, which devices open, and how a device
// that takes nothing is waited for and then given up on.

#include "platform/midi/fakemidi.h"
#include "platform/platform.h"
#include "platform/virtualtime.h"
#include "support/zeltest.h"

#include <QtGlobal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zel::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Collects what the layer logs while alive.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            lines().push_back(m);
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static std::vector<QString>& lines() {
        static std::vector<QString> l;
        return l;
    }

private:
    QtMessageHandler previous_;
};

class MidiPorts : public ::testing::Test {
protected:
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>();
    FakeMidiSystem midi{time, {"Synth", "Desk", "Lights"}};
    MidiOutPort& a = midi.port(PortId::A);
    MidiOutPort& b = midi.port(PortId::B);

    void SetUp() override {
        midi.setPause([this] { time->advance(1); });
    }
    std::int64_t ms() const { return time->nowMs(); }
    void openOn(MidiOutPort& port, int device) {
        port.selectDevice(device);
        port.open();
    }
};

TEST_F(MidiPorts, AShortMessageCarriesTheDataBytesItsStatusGives) {
    openOn(a, 0);
    struct Case {
        int status, data1, data2;
        Bytes wire;  // empty: refused
    };
    const Case cases[] = {
        {0x90, 60, 100, {0x90, 60, 100}},  {0x80, 60, 0, {0x80, 60, 0}},     {0xA3, 1, 2, {0xA3, 1, 2}},
        {0xBF, 123, 0, {0xBF, 123, 0}},    {0xEF, 0, 127, {0xEF, 0, 127}},
        // Cn and Dn carry one data byte: a third byte would read as running
        // status; the unused second value is not even looked at.
        {0xC0, 5, 77, {0xC0, 5}},          {0xD9, 64, 300, {0xD9, 64}},
        {0xF1, 0x23, 9, {0xF1, 0x23}},     {0xF2, 1, 2, {0xF2, 1, 2}},       {0xF3, 4, 9, {0xF3, 4}},
        {0xF6, 1, 2, {0xF6}},              {0xF8, 1, 2, {0xF8}},             {0xFF, 0, 0, {0xFF}},
        // Refused: data bytes of 128 and above (or below 0) never reach the
        // wire, nor do values that are no status of a short message.
        {0x90, 128, 100, {}},              {0x90, 60, 128, {}},              {0xB0, -1, 0, {}},
        {0xC0, 200, 0, {}},                {0x7F, 1, 2, {}},                 {256, 1, 2, {}},
        {0xF0, 1, 2, {}},                  {0xF7, 1, 2, {}},
    };
    for (const Case& c : cases) {
        midi.clear();
        const bool sent = a.sendShort(c.status, c.data1, c.data2);
        EXPECT_EQ(sent, !c.wire.empty()) << c.status << " " << c.data1 << " " << c.data2;
        if (c.wire.empty()) EXPECT_THAT(midi.sent(PortId::A), IsEmpty()) << c.status;
        else EXPECT_THAT(midi.sent(PortId::A), ElementsAre(c.wire)) << c.status;
    }
    EXPECT_THAT(midi.sent(PortId::B), IsEmpty());
}

TEST_F(MidiPorts, SystemExclusiveGoesExactlyAsGivenAndMalformedOnesAreRefused) {
    openOn(b, 1);
    const Bytes mmcStop{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7};
    EXPECT_TRUE(b.sendSysEx(mmcStop));
    EXPECT_THAT(midi.sent(PortId::B), ElementsAre(mmcStop));
    for (const Bytes& bad : {Bytes{0x7F, 0x7F, 0x06, 0x01, 0xF7}, Bytes{0xF0, 0x7F, 0x06, 0x01},
                             Bytes{0xF0, 0x7F, 0x80, 0x01, 0xF7}, Bytes{0xF0, 0xF0, 0x01, 0xF7}, Bytes{0xF0}, Bytes{}})
        EXPECT_FALSE(b.sendSysEx(bad)) << bad.size();
    EXPECT_EQ(midi.sent(PortId::B).size(), 1u);
    EXPECT_EQ(midi.attempts(PortId::B), 1);
}

TEST_F(MidiPorts, NothingLeavesAClosedPort) {
    EXPECT_FALSE(a.isOpen());
    EXPECT_FALSE(a.sendShort(0x90, 60, 100));
    EXPECT_FALSE(a.sendSysEx(Bytes{0xF0, 0x01, 0xF7}));
    openOn(a, 0);
    a.close();
    EXPECT_FALSE(a.isOpen());
    EXPECT_EQ(a.deviceName(), "");
    EXPECT_FALSE(a.sendShort(0x90, 60, 100));
    EXPECT_EQ(midi.attempts(PortId::A), 0);
}

TEST_F(MidiPorts, DevicesOpenByIdAndTheMapperStandsForTheFirst) {
    EXPECT_EQ(midi.outputCount(), 3);
    EXPECT_EQ(midi.outputName(kMapperId), "Default MIDI Output");
    EXPECT_EQ(midi.outputName(2), "Lights");
    EXPECT_EQ(midi.outputName(3), "");

    struct Case {
        int id;
        const char* opensOn;  // nullptr: refused
    };
    for (const Case c : {Case{kMapperId, "Synth"}, Case{0, "Synth"}, Case{2, "Lights"}, Case{3, nullptr},
                         Case{-2, nullptr}}) {
        a.selectDevice(c.id);
        EXPECT_EQ(a.selectedDevice(), c.id);
        if (c.opensOn) {
            a.open();
            EXPECT_TRUE(a.isOpen()) << c.id;
            EXPECT_EQ(a.deviceName(), c.opensOn) << c.id;
        } else {
            EXPECT_THROW(a.open(), MidiError) << c.id;
            EXPECT_FALSE(a.isOpen()) << c.id;
        }
    }

    // The list is read at the open: a device that went away is gone, and
    // without any device the mapper fails too.
    midi.setDevices({"Desk"});
    openOn(a, kMapperId);
    EXPECT_EQ(a.deviceName(), "Desk");
    midi.setDevices({});
    EXPECT_EQ(midi.outputCount(), 0);
    EXPECT_EQ(midi.outputName(kMapperId), "Default MIDI Output");
    EXPECT_THROW(a.open(), MidiError);
    EXPECT_FALSE(a.isOpen());
}

TEST_F(MidiPorts, ARefusedOpenLeavesThePortClosed) {
    // A device that takes one port only, as many drivers do.
    midi.setOpenRefusal([this](PortId port, const std::string& device) {
        const MidiOutPort& other = midi.port(port == PortId::A ? PortId::B : PortId::A);
        return other.isOpen() && other.deviceName() == device;
    });
    openOn(a, 1);
    b.selectDevice(1);
    EXPECT_THROW(b.open(), MidiError);
    EXPECT_FALSE(b.isOpen());
    EXPECT_TRUE(a.isOpen());
    openOn(b, 2);
    EXPECT_THAT(midi.connects(), ElementsAre(std::pair{PortId::A, std::string("Desk")},
                                             std::pair{PortId::B, std::string("Lights")}));
}

TEST_F(MidiPorts, ABusyDeviceIsWaitedForOnTheClockAndNothingIsLost) {
    openOn(a, 0);
    openOn(b, 1);
    const std::int64_t start = ms();
    midi.refuseSendsUntil(PortId::A, time->now() + std::chrono::milliseconds(300));
    EXPECT_TRUE(a.sendShort(0x90, 60, 100));
    EXPECT_EQ(ms() - start, 300);
    EXPECT_TRUE(a.sendShort(0x80, 60, 0));
    EXPECT_THAT(midi.sent(PortId::A), ElementsAre(Bytes{0x90, 60, 100}, Bytes{0x80, 60, 0}));
    EXPECT_TRUE(b.sendShort(0xC0, 1, 0));
    EXPECT_EQ(ms() - start, 300);
}

TEST_F(MidiPorts, ADeviceThatTakesNothingForASecondIsThenTriedOncePerMessage) {
    LogCapture log;
    openOn(a, 0);
    openOn(b, 1);
    midi.refuseSendsUntil(PortId::A, FakeMidiSystem::kForever);
    std::int64_t start = ms();
    EXPECT_FALSE(a.sendShort(0x90, 60, 100));
    EXPECT_EQ(ms() - start, 1000);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].contains("Synth")) << log.lines()[0].toStdString();

    // Given up: each message is tried once, without waiting and without a
    // new line in the log; the other port is not held up.
    start = ms();
    const int attempts = midi.attempts(PortId::A);
    EXPECT_FALSE(a.sendShort(0x80, 60, 0));
    EXPECT_FALSE(a.sendSysEx(Bytes{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7}));
    EXPECT_EQ(midi.attempts(PortId::A), attempts + 2);
    EXPECT_TRUE(b.sendShort(0x90, 1, 1));
    EXPECT_EQ(ms(), start);
    EXPECT_EQ(log.lines().size(), 1u);

    // The first message it takes makes it a port like any other again: the
    // next busy spell is waited for.
    midi.refuseSendsUntil(PortId::A, time->now());
    EXPECT_TRUE(a.sendShort(0x90, 62, 100));
    midi.refuseSendsUntil(PortId::A, time->now() + std::chrono::milliseconds(50));
    EXPECT_TRUE(a.sendShort(0x90, 64, 100));
    EXPECT_EQ(ms() - start, 50);
    EXPECT_THAT(midi.sent(PortId::A), ElementsAre(Bytes{0x90, 62, 100}, Bytes{0x90, 64, 100}));

    // Reopening starts afresh too.
    midi.refuseSendsUntil(PortId::A, FakeMidiSystem::kForever);
    EXPECT_FALSE(a.sendShort(0x90, 65, 100));
    a.open();
    start = ms();
    EXPECT_FALSE(a.sendShort(0x90, 66, 100));
    EXPECT_EQ(ms() - start, 1000);
}

TEST_F(MidiPorts, ADeviceThatHasGoneIsGivenUpOnAtOnce) {
    LogCapture log;
    openOn(a, 0);
    midi.loseDevice(PortId::A);
    const std::int64_t start = ms();
    EXPECT_FALSE(a.sendShort(0x90, 60, 100));
    EXPECT_FALSE(a.sendShort(0x90, 61, 100));
    EXPECT_EQ(ms(), start);
    EXPECT_EQ(midi.attempts(PortId::A), 2);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(MidiOwnPorts, TheProgramsOwnClientsAreKnownByName) {
    struct Case {
        const char* name;
        bool own;
    };
    for (const Case c : {Case{"Zel Show Control:MIDI In", true}, Case{"Zel Show Control-01:MIDI In", true},
                         Case{"Zel Show Control-12:x 129:0", true}, Case{"Zel Show Control-:in", false},
                         Case{"Zel Show Control-1a:in", false}, Case{"Zel Show Controller:in", false},
                         Case{"synth:Zel Show Control", false}, Case{"Zel Show Control", false}})
        EXPECT_EQ(isOwnPort(c.name), c.own) << c.name;
}

class MidiOnThePlatform : public test::ZelTest {};

TEST_F(MidiOnThePlatform, WithoutABackendThereAreNoDevicesAndNothingOpens) {
    MidiSystem& midi = platform().midi();
    EXPECT_EQ(midi.outputCount(), 0);
    midi.port(PortId::A).selectDevice(kMapperId);
    EXPECT_THROW(midi.port(PortId::A).open(), MidiError);
}

}  // namespace
}  // namespace zel::midi
