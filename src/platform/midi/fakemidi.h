#pragma once
// The recording backend: output devices from a list, every message a port's
// sender hands over kept per port with its times, and opens and sends that
// tests can refuse; input devices from a list, and messages a test injects
// with the stamps it gives. It is the platform's MIDI until a real backend is
// installed.
//
// The ports' senders are real threads. On a virtual clock they read the
// clock every 200 microseconds; a test moves the clock, then reads what was
// sent: the readers wait until the senders have done all they can at the
// clock's present time (settle()).

#include "platform/midi/midisystem.h"

#include <functional>
#include <limits>
#include <mutex>

namespace zel::midi {

class FakeMidiSystem : public MidiSystem {
public:
    using Message = std::vector<std::uint8_t>;
    // A message the device took: when it was due (the time the port was
    // given, or the moment of a plain send) and when the device took it, on
    // the platform clock.
    struct Taken {
        std::chrono::nanoseconds at{};
        std::chrono::nanoseconds takenAt{};
        Message bytes;
        bool operator==(const Taken&) const = default;
    };
    static constexpr std::chrono::nanoseconds kForever = std::chrono::nanoseconds::max();

    // Without devices, as a machine without a MIDI server.
    explicit FakeMidiSystem(std::shared_ptr<const Clock> clock, std::vector<std::string> devices = {});
    ~FakeMidiSystem() override;

    std::string backendName() const override { return "fake"; }
    std::vector<std::string> outputNames() override {
        ++listings_;
        return answered_ ? devices_ : std::vector<std::string>{};
    }
    bool answered() override { return answered_; }
    // While false, as a server that has not answered yet: nothing is listed
    // and every open is refused.
    void setAnswered(bool answered) { answered_ = answered; }
    // How often the devices of either direction were listed.
    int listings() const { return listings_; }

    // ---- input ----
    std::vector<std::string> inputNames() override {
        ++listings_;
        return answered_ ? inputs_ : std::vector<std::string>{};
    }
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

    // ---- what the ports did (each reader settles first) ----
    // Waits (a while at most) until both ports' senders have done all they
    // can at the clock's present time.
    void settle() const;
    // The messages each port's device took since the start (or clear()).
    std::vector<Message> sent(PortId port) const;
    // The same with their times.
    std::vector<Taken> taken(PortId port) const;
    // Every send attempt the backend saw, taken or not.
    int attempts(PortId port) const;
    // Each successful connect, in order: port and device name.
    const std::vector<std::pair<PortId, std::string>>& connects() const { return connects_; }
    void clear();

    // ---- failures ----
    // The devices listed from now on (devices come and go).
    void setDevices(std::vector<std::string> devices) { devices_ = std::move(devices); }
    // (The refusals below apply to what a sender tries from now on.)
    // Opens for which this returns true are refused.
    void setOpenRefusal(std::function<bool(PortId, const std::string& device)> refuse) { refuseOpen_ = std::move(refuse); }
    // The port's device takes nothing until the clock reaches this time
    // (kForever: never again; the past: at once).
    void refuseSendsUntil(PortId port, std::chrono::nanoseconds clockTime);
    // The port's device has gone (its server died): every send fails at once.
    void loseDevice(PortId port, bool gone = true);
    // The server dropped a message rather than send it late: reported as a
    // backend reports it (reportLateDrop), with its first bytes.
    void dropLate(std::span<const std::uint8_t> message);
    // How long before their time the connections opened from now on want
    // messages, as a backend that places them at their frames does.
    void setLead(std::chrono::nanoseconds lead) { lead_ = lead; }
    // How long after now a message sent now leaves on the connections opened
    // from now on, as with a backend that places messages within periods.
    void setLatency(std::chrono::nanoseconds latency) { latency_ = latency; }

protected:
    std::chrono::nanoseconds senderPoll() const override { return std::chrono::microseconds(200); }
    std::unique_ptr<OutputConnection> connect(PortId port, const std::string& device) override;
    std::unique_ptr<InputConnection> listen(const std::string& device, MidiInPort& port) override;

private:
    int listings_ = 0;
    bool answered_ = true;
    struct PortState {
        std::vector<Taken> sent;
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
    // Guards the ports' states, which the senders write.
    mutable std::mutex mutex_;
    std::function<bool(PortId, const std::string&)> refuseOpen_;
    std::vector<std::pair<PortId, std::string>> connects_;
    PortState ports_[2];
    std::chrono::nanoseconds lead_{};
    std::chrono::nanoseconds latency_{};
};

}  // namespace zel::midi
