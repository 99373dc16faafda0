#pragma once
// The MIDI output ports on the recording backend, with one log of every
// message either port took, in order: for the ports' own tests and for the
// menu items that reach them.

#include "api/midiout.h"
#include "core/show.h"
#include "core/win.h"
#include "midi/midiout.h"
#include "platform/clock.h"
#include "platform/midi/fakemidi.h"
#include "support/zeltest.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zel::test {

using midi::FakeMidiSystem;
using midi::OutputConnection;
using midi::PortId;
using midi::SendResult;
using Bytes = std::vector<std::uint8_t>;

// The recording backend that also keeps one log of every message taken, on
// either port, in the order they were taken.
class OrderedMidi : public FakeMidiSystem {
public:
    using FakeMidiSystem::FakeMidiSystem;
    std::vector<std::pair<PortId, Bytes>> wire;

protected:
    std::unique_ptr<OutputConnection> connect(PortId port, const std::string& device) override {
        return std::make_unique<Logged>(*this, port, FakeMidiSystem::connect(port, device));
    }

private:
    class Logged : public OutputConnection {
    public:
        Logged(OrderedMidi& m, PortId p, std::unique_ptr<OutputConnection> inner)
            : midi_(m), port_(p), inner_(std::move(inner)) {}
        SendResult trySend(std::span<const std::uint8_t> message) override {
            const SendResult r = inner_->trySend(message);
            if (r == SendResult::Taken) midi_.wire.emplace_back(port_, Bytes(message.begin(), message.end()));
            return r;
        }

    private:
        OrderedMidi& midi_;
        PortId port_;
        std::unique_ptr<OutputConnection> inner_;
    };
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
        midi().wire.clear();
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
    for (int c = 0; c < 16; ++c) out.push_back({static_cast<std::uint8_t>(status + c), static_cast<std::uint8_t>(data1), 0});
    return out;
}
inline std::vector<Bytes> everyNoteOff() {
    std::vector<Bytes> out;
    for (int c = 0; c < 16; ++c)
        for (int n = 0; n < 128; ++n) out.push_back({static_cast<std::uint8_t>(0x80 + c), static_cast<std::uint8_t>(n), 0});
    return out;
}
inline std::vector<Bytes> mmc(std::uint8_t command) { return {{0xF0, 0x7F, 0x7F, 0x06, command, 0xF7}}; }

}  // namespace zel::test
