#pragma once
// MIDI output: the list of output devices and the program's two output
// ports, A and B; and the one input port (midiinput.h). Every call on a port
// comes from the UI thread, and none of them waits for a device.
//
// A send only checks the message and puts it on the port's queue; the port's
// sender thread hands it to the backend when its time has come. A message
// carries the time it is due on the platform clock (sendAt; a plain send is
// due now), so a player can hand messages over ahead of their time. Messages
// leave in the order of their times, those of the same time in the order
// they were sent; a message due now is never held behind ones due later.
//
// Nothing is dropped quietly: when the backend cannot take a message now
// (its queue is full), the sender tries again a moment later. A port that
// takes nothing for a whole second gives up: what waits is dropped, the log
// says so once, and from then on each message is tried once, without
// waiting, until one is taken; so a dead device costs one second once, not a
// second per message, and never holds up the program. What still waits when
// the port closes or opens on another device is dropped and logged, never
// sent late to another device.
//
// Messages handed over ahead of their time may belong to a stream (a
// sequence player): withdraw(stream) takes back every message of it that has
// not left yet, wherever it waits (the port's sender, or the backend that
// holds it until its frame), so a player that stops or starts again sends
// nothing of its abandoned pass. A withdrawn message is no drop: it is
// neither reported nor logged.

#include "platform/clock.h"
#include "platform/midi/midiinput.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace zel::midi {

class MidiSystem;

struct MidiError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class PortId { A = 0, B = 1 };
// The names the two output ports carry on the server, by PortId.
inline constexpr const char* kOutputPortNames[2] = {"MIDI Out A", "MIDI Out B"};

// The client name the program's MIDI ports carry on the server.
inline constexpr std::string_view kClientName = "Zel Show Control";
// The device id that stands for the first output device of the list.
inline constexpr int kMapperId = -1;
inline constexpr std::string_view kMapperName = "Default MIDI Output";
// How long a port waits for a backend that takes nothing.
inline constexpr std::chrono::milliseconds kGiveUpAfter{1000};
// How soon a port tries again a backend that refused a message.
inline constexpr std::chrono::milliseconds kRetryAfter{1};

// Whether a client (the text before a port name's first ':') is one of the
// program's own: kClientName, or kClientName with the "-NN" a JACK server
// appends when the name is taken.
bool isOwnClient(std::string_view clientName);
// Whether a device's port name (client:port ...) belongs to the program.
bool isOwnPort(std::string_view portName);

// The bytes a short message with this status carries on the wire, status
// included: 3 for 8n, 9n, An, Bn, En and F2; 2 for Cn, Dn, F1 and F3; 1 for
// the other system statuses. 0 for what is not the status of a short
// message: values outside 128..255, F0 and F7.
int shortMessageLength(int status);

// A backend that drops a message rather than send it late (its server
// stood still past the limit, so it was held back too long) tells the
// program on the UI thread, with the first bytes (at most three) of the
// latest message dropped, besides its own log line: the program names what
// sent it. One handler for the process; an empty one removes it.
using LateDropHandler = std::function<void(std::span<const std::uint8_t> head)>;
void setLateDropHandler(LateDropHandler handler);
// The backend's report (UI thread); nothing happens without a handler.
void reportLateDrop(std::span<const std::uint8_t> head);

// A port whose device went away, or came back and was linked again
// (MidiSystem::watchPeers).
struct PeerChange {
    std::string port;    // the port's name: "MIDI Out A", "MIDI Out B" or "MIDI In"
    std::string device;  // the device's name as the port was linked to it
    bool back = false;   // false: it went
};
// The name a device is known by again when it comes back: its name without
// the ALSA sequencer's client and port numbers at the end, which a device
// plugged in again gets anew ("Synth:Synth MIDI 1 24:0" is "Synth:Synth MIDI 1").
std::string peerName(std::string_view device);
// The device a port of this name belongs to, as the operator knows it: the
// client before the first colon, whose ports go and come together ("Synth"
// for "Synth:Synth MIDI 1 24:0" as for "Synth:midi_in"); a name without a
// colon is a device of its own.
std::string peerDevice(std::string_view port);
// The device of present that is peer come back (the same peerName), or
// nullptr when there is none.
const std::string* findPeer(const std::vector<std::string>& present, const std::string& peer);

// The streams a port's messages may belong to: 1 to kStreamCount - 1; 0 is
// no stream (cannot be withdrawn).
using Stream = int;
inline constexpr Stream kNoStream = 0;
inline constexpr int kStreamCount = 16;

// What a backend that holds messages until their time needs to drop a
// withdrawn one at the last moment: the stream's withdrawal count when the
// message was sent, and where the current count is read (any thread).
struct Revocable {
    const std::atomic<std::uint32_t>* withdrawals = nullptr;
    std::uint32_t sentAt = 0;
    bool withdrawn() const { return withdrawals && withdrawals->load(std::memory_order_acquire) != sentAt; }
};

enum class SendResult {
    Taken,  // the whole message
    Busy,   // nothing now; worth trying again soon
    Gone,   // nothing, and nothing ever will be: the server has gone
};

// One open connection from a port to a device. Destroying it closes it, after
// handing over what it has taken (bounded by kGiveUpAfter). It is made and
// destroyed on the UI thread; trySend is called only on the port's sender
// thread, and gone() on either.
class OutputConnection {
public:
    virtual ~OutputConnection();
    // Takes one whole message, due at the time `at` on the platform clock,
    // or nothing. Must not block.
    virtual SendResult trySend(std::chrono::nanoseconds at, std::span<const std::uint8_t> message) = 0;
    // The same for a message that may yet be withdrawn. A backend that hands
    // a message on at once needs nothing more (the sender checks just
    // before); one that holds it until its time drops it then when withdrawn.
    virtual SendResult trySend(std::chrono::nanoseconds at, std::span<const std::uint8_t> message, Revocable) {
        return trySend(at, message);
    }
    // How long before its time a message is handed over: zero where the
    // sender waits until the time and the device plays at once (ALSA); more
    // where the backend itself places a message at its time (JACK).
    virtual std::chrono::nanoseconds lead() const { return {}; }
    // How long after now a message handed over now at the earliest leaves:
    // zero where it leaves at once (ALSA); the wait for the next period where
    // the backend places messages within periods (JACK). A message due that
    // long from now leaves with one sent now, and at its own time.
    virtual std::chrono::nanoseconds latency() const { return {}; }
    // Why the last trySend took nothing, for the log.
    virtual std::string lastRefusal() const { return {}; }
    // Whether the device has gone for good (its server died): nothing will
    // ever be taken again. Any thread.
    virtual bool gone() const { return false; }
    // Whether the link to the device still stands (a device that went away
    // and came back between two looks is no longer linked). UI thread.
    virtual bool linked() const { return true; }
};

class MidiOutPort {
public:
    // Runs on the UI thread, as a queued call, when a message the port
    // accepted was dropped instead of being sent (the device took nothing
    // until the port gave up, or the port closed first).
    using Dropped = std::function<void()>;

    MidiOutPort(MidiSystem& system, PortId id);
    ~MidiOutPort();
    MidiOutPort(const MidiOutPort&) = delete;
    MidiOutPort& operator=(const MidiOutPort&) = delete;

    PortId id() const { return id_; }
    // The device the next open() uses: kMapperId or an index of the output list.
    void selectDevice(int id) { selected_ = id; }
    int selectedDevice() const { return selected_; }
    // Opens on the selected device as the list names it now (closing first
    // when open). Throws MidiError when there is no such device or the
    // backend refuses; the port is closed then.
    void open();
    // The same on the device of this name, as the output list gives it
    // (whatever its place in the list now).
    void openOn(const std::string& device);
    // Drops what still waits (and logs it), then closes. Harmless when closed.
    void close();
    // Open: linked to its device, or waiting for it to come back.
    bool isOpen() const { return connection_ != nullptr || away_; }
    // Open, but its device has gone: nothing is sent (nor kept for later)
    // until a device of its name is there again and the port is linked to it.
    bool peerAway() const { return away_; }
    // UI thread (MidiSystem::watchPeers): with the output devices present,
    // unlinks from a device that has gone (what waits is dropped and logged)
    // or links again to the device of the name it had.
    std::optional<PeerChange> checkPeer(const std::vector<std::string>& present);
    // The name of the device the port is open on; empty when closed.
    const std::string& deviceName() const { return deviceName_; }
    // How long before its time a message must be given to the port to leave
    // at its time (OutputConnection::lead); zero when closed.
    std::chrono::nanoseconds lead() const { return connection_ ? connection_->lead() : std::chrono::nanoseconds{}; }
    // How long after now a message sent now leaves (OutputConnection::latency);
    // zero when closed.
    std::chrono::nanoseconds latency() const {
        return connection_ ? connection_->latency() : std::chrono::nanoseconds{};
    }

    // A whole message due at `at` on the platform clock: a short message
    // (a status and exactly the data bytes it carries, see
    // shortMessageLength) or a system exclusive one (F0, data bytes 0..127,
    // F7). True when it is queued; false, and nothing sent, when the port is
    // closed, its device has gone, or the message is not whole (the log
    // says why).
    bool sendAt(std::chrono::nanoseconds at, std::span<const std::uint8_t> message, Dropped dropped = {},
                Stream stream = kNoStream);
    // A short message (as sendShort) due at `at`, in a stream.
    bool sendShortAt(std::chrono::nanoseconds at, int status, int data1, int data2, Stream stream = kNoStream,
                     Dropped dropped = {});
    // Takes back every message of the stream sent so far that has not left
    // yet; what is sent in the stream afterwards goes out as usual. UI thread.
    void withdraw(Stream stream);
    // The same, due now.
    bool send(std::span<const std::uint8_t> message, Dropped dropped = {});
    // A short message due now: the status and as many data bytes as the
    // status carries; false, and nothing sent, also when the status is not
    // one of a short message or a data byte it carries lies outside 0..127.
    bool sendShort(int status, int data1, int data2, Dropped dropped = {});
    // A system exclusive message exactly as given, due now.
    bool sendSysEx(std::span<const std::uint8_t> message, Dropped dropped = {});

    // While a Burst of the port lives, what is sent on it waits on the UI
    // thread's side of the queue; when the last one ends, the sender gets it
    // all at once, in the order sent, and is woken once for it. A burst of
    // sends then costs the UI thread no wake-up, and the sender no race with
    // it, per message. A message sent "now" inside is due when the burst
    // began. Messages sent inside leave no sooner than the burst ends, so a
    // burst is one call's run of sends, never held across calls.
    class Burst {
    public:
        explicit Burst(MidiOutPort& port);
        ~Burst();
        Burst(const Burst&) = delete;
        Burst& operator=(const Burst&) = delete;

    private:
        MidiOutPort& port_;
    };

    // Whether the sender has done all it can at the clock's present time:
    // nothing handed to it waits to be looked at (what a Burst still holds
    // is not handed over yet), and what waits is due later or refused by
    // the device. For tests on a virtual clock, which move the
    // clock and then wait for this.
    bool settled() const;
    // How often sending woke the port's sender since it opened (a burst of
    // sends wakes it about once): for the benchmarks and tests.
    std::uint64_t wakeUps() const;

private:
    class Sender;
    void closeFor(const char* why);
    void link(const std::string& device);
    const char* label() const { return id_ == PortId::A ? "A" : "B"; }

    MidiSystem& system_;
    PortId id_;
    int selected_ = kMapperId;
    std::unique_ptr<OutputConnection> connection_;
    std::string deviceName_;
    std::unique_ptr<Sender> sender_;
    // The UI thread's object that queued reports (Dropped) run on.
    std::unique_ptr<QObject> context_;
    std::atomic<bool> goneLogged_{false};
    // The device has gone and the port waits for one of peer_'s name.
    bool away_ = false;
    std::string peer_;
    bool relinkFailureLogged_ = false;
    // Bursts alive (UI thread), and the time the outermost began: what is
    // sent in it "now" is due then, one clock reading for the whole burst.
    int bursts_ = 0;
    std::chrono::nanoseconds burstNow_{};
    std::chrono::nanoseconds dueNow() const;
    // Per stream: how often it was withdrawn. A message carries the count of
    // its send; a different count now means withdrawn. Lives as long as the
    // port, so a backend may keep pointers to it across connections.
    std::array<std::atomic<std::uint32_t>, kStreamCount> withdrawals_{};
    // Withdrawals of any stream so far: the sender looks at what waits when it changes.
    std::atomic<std::uint64_t> withdrawalsMade_{0};
};

class MidiSystem {
public:
    virtual ~MidiSystem();
    MidiSystem(const MidiSystem&) = delete;
    MidiSystem& operator=(const MidiSystem&) = delete;

    virtual std::string backendName() const = 0;
    // The output devices now present (fetched afresh), without the program's
    // own ports; device id n is element n. Empty when no server is reachable.
    virtual std::vector<std::string> outputNames() = 0;
    int outputCount() { return static_cast<int>(outputNames().size()); }
    // Whether a server answers: false while the backend's server has not
    // answered yet or none runs (its lists then say nothing about which
    // devices there are). A backend without a server of its own always answers.
    virtual bool answered() { return true; }
    // The name of device id: kMapperName for kMapperId, empty for no device.
    std::string outputName(int id);

    MidiOutPort& port(PortId id) { return id == PortId::A ? portA_ : portB_; }
    const MidiOutPort& port(PortId id) const { return id == PortId::A ? portA_ : portB_; }

    // The input devices now present, without the program's own ports;
    // device id n is element n.
    virtual std::vector<std::string> inputNames() { return {}; }
    MidiInPort& input() { return input_; }
    // Ms on the steady clock since the layer started: the input's time base.
    std::uint32_t inputTime() const;
    // The same for a moment `ago` before now (later for a negative `ago`; 0 at the least).
    std::uint32_t inputTimeAgo(std::chrono::nanoseconds ago) const;

    // UI thread, now and then: each open port whose device has gone is
    // unlinked, and each one waiting for its device is linked again once a
    // device of that name is there (peerName), each logged. Looks at the
    // device lists only while a port is open.
    std::vector<PeerChange> watchPeers();

    const Clock& clock() const { return *clock_; }
    // Lets time pass while the UI thread waits for the backend (opening and
    // closing a connection).
    virtual void pause();

protected:
    explicit MidiSystem(std::shared_ptr<const Clock> clock);
    // Connects a port to the device of this name; throws MidiError.
    virtual std::unique_ptr<OutputConnection> connect(PortId port, const std::string& device) = 0;
    // Makes the device deliver to the input port; throws MidiError.
    virtual std::unique_ptr<InputConnection> listen(const std::string& device, MidiInPort& port);
    // For destructors of backends: closes every port while the backend still stands.
    void closePorts();
    // Whether the ports' sender threads ask for real-time scheduling (the
    // real backends: a message due now should leave now on a loaded machine).
    virtual bool sendersRunRealTime() const { return false; }
    // The longest a sender sleeps before it reads the clock again: for ever
    // on a real clock, which it waits on; a virtual clock moves without a
    // word, so a backend on one polls.
    virtual std::chrono::nanoseconds senderPoll() const { return std::chrono::nanoseconds::max(); }

private:
    friend class MidiOutPort;
    friend class MidiInPort;
    std::shared_ptr<const Clock> clock_;
    std::chrono::nanoseconds started_;
    std::atomic<bool> realTimeRefusalLogged_{false};
    MidiOutPort portA_{*this, PortId::A};
    MidiOutPort portB_{*this, PortId::B};
    MidiInPort input_{*this};
};

// The backend named by name ("alsa" or "jack"); an empty name takes
// ZEL_MIDI_BACKEND from the environment, and without it the ALSA sequencer
// where /dev/snd/seq exists, else JACK.
std::unique_ptr<MidiSystem> createMidiSystem(std::shared_ptr<const Clock> clock, const std::string& name = {});

}  // namespace zel::midi
