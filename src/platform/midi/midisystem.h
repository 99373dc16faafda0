#pragma once
// MIDI output: the list of output devices and the program's two output
// ports, A and B; and the one input port (midiinput.h). Every call comes
// from the UI thread.
//
// Nothing is dropped quietly: when the backend cannot take a message now
// (its queue is full), the port waits on the clock and tries again. A port
// that takes nothing for a whole second gives up on that message and from
// then on tries each message once, without waiting, until one is taken; so a
// dead device costs one second once, not a second per message.

#include "platform/clock.h"
#include "platform/midi/midiinput.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

enum class SendResult {
    Taken,  // the whole message
    Busy,   // nothing now; worth trying again soon
    Gone,   // nothing, and nothing ever will be: the server has gone
};

// One open connection from a port to a device. Destroying it closes it, after
// handing over what it has taken (bounded by kGiveUpAfter).
class OutputConnection {
public:
    virtual ~OutputConnection();
    // Takes one whole message or nothing. Must not block.
    virtual SendResult trySend(std::span<const std::uint8_t> message) = 0;
    // Why the last trySend took nothing, for the log.
    virtual std::string lastRefusal() const { return {}; }
};

class MidiOutPort {
public:
    MidiOutPort(MidiSystem& system, PortId id) : system_(system), id_(id) {}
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
    // Hands over what the port has taken, then closes. Harmless when closed.
    void close();
    bool isOpen() const { return connection_ != nullptr; }
    // The name of the device the port is open on; empty when closed.
    const std::string& deviceName() const { return deviceName_; }

    // A short message: the status and as many data bytes as the status
    // carries (shortMessageLength). False, and nothing sent, when the port is
    // closed, the status is not one of a short message, a data byte it
    // carries lies outside 0..127, or the device took nothing (see above).
    bool sendShort(int status, int data1, int data2);
    // A system exclusive message exactly as given: F0, data bytes 0..127, F7.
    // False, and nothing sent, as for sendShort.
    bool sendSysEx(std::span<const std::uint8_t> message);

private:
    bool deliver(std::span<const std::uint8_t> message);
    void giveUp();
    const char* label() const { return id_ == PortId::A ? "A" : "B"; }

    MidiSystem& system_;
    PortId id_;
    int selected_ = kMapperId;
    std::unique_ptr<OutputConnection> connection_;
    std::string deviceName_;
    bool stalled_ = false;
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
    // The name of device id: kMapperName for kMapperId, empty for no device.
    std::string outputName(int id);

    MidiOutPort& port(PortId id) { return id == PortId::A ? portA_ : portB_; }

    // The input devices now present, without the program's own ports;
    // device id n is element n.
    virtual std::vector<std::string> inputNames() { return {}; }
    MidiInPort& input() { return input_; }
    // Ms on the steady clock since the layer started: the input's time base.
    std::uint32_t inputTime() const;

    const Clock& clock() const { return *clock_; }
    // Lets time pass while a port waits for the backend.
    virtual void pause();

protected:
    explicit MidiSystem(std::shared_ptr<const Clock> clock);
    // Connects a port to the device of this name; throws MidiError.
    virtual std::unique_ptr<OutputConnection> connect(PortId port, const std::string& device) = 0;
    // Makes the device deliver to the input port; throws MidiError.
    virtual std::unique_ptr<InputConnection> listen(const std::string& device, MidiInPort& port);
    // For destructors of backends: closes every port while the backend still stands.
    void closePorts();

private:
    friend class MidiOutPort;
    friend class MidiInPort;
    std::shared_ptr<const Clock> clock_;
    std::chrono::nanoseconds started_;
    MidiOutPort portA_{*this, PortId::A};
    MidiOutPort portB_{*this, PortId::B};
    MidiInPort input_{*this};
};

// The backend named by name ("alsa" or "jack"); an empty name takes
// ZEL_MIDI_BACKEND from the environment, and without it the ALSA sequencer
// where /dev/snd/seq exists, else JACK.
std::unique_ptr<MidiSystem> createMidiSystem(std::shared_ptr<const Clock> clock, const std::string& name = {});

}  // namespace zel::midi
