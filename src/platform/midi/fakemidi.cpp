/*
 * Plays a MIDI server in memory: a message offered to a port is recorded with its times, or
 * refused as busy or gone, as the caller has set. Connections keep no record themselves but write
 * into the system's per-port state under its mutex, so what was sent outlives them. Those who read
 * that record wait for the senders first, then lock and copy. Input runs the other way, and gets
 * through only while an input connection lives.
 */
#include "platform/midi/fakemidi.h"

#include <algorithm>
#include <thread>

namespace zel::midi {

class FakeMidiSystem::Connection : public OutputConnection {
public:
    Connection(FakeMidiSystem& system, PortId port) : system_(system), port_(port), lead_(system.lead_), latency_(system.latency_) {}

    SendResult trySend(std::chrono::nanoseconds at, std::span<const std::uint8_t> message) override {
        std::lock_guard lock(system_.mutex_);
        PortState& s = system_.state(port_);
        // Counted before either refusal: a message refused twice and then taken adds 3 here and
        // one entry to sent.
        ++s.attempts;
        if (s.gone) return SendResult::Gone;
        const auto now = system_.clock().now();
        // Strictly before: a send at exactly refusedUntil is taken.
        if (now < s.refusedUntil) return SendResult::Busy;
        s.sent.push_back(Taken{at, now, Message(message.begin(), message.end())});
        return SendResult::Taken;
    }
    std::string lastRefusal() const override { return gone() ? "the device has gone" : "the device is busy"; }
    std::chrono::nanoseconds lead() const override { return lead_; }
    std::chrono::nanoseconds latency() const override { return latency_; }
    bool gone() const override {
        std::lock_guard lock(system_.mutex_);
        return system_.state(port_).gone;
    }

private:
    FakeMidiSystem& system_;
    PortId port_;
    std::chrono::nanoseconds lead_;
    std::chrono::nanoseconds latency_;
};

FakeMidiSystem::FakeMidiSystem(std::shared_ptr<const Clock> clock, std::vector<std::string> devices)
    : MidiSystem(std::move(clock)), devices_(std::move(devices)) {}

// Connections lock this object's mutex and use its port state, so the ports close while those
// members still exist; the base destructor would run too late.
FakeMidiSystem::~FakeMidiSystem() { closePorts(); }

void FakeMidiSystem::settle() const {
    // Generous: a loaded machine may not run a sender for a while.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // After ten seconds it returns without an error, settled or not.
    while (!(port(PortId::A).settled() && port(PortId::B).settled()) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

std::vector<FakeMidiSystem::Message> FakeMidiSystem::sent(PortId port) const {
    std::vector<Message> out;
    for (Taken& t : taken(port)) out.push_back(std::move(t.bytes));
    return out;
}

std::vector<FakeMidiSystem::Taken> FakeMidiSystem::taken(PortId port) const {
    // Before the lock, never under it: a sender needs the same mutex in trySend() to finish, and
    // would be held up until the wait ran out.
    settle();
    std::lock_guard lock(mutex_);
    return state(port).sent;
}

int FakeMidiSystem::attempts(PortId port) const {
    settle();
    std::lock_guard lock(mutex_);
    return state(port).attempts;
}

void FakeMidiSystem::refuseSendsUntil(PortId port, std::chrono::nanoseconds clockTime) {
    std::lock_guard lock(mutex_);
    // A point on the system's clock, not a duration; one already past ends the refusal.
    state(port).refusedUntil = clockTime;
}

void FakeMidiSystem::loseDevice(PortId port, bool gone) {
    std::lock_guard lock(mutex_);
    state(port).gone = gone;
}

void FakeMidiSystem::dropLate(std::span<const std::uint8_t> message) {
    reportLateDrop(message.first(std::min<std::size_t>(message.size(), 3)));
}

void FakeMidiSystem::clear() {
    // Otherwise a message still under way could be recorded after the clearing. A refusal or a
    // lost device stays as set.
    settle();
    std::lock_guard lock(mutex_);
    for (PortState& s : ports_) {
        s.sent.clear();
        s.attempts = 0;
    }
    connects_.clear();
    listens_.clear();
}

std::unique_ptr<OutputConnection> FakeMidiSystem::connect(PortId port, const std::string& device) {
    if (!answered_) throw MidiError("the server has not answered yet");
    if (std::find(devices_.begin(), devices_.end(), device) == devices_.end())
        throw MidiError("no MIDI output device " + device);
    if (refuseOpen_ && refuseOpen_(port, device)) throw MidiError("the device refuses to open: " + device);
    // Reached only once each check has passed, so failed opens leave no entry.
    connects_.emplace_back(port, device);
    return std::make_unique<Connection>(*this, port);
}

namespace {
class FakeInput : public InputConnection {
public:
    // The flag is the system's, held by reference, so the system must outlive this object.
    explicit FakeInput(bool& listening) : listening_(listening) { listening_ = true; }
    ~FakeInput() override { listening_ = false; }

private:
    bool& listening_;
};
}  // namespace

std::unique_ptr<InputConnection> FakeMidiSystem::listen(const std::string& device, MidiInPort&) {
    if (!answered_) throw MidiError("the server has not answered yet");
    if (std::find(inputs_.begin(), inputs_.end(), device) == inputs_.end())
        throw MidiError("no MIDI input device " + device);
    if (refuseInput_) throw MidiError("the input device refuses to open: " + device);
    listens_.push_back(device);
    return std::make_unique<FakeInput>(listening_);
}

bool FakeMidiSystem::inject(std::vector<std::uint8_t> bytes, std::uint32_t stampMs) {
    if (!listening_) return false;
    input().deliverAt(bytes, stampMs, false);
    return true;
}

bool FakeMidiSystem::inject(std::vector<std::uint8_t> bytes) { return inject(std::move(bytes), inputTime()); }

}  // namespace zel::midi
