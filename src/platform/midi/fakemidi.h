#pragma once
// The recording backend: output devices from a list, every message a port
// hands over kept per port, and opens and sends that tests can refuse; input
// devices from a list, and messages a test injects with the stamps it gives.
// It is the platform's MIDI until a real backend is installed.

#include "platform/midi/midisystem.h"

#include <functional>
#include <limits>

namespace zel::midi {

class FakeMidiSystem : public MidiSystem {
public:
    using Message = std::vector<std::uint8_t>;
    static constexpr std::chrono::nanoseconds kForever = std::chrono::nanoseconds::max();

    // Without devices, as a machine without a MIDI server.
    explicit FakeMidiSystem(std::shared_ptr<const Clock> clock, std::vector<std::string> devices = {});
    ~FakeMidiSystem() override;

    std::string backendName() const override { return "fake"; }
    std::vector<std::string> outputNames() override { return devices_; }
    // Waiting ports call the pause hook; without one a pause is a short real
    // sleep. With a virtual clock, give a hook that moves it, or a refused
    // send waits for ever.
    void pause() override;
    void setPause(std::function<void()> pause) { pause_ = std::move(pause); }

    // ---- input ----
    std::vector<std::string> inputNames() override { return inputs_; }
    void setInputs(std::vector<std::string> devices) { inputs_ = std::move(devices); }
    // Opens of the input are refused while set.
    void refuseInput(bool refuse) { refuseInput_ = refuse; }
    // The input devices the port listened to, in order.
    const std::vector<std::string>& listens() const { return listens_; }
    // The open input device sends a message (dropped as the port drops it
    // when it is not receiving); false when the input is not open.
    bool inject(std::vector<std::uint8_t> bytes, std::uint32_t stampMs);
    // The same, stamped by the input's clock.
    bool inject(std::vector<std::uint8_t> bytes);

    // ---- what the ports did ----
    // The messages each port handed over since the start (or clear()).
    const std::vector<Message>& sent(PortId port) const { return state(port).sent; }
    // Every send attempt the backend saw, taken or not.
    int attempts(PortId port) const { return state(port).attempts; }
    // Each successful connect, in order: port and device name.
    const std::vector<std::pair<PortId, std::string>>& connects() const { return connects_; }
    void clear();

    // ---- failures ----
    // The devices listed from now on (devices come and go).
    void setDevices(std::vector<std::string> devices) { devices_ = std::move(devices); }
    // Opens for which this returns true are refused.
    void setOpenRefusal(std::function<bool(PortId, const std::string& device)> refuse) { refuseOpen_ = std::move(refuse); }
    // The port's device takes nothing until the clock reaches this time
    // (kForever: never again; the past: at once).
    void refuseSendsUntil(PortId port, std::chrono::nanoseconds clockTime) { state(port).refusedUntil = clockTime; }
    // The port's device has gone (its server died): every send fails at once.
    void loseDevice(PortId port, bool gone = true) { state(port).gone = gone; }

protected:
    std::unique_ptr<OutputConnection> connect(PortId port, const std::string& device) override;
    std::unique_ptr<InputConnection> listen(const std::string& device, MidiInPort& port) override;

private:
    struct PortState {
        std::vector<Message> sent;
        int attempts = 0;
        bool gone = false;
        std::chrono::nanoseconds refusedUntil{std::numeric_limits<std::int64_t>::min()};
    };
    class Connection;
    PortState& state(PortId p) { return ports_[static_cast<int>(p)]; }
    const PortState& state(PortId p) const { return ports_[static_cast<int>(p)]; }

    std::vector<std::string> devices_;
    std::vector<std::string> inputs_;
    std::vector<std::string> listens_;
    bool listening_ = false;
    bool refuseInput_ = false;
    std::function<void()> pause_;
    std::function<bool(PortId, const std::string&)> refuseOpen_;
    std::vector<std::pair<PortId, std::string>> connects_;
    PortState ports_[2];
};

}  // namespace zel::midi
