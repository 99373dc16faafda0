// The rules of the two MIDI output ports, on the recording backend with
// virtual time: what goes on the wire, which devices open, when each message
// leaves, and how a device that takes nothing is waited for and then given
// up on by the port's sender, while the UI thread never waits.

#include "platform/midi/fakemidi.h"
#include "platform/platform.h"
#include "platform/virtualtime.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zel::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Taken = FakeMidiSystem::Taken;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

class MidiPorts : public test::ZelTest {
protected:
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>();
    FakeMidiSystem midi{time, {"Synth", "Desk", "Lights"}};
    MidiOutPort& a = midi.port(PortId::A);
    MidiOutPort& b = midi.port(PortId::B);

    std::chrono::nanoseconds now() const { return time->now(); }
    void openOn(MidiOutPort& port, int device) {
        port.selectDevice(device);
        port.open();
    }
    // Moves the clock in steps, letting the senders act before and at each.
    void advance(std::int64_t ms, std::int64_t step = 1) {
        midi.settle();
        for (std::int64_t done = 0; done < ms; done += step) {
            time->advance(std::min(step, ms - done));
            midi.settle();
        }
    }
    // The platform's log lines that name a port.
    std::vector<QString> portLines() {
        std::vector<QString> out;
        for (const LogRecord& r : log().lines())
            if (r.text.startsWith("MIDI port")) out.push_back(r.text);
        return out;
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

// The UI thread hands messages over and goes on: a device that takes nothing
// for a while holds up neither the caller, nor a GO posted meanwhile, nor the
// other port; once it takes messages again they arrive whole and in order.
TEST_F(MidiPorts, ABusyDeviceHoldsUpNeitherTheCallerNorTheEventLoopAndLosesNothing) {
    openOn(a, 0);
    openOn(b, 1);
    const auto start = now();
    midi.refuseSendsUntil(PortId::A, start + 300ms);
    EXPECT_TRUE(a.sendShort(0x90, 60, 100));
    EXPECT_TRUE(a.sendSysEx(Bytes{0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7}));
    EXPECT_TRUE(a.sendShort(0x80, 60, 0));
    EXPECT_EQ(now(), start) << "the caller waited";
    // A GO posted now runs at the next turn of the event loop.
    QObject context;
    bool went = false;
    QMetaObject::invokeMethod(&context, [&] { went = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_TRUE(went);
    EXPECT_TRUE(b.sendShort(0xC0, 1, 0));
    EXPECT_THAT(midi.taken(PortId::B), ElementsAre(Taken{start, start, {0xC0, 1}}));
    EXPECT_THAT(midi.sent(PortId::A), IsEmpty());

    advance(299, 10);
    EXPECT_THAT(midi.sent(PortId::A), IsEmpty());
    advance(1);
    EXPECT_THAT(midi.taken(PortId::A), ElementsAre(Taken{start, start + 300ms, {0x90, 60, 100}},
                                                   Taken{start, start + 300ms, {0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7}},
                                                   Taken{start, start + 300ms, {0x80, 60, 0}}));
    EXPECT_THAT(portLines(), IsEmpty());
}

// Two seconds of a device that takes nothing: after one second what waits is
// dropped, the log says so once and each drop is reported to the UI thread;
// messages sent meanwhile are tried once; the first one taken makes it a port
// like any other again.
TEST_F(MidiPorts, ADeviceThatTakesNothingForASecondIsGivenUpOnAndLaterServesAgain) {
    openOn(a, 0);
    const auto start = now();
    midi.refuseSendsUntil(PortId::A, start + 2s);
    int reported = 0;
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(a.sendShort(0x90, 60 + n, 100, [&] { ++reported; }));
    advance(999, 100);
    EXPECT_THAT(portLines(), IsEmpty());
    advance(1);
    ASSERT_EQ(portLines().size(), 1u);
    EXPECT_TRUE(portLines()[0].contains("Synth takes nothing")) << portLines()[0].toStdString();
    EXPECT_TRUE(portLines()[0].contains("3 waiting messages dropped")) << portLines()[0].toStdString();
    EXPECT_EQ(reported, 0) << "reports run on the UI thread's event loop";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(reported, 3);

    // Given up: tried once, dropped without waiting, no new warning.
    const int attempts = midi.attempts(PortId::A);
    EXPECT_TRUE(a.sendShort(0x90, 70, 100));
    EXPECT_TRUE(a.sendShort(0x90, 71, 100));
    EXPECT_EQ(midi.attempts(PortId::A), attempts + 2);
    advance(999, 100);
    EXPECT_EQ(midi.attempts(PortId::A), attempts + 2);
    EXPECT_EQ(portLines().size(), 1u);

    advance(1);
    EXPECT_TRUE(a.sendShort(0x90, 72, 100));
    EXPECT_TRUE(a.sendShort(0x90, 73, 100));
    EXPECT_THAT(midi.sent(PortId::A), ElementsAre(Bytes{0x90, 72, 100}, Bytes{0x90, 73, 100}));
    ASSERT_EQ(portLines().size(), 2u);
    EXPECT_TRUE(portLines()[1].contains("takes messages again (2 dropped meanwhile)")) << portLines()[1].toStdString();

    // Serving again, a short busy spell is waited for as at first.
    midi.refuseSendsUntil(PortId::A, now() + 50ms);
    EXPECT_TRUE(a.sendShort(0x90, 74, 100));
    advance(50, 5);
    EXPECT_EQ(midi.sent(PortId::A).back(), (Bytes{0x90, 74, 100}));
    EXPECT_EQ(portLines().size(), 2u);
}

// A message due later leaves at its time, exactly; those of one time in the
// order sent; one due now is not held behind those due later.
TEST_F(MidiPorts, TimedMessagesLeaveAtTheirTimesInOrder) {
    openOn(a, 0);
    const auto t0 = now();
    EXPECT_TRUE(a.sendAt(t0 + 10ms, Bytes{0x90, 1, 1}));
    EXPECT_TRUE(a.sendAt(t0 + 10ms, Bytes{0x90, 2, 1}));
    EXPECT_TRUE(a.sendAt(t0 + 5ms, Bytes{0xF0, 0x01, 0xF7}));
    EXPECT_TRUE(a.sendAt(t0 - 3ms, Bytes{0xC0, 4}));  // already late: at once
    EXPECT_TRUE(a.send(Bytes{0xFC}));
    EXPECT_THAT(midi.taken(PortId::A), ElementsAre(Taken{t0 - 3ms, t0, {0xC0, 4}}, Taken{t0, t0, {0xFC}}));
    advance(4);
    EXPECT_EQ(midi.taken(PortId::A).size(), 2u);
    advance(20);
    EXPECT_THAT(midi.taken(PortId::A),
                ElementsAre(Taken{t0 - 3ms, t0, {0xC0, 4}}, Taken{t0, t0, {0xFC}}, Taken{t0 + 5ms, t0 + 5ms, {0xF0, 0x01, 0xF7}},
                            Taken{t0 + 10ms, t0 + 10ms, {0x90, 1, 1}}, Taken{t0 + 10ms, t0 + 10ms, {0x90, 2, 1}}));

    // Only whole messages are taken.
    for (const Bytes& bad : {Bytes{}, Bytes{0x90, 1}, Bytes{0x90, 1, 2, 3}, Bytes{0xC0, 0x80}, Bytes{0x40, 1, 2},
                             Bytes{0xF0, 0x01}, Bytes{0xF7}})
        EXPECT_FALSE(a.sendAt(now(), bad)) << bad.size();
}

// A stream's messages not yet sent are withdrawn together, counted in the
// log, not reported as drops; what of them ends a sound goes at once instead
// (the stream's notes may be sounding); other streams and plain messages go
// on, and what the stream sends afterwards leaves.
TEST_F(MidiPorts, AWithdrawnStreamSendsNothingOfWhatWaitedButItsEnds) {
    openOn(a, 0);
    openOn(b, 1);
    const auto t0 = now();
    int reported = 0;
    EXPECT_TRUE(a.sendAt(t0 + 10ms, Bytes{0x90, 1, 1}, [&] { ++reported; }, 3));
    EXPECT_TRUE(a.sendShortAt(t0 + 20ms, 0x90, 2, 1, 3));
    EXPECT_TRUE(a.sendShortAt(t0 + 25ms, 0x80, 1, 0, 3));
    EXPECT_TRUE(a.sendShortAt(t0 + 15ms, 0x90, 3, 1, 4));
    EXPECT_TRUE(a.sendShortAt(t0 + 15ms, 0x90, 4, 1));
    EXPECT_TRUE(b.sendShortAt(t0 + 10ms, 0x90, 5, 1, 3));
    advance(5);
    a.withdraw(3);
    EXPECT_TRUE(a.sendShortAt(t0 + 30ms, 0x90, 6, 1, 3));
    advance(40);
    EXPECT_THAT(midi.taken(PortId::A),
                ElementsAre(Taken{t0 + 5ms, t0 + 5ms, {0x80, 1, 0}}, Taken{t0 + 15ms, t0 + 15ms, {0x90, 3, 1}},
                            Taken{t0 + 15ms, t0 + 15ms, {0x90, 4, 1}}, Taken{t0 + 30ms, t0 + 30ms, {0x90, 6, 1}}));
    EXPECT_THAT(midi.sent(PortId::B), ElementsAre(Bytes{0x90, 5, 1}));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(reported, 0);
    EXPECT_THAT(portLines(), ElementsAre("MIDI port A: 2 message(s) of a withdrawn stream taken back, not sent; 1 that "
                                         "end a sound sent at once instead"));
}

// A burst's sends reach the sender together when the outermost burst ends,
// in the order sent, each due when the burst began; a port closed or opened
// again inside one drops what it held as any close drops what waits, and
// what is sent afterwards goes to the new device when the burst ends.
TEST_F(MidiPorts, ABurstHandsItsSendsOverWholeWhenItEnds) {
    openOn(a, 0);
    openOn(b, 1);
    const auto t0 = now();
    EXPECT_TRUE(a.sendShort(0x90, 1, 1));
    EXPECT_TRUE(a.sendAt(t0 + 5ms, Bytes{0x90, 2, 1}));
    midi.settle();  // the sender takes the first before the clock moves on
    std::vector<Taken> expected{{t0, t0, {0x90, 1, 1}}};
    const std::uint64_t wokenBefore = a.wakeUps();
    {
        const MidiOutPort::Burst burstA(a), burstB(b);
        for (int n = 0; n < 1000; ++n) {
            const auto status = static_cast<std::uint8_t>(0x80 + n / 128 % 16);
            const auto note = static_cast<std::uint8_t>(n % 128);
            EXPECT_TRUE(a.sendShort(status, note, 0));
            expected.push_back({t0, t0 + 2ms, {status, note, 0}});
            if (n == 500) {
                time->advance(2);
                const MidiOutPort::Burst inner(a);
                EXPECT_TRUE(b.sendSysEx(Bytes{0xF0, 0x01, 0xF7}));
            }
        }
        EXPECT_THAT(midi.taken(PortId::A), ElementsAre(expected.front()));
        EXPECT_THAT(midi.sent(PortId::B), IsEmpty());
    }
    EXPECT_EQ(midi.taken(PortId::A), expected);
    EXPECT_THAT(midi.taken(PortId::B), ElementsAre(Taken{t0, t0 + 2ms, {0xF0, 0x01, 0xF7}}));
    EXPECT_LE(a.wakeUps() - wokenBefore, 1u);
    // The one due later still leaves at its time, after the burst's.
    advance(3);
    EXPECT_EQ(midi.taken(PortId::A).back(), (Taken{t0 + 5ms, t0 + 5ms, {0x90, 2, 1}}));
    // With no burst left, a send is handed over at once.
    EXPECT_TRUE(a.sendShort(0x90, 3, 1));
    EXPECT_EQ(midi.sent(PortId::A).back(), (Bytes{0x90, 3, 1}));
    EXPECT_THAT(portLines(), IsEmpty());

    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "opened again inside" : "closed inside");
        log().clear();
        midi.clear();
        openOn(a, 0);
        int reported = 0;
        {
            const MidiOutPort::Burst burst(a);
            EXPECT_TRUE(a.sendShort(0x90, 4, 1, [&] { ++reported; }));
            EXPECT_TRUE(a.sendShort(0x90, 5, 1, [&] { ++reported; }));
            if (reopen) openOn(a, 2);
            else a.close();
            EXPECT_EQ(a.sendShort(0x90, 6, 1), reopen);
            EXPECT_THAT(midi.sent(PortId::A), IsEmpty());
        }
        const std::vector<Bytes> after = reopen ? std::vector<Bytes>{{0x90, 6, 1}} : std::vector<Bytes>{};
        EXPECT_EQ(midi.sent(PortId::A), after);
        if (reopen) EXPECT_EQ(midi.connects().back(), (std::pair<PortId, std::string>{PortId::A, "Lights"}));
        ASSERT_EQ(portLines().size(), 1u);
        EXPECT_TRUE(portLines()[0].contains("2 messages waiting for Synth dropped")) << portLines()[0].toStdString();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(reported, 2);
        a.close();
    }
}

// What still waits when a port closes, or opens again, is dropped and logged,
// never sent late to the next device.
TEST_F(MidiPorts, WhatWaitsAtACloseOrAReopenIsDroppedNotSentToTheNextDevice) {
    struct Case {
        const char* what;
        bool reopen;
    };
    for (const Case c : {Case{"close", false}, Case{"reopen on another device", true}}) {
        SCOPED_TRACE(c.what);
        log().clear();
        midi.clear();
        openOn(a, 0);
        int reported = 0;
        EXPECT_TRUE(a.sendAt(now() + 50ms, Bytes{0x90, 1, 1}, [&] { ++reported; }));
        EXPECT_TRUE(a.sendAt(now() + 60ms, Bytes{0x90, 2, 1}, [&] { ++reported; }));
        midi.settle();
        if (c.reopen) openOn(a, 2);
        else a.close();
        advance(100, 10);
        EXPECT_THAT(midi.sent(PortId::A), IsEmpty());
        ASSERT_EQ(portLines().size(), 1u);
        EXPECT_TRUE(portLines()[0].contains("2 messages waiting for Synth dropped")) << portLines()[0].toStdString();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(reported, 2);
        a.close();
    }
}

TEST_F(MidiPorts, ADeviceThatHasGoneRefusesAtOnceAndSaysSoOnce) {
    openOn(a, 0);
    midi.loseDevice(PortId::A);
    const auto start = now();
    EXPECT_FALSE(a.sendShort(0x90, 60, 100));
    EXPECT_FALSE(a.sendShort(0x90, 61, 100));
    EXPECT_EQ(now(), start);
    EXPECT_EQ(midi.attempts(PortId::A), 0);
    EXPECT_EQ(portLines().size(), 1u);
}

// A device that goes away (a USB interface pulled mid-show) and comes back:
// each port unlinks once, dropping what waited for it (never sent late),
// and links again by itself to the device of its name, each logged once.
// On the ALSA sequencer the device comes back under another client number.
TEST_F(MidiPorts, APortWhoseDeviceGoesAndComesBackLinksAgainByName) {
    midi.setDevices({"Synth:Synth MIDI 1 24:0", "Desk"});
    midi.setInputs({"Synth:Synth MIDI 1 24:0"});
    openOn(a, 0);
    openOn(b, 1);
    midi.input().selectDevice(0);
    midi.input().open();
    midi.input().start();
    EXPECT_THAT(midi.watchPeers(), IsEmpty());
    int dropped = 0;
    EXPECT_TRUE(a.sendAt(now() + 50ms, Bytes{0x90, 1, 1}, [&] { ++dropped; }));
    midi.settle();

    midi.setDevices({"Desk"});
    midi.setInputs({});
    log().clear();
    std::vector<PeerChange> changes = midi.watchPeers();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].port, "MIDI Out A");
    EXPECT_EQ(changes[0].device, "Synth:Synth MIDI 1 24:0");
    EXPECT_FALSE(changes[0].back);
    EXPECT_EQ(changes[1].port, "MIDI In");
    EXPECT_FALSE(changes[1].back);
    EXPECT_TRUE(a.isOpen() && a.peerAway());
    EXPECT_TRUE(midi.input().peerAway());
    EXPECT_EQ(midi.input().state(), MidiInPort::Receiving);
    EXPECT_FALSE(b.peerAway());
    EXPECT_FALSE(a.sendShort(0x90, 2, 1));
    EXPECT_EQ(portLines().size(), 2u) << "the drop and the loss";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(dropped, 1);
    EXPECT_THAT(midi.watchPeers(), IsEmpty()) << "said once";

    midi.setDevices({"Desk", "Synth:Synth MIDI 1 28:0"});
    midi.setInputs({"Synth:Synth MIDI 1 28:0"});
    changes = midi.watchPeers();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].back && changes[1].back);
    EXPECT_EQ(changes[0].device, "Synth:Synth MIDI 1 28:0");
    EXPECT_FALSE(a.peerAway());
    EXPECT_EQ(a.deviceName(), "Synth:Synth MIDI 1 28:0");
    advance(100, 10);
    EXPECT_THAT(midi.sent(PortId::A), IsEmpty()) << "nothing queued for the lost device is sent late";
    EXPECT_TRUE(a.sendShort(0x90, 3, 1));
    advance(1);
    EXPECT_THAT(midi.sent(PortId::A), ElementsAre(Bytes{0x90, 3, 1}));
    EXPECT_TRUE(midi.inject({0x90, 4, 1}, 7));
    InMessage m;
    EXPECT_TRUE(midi.input().take(m));
    EXPECT_EQ(m.bytes, (Bytes{0x90, 4, 1}));

    // A port closed while its device is away waits for it no more.
    midi.setDevices({"Desk"});
    midi.watchPeers();
    a.close();
    EXPECT_FALSE(a.isOpen());
    midi.setDevices({"Desk", "Synth:Synth MIDI 1 28:0"});
    for (const PeerChange& c : midi.watchPeers()) EXPECT_NE(c.port, "MIDI Out A");
    EXPECT_FALSE(a.isOpen());
    midi.input().close();
}

TEST(MidiPeerNames, TheSequencerNumbersAtTheEndAreNotPartOfTheName) {
    const std::pair<const char*, const char*> cases[] = {
        {"Synth:Synth MIDI 1 24:0", "Synth:Synth MIDI 1"},
        {"synth:midi_in", "synth:midi_in"},
        {"a b:c 1:x", "a b:c 1:x"},
        {"Desk 3:4", "Desk"},
        {"Desk :4", "Desk :4"},
        {"12:0", "12:0"},
    };
    for (const auto& [device, name] : cases) EXPECT_EQ(peerName(device), name) << device;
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
