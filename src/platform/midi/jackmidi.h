#pragma once
// MIDI through a JACK server: while a port is open, one client with two
// MIDI output ports, "MIDI Out A" and "MIDI Out B", each fed by its port's
// sender through a lock-free queue that the server's process thread empties
// into the port, each message at the frame of its time, and one MIDI input
// port "MIDI In", whose events the process thread hands to the input port's
// queue. Output devices are the MIDI input ports of other clients, input
// devices their MIDI output ports, named "client:port"; physical ones first.
// The devices are listed through one client kept for the server, shared
// with the program's JACK sound (jackserver.h).
//
// The layer talks to libjack itself rather than through RtMidi: RtMidi's
// JACK output spins until its queue has room, without limit, so a stalled
// or dead server would hang the UI thread, and it drops messages longer than
// its queue without a word. Here a full queue is a refusal the port can wait
// on and give up on.

#include "platform/jackserver.h"
#include "platform/midi/midisystem.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace zel::midi {

class JackMidiSystem : public MidiSystem {
public:
    // server: the JACK server's name; empty for the default server
    // (JACK_DEFAULT_SERVER, else "default").
    explicit JackMidiSystem(std::shared_ptr<const Clock> clock, std::string server = {});
    ~JackMidiSystem() override;

    std::string backendName() const override { return "jack"; }
    std::vector<std::string> outputNames() override;
    std::vector<std::string> inputNames() override;
    // False while the listing client has no server that answers (none runs,
    // or it has not let the client open yet), while an open of the ports'
    // client waits for the server, and after one the server failed, until
    // one goes through.
    bool answered() override;
    // The client's name on the server (JACK appends "-NN" when the name is
    // taken); empty while the server is unreachable.
    std::string clientName();

    // Messages the process thread had to throw away because a single one
    // never fitted into a port's period (diagnostics and tests).
    std::uint64_t oversized() const;

    // The step of a helper thread that waits for the server: opening the
    // client of the ports.
    enum class ServerStep { Open };
    // Runs on the helper's thread just before each such step (tests hold a
    // helper there, as a server would that never answers it). It must own
    // what it uses: a helper may outlive the system.
    void setServerStepHook(std::function<void(ServerStep)> hook) { hook_ = std::move(hook); }
    // For tests: the client's process callback does nothing from now on, as
    // for a client the server no longer runs while its links stand.
    void holdProcessing();

protected:
    bool sendersRunRealTime() const override { return true; }
    std::unique_ptr<OutputConnection> connect(PortId port, const std::string& device) override;
    std::unique_ptr<InputConnection> listen(const std::string& device, MidiInPort& port) override;

private:
    struct Client;
    class Connection;
    class Listener;
    // The MIDI ports of other clients with this direction flag, physical first.
    std::vector<std::string> devices(unsigned long direction);
    // The client, opened when there is none or its server has gone; null
    // when no server answers.
    Client* client();
    // Waits until the server's graph carries a new connection of a lane.
    void awaitLive(Client& c, int lane, const std::string& device);

    // An open of the client on a helper thread (see openedClient).
    struct Opening;
    // A client from an open on its way or a new one, within kOpenDeadline;
    // null when none has come.
    std::shared_ptr<Client> openedClient();
    // The clients that opens on their way have brought since (see the definition).
    std::vector<std::shared_ptr<Client>> takeOpened();
    // Whether a new open may start now (see the definition).
    bool mayAskServer();
    // A server answered: the next time none does is logged again.
    void answeredAgain();
    // Closes the client once no port holds it: the server's shared memory
    // stays mapped only while MIDI goes through it.
    void letIdleClientGo();
    // Puts aside a client lost with its generation (jackserver.h).
    void retire(std::shared_ptr<Client> c);

    std::string server_;
    // The client through which devices are listed, shared with the
    // process's other systems on the server.
    std::shared_ptr<jack::ListingClient> listing_;
    std::shared_ptr<Client> client_;
    // Clients lost with their generation: never closed here (the owner of
    // every client closes them), and connections may still point at them.
    std::vector<std::shared_ptr<Client>> lost_;
    // A server that did not answer was logged; again only after one answered.
    bool unansweredLogged_ = false;
    bool tooManyLogged_ = false;
    // The last look for the ports' client found none: the server failed its open.
    bool clientRefused_ = false;
    // The opens on their way, oldest first, shared with their threads.
    std::vector<std::shared_ptr<Opening>> openings_;
    std::function<void(ServerStep)> hook_;
};

}  // namespace zel::midi
