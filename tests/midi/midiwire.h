#pragma once
// The MIDI output ports on the recording backend, with one log of every
// message either port took, in order: for the ports' own tests and for the
// menu items that reach them.

#include "api/imidiout.h"
#include "core/show.h"
#include "core/win.h"
#include "midi/midiout.h"
#include "midi/serverwait.h"
#include "platform/clock.h"
#include "platform/midi/fakemidi.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zel::test {

using midi::FakeMidiSystem;
using midi::PortId;
using Bytes = std::vector<std::uint8_t>;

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

inline const std::vector<std::string> kDevices{"Synth", "Desk", "Sampler"};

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
    // Virtual time past the settle of a server that answers, the ports' retries run.
    void pastTheSettle() {
        for (auto ms = std::chrono::milliseconds{}; ms <= midiwait::kSettle; ms += midiwait::kRetryEvery) {
            time().advance(static_cast<int>(midiwait::kRetryEvery.count()));
            QCoreApplication::processEvents();
        }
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

// What one port gets from each operation.
inline std::vector<Bytes> onEveryChannel(int status, int data1) {
    std::vector<Bytes> out;
    for (int c = 0; c < 16; ++c)
        out.push_back({static_cast<std::uint8_t>(status + c), static_cast<std::uint8_t>(data1), 0});
    return out;
}
inline std::vector<Bytes> everyNoteOff() {
    std::vector<Bytes> out;
    for (int c = 0; c < 16; ++c)
        for (int n = 0; n < 128; ++n)
            out.push_back({static_cast<std::uint8_t>(0x80 + c), static_cast<std::uint8_t>(n), 0});
    return out;
}
inline std::vector<Bytes> mmc(std::uint8_t command) { return {{0xF0, 0x7F, 0x7F, 0x06, command, 0xF7}}; }

}  // namespace zel::test
