#pragma once
// Fixture for the show-control engine and its window: a show with a few
// cues, the engine registered for the MSC window, and the MIDI fake with
// both output ports open.

#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/windowregistry.h"
#include "fakes/expandedview.h"
#include "cues/showbuilder.h"
#include "midi/showcontrol/eventchain.h"
#include "midi/showcontrol/nametables.h"
#include "midi/showcontrol/showcontrol.h"
#include "platform/midi/fakemidi.h"
#include "support/zeltest.h"

#include <QByteArray>
#include <ostream>

#include "support/qstringprint.h"

namespace zel::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// The editor's values for an MSC GO to a cue number, device 01, format row 8.
inline showcontrol::EditorValues mscGo(const QString& qnum, uint8_t port = showcontrol::kPortA) {
    showcontrol::EditorValues v;
    v.tab = 0;
    v.msc.catcombo = 8;
    v.msc.comcombo = showcontrol::msccommand::GO;
    v.msc.devcombo = 1;
    v.msc.qnum = qnum;
    v.msc.time = {QStringLiteral("hh"), QStringLiteral("mm"), QStringLiteral("ss"), QStringLiteral("fr"),
                  QStringLiteral("sf")};
    v.mscPort = port;
    return v;
}

// An MMC Locate on device 7F.
inline showcontrol::EditorValues mmcLocate(int minutes, uint8_t port = showcontrol::kPortA) {
    showcontrol::EditorValues v;
    v.tab = 1;
    v.mmc.actioncombo = showcontrol::kLocateRow;
    v.mmc.mmcdev = 0x7F;
    v.mmc.time = {QStringLiteral("01"), QString::number(minutes), QStringLiteral("03"), QStringLiteral("04"),
                  QStringLiteral("00")};
    v.mmcPort = port;
    return v;
}

inline showcontrol::EditorValues sysex(const QString& text, uint8_t port = showcontrol::kPortA) {
    showcontrol::EditorValues v;
    v.tab = 2;
    v.sysexdata = text;
    v.sysexPort = port;
    return v;
}

class ShowControlTest : public ZelTest {
public:
    void SetUp() override {
        ZelTest::SetUp();
        auto fake = std::make_unique<midi::FakeMidiSystem>(std::make_shared<SteadyClock>(),
                                                           std::vector<std::string>{"synth:a", "synth:b"});
        midi = fake.get();
        platform().setMidi(std::move(fake));
        midi->port(midi::PortId::A).selectDevice(0);
        midi->port(midi::PortId::B).selectDevice(1);
        midi->port(midi::PortId::A).open();
        midi->port(midi::PortId::B).open();
        cue1 = appendCue(show(), QStringLiteral("1"), QStringLiteral("First"));
        cue2 = appendCue(show(), QStringLiteral("2"), QStringLiteral("Second"));
        select(cue1);
    }

    showcontrol::ShowControl& engine() {
        return *dynamic_cast<showcontrol::ShowControl*>(reg().component(WindowId::MSC));
    }
    void select(int16_t cue) { cuePositions().selectedCue = cue; }
    std::vector<int16_t> chain(int16_t cue) { return showcontrol::chainOf(show(), cue); }
    MscEvent& event(int16_t slot) { return show().mscEvents.at(static_cast<std::size_t>(slot)); }
    std::vector<Bytes> sentOn(midi::PortId port) { return midi->sent(port); }

    // Adds an event to the selected cue; fails the test when none was added.
    int16_t addEvent(const showcontrol::EditorValues& values) {
        const std::optional<int16_t> slot = engine().add(values);
        EXPECT_TRUE(slot.has_value());
        return slot.value_or(0);
    }

    // Stores a chain by hand: the slots in order, each with a message of its
    // own slot number, on the given port.
    void storeChain(int16_t cue, std::vector<int16_t> order, uint8_t port = showcontrol::kPortA) {
        Show& s = show();
        for (int16_t slot : order)
            if (s.mscEvents.size() <= static_cast<std::size_t>(slot)) s.mscEvents.resize(static_cast<std::size_t>(slot) + 1);
        cueAt(s, cue).mscEvent = order.empty() ? 0 : order.front();
        for (std::size_t i = 0; i < order.size(); ++i) {
            MscEvent& e = event(order[i]);
            e.next = i + 1 < order.size() ? order[i + 1] : kEndOfChain;
            e.eventType = showcontrol::SysexEventType;
            e.port = port;
            e.message = QString::fromLatin1(QByteArray::fromHex("F07D") + char(order[i]) + QByteArray::fromHex("F7"));
        }
    }
    static Bytes messageOf(int16_t slot) { return bytesOf({0xF0, 0x7D, slot, 0xF7}); }

    midi::FakeMidiSystem* midi = nullptr;
    int16_t cue1 = 0;
    int16_t cue2 = 0;
};

}  // namespace zel::test
