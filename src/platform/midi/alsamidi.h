#pragma once
// MIDI output through the ALSA sequencer, by RtMidi. Each port is a client of
// its own with one port ("MIDI Out A", "MIDI Out B") subscribed to the device.
// Devices are the writable ports of other clients, named as RtMidi names them
// ("client:port c:p"), with the kernel's "Midi Through" ports last so that
// the default output is a real device where there is one.
//
// The input is one more client, "MIDI In", subscribed to a readable port.
//
// The sequencer is opened non-blocking, so a full output pool is a failed
// send (RtMidi reports it to the error callback) that the port can wait on.
// A port's sender thread waits until a message's time and sends it at once;
// it runs real time where the process may.

#include "platform/midi/midisystem.h"

class RtMidiIn;

namespace zel::midi {

class AlsaMidiSystem : public MidiSystem {
public:
    explicit AlsaMidiSystem(std::shared_ptr<const Clock> clock);
    ~AlsaMidiSystem() override;

    std::string backendName() const override { return "alsa"; }
    std::vector<std::string> outputNames() override;
    std::vector<std::string> inputNames() override;

protected:
    bool sendersRunRealTime() const override { return true; }
    std::unique_ptr<OutputConnection> connect(PortId port, const std::string& device) override;
    std::unique_ptr<InputConnection> listen(const std::string& device, MidiInPort& port) override;

private:
    struct Endpoint;
    class Connection;
    class Listener;
    // A sequencer client for the input; null when there is none.
    static std::unique_ptr<RtMidiIn> makeInput();
    // A sequencer client, created when first needed: port A's, port B's (each
    // used by its port's sender while open) and the one that lists the
    // devices; null when the sequencer cannot be opened.
    Endpoint* endpoint(int which);

    std::unique_ptr<Endpoint> endpoints_[3];
};

}  // namespace zel::midi
