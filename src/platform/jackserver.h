#pragma once
// What the program's JACK sound and MIDI share about a JACK server.
//
// Opening and closing a client costs the server a round of notifications to
// every client on it, and a client closed while its server is busy can leave
// libjack holding a lock that no thread will ever release: that process's
// clients then stop reading the server's notifications, and the server,
// waiting on them, stops answering every program on the machine. So the
// program opens and closes clients only with its devices, and with servers
// that go and come back; for looking at a server's graph (the device
// listings of sound and MIDI) it keeps one client per server (ListingClient).
//
// Calls into libjack that wait for a server are counted while they wait
// (ServerCall); one that has waited for kHeldUpAfter is what heldUpReport()
// tells the operator.

#include <jack/types.h>

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zel::jack {

// The client through which the program looks at a server's graph: no ports,
// never activated, so the server never waits for it in its cycles. Opened by
// the first look, on a thread of its own (an open waits for a stopped server
// for as long as it is stopped), and kept: an open that answered late is
// kept for the next look, never closed. It is closed when the last system
// that uses it goes (the program's end); when its server has gone it is left
// as it is (closing such a client crashes libjack) and the next look opens
// one on the server that has come back.
class ListingClient {
public:
    // The one for this server (empty: the default one), shared by every
    // sound and MIDI system of the process that names it.
    static std::shared_ptr<ListingClient> of(const std::string& server);
    ~ListingClient();
    ListingClient(const ListingClient&) = delete;
    ListingClient& operator=(const ListingClient&) = delete;

    // read's result on the client, or nullopt when there is none: no server,
    // or one that has not let a client open within deadline (counted from
    // the open's start, so a look while an open has long been waiting does
    // not wait again). read only reads the graph (the server's shared
    // memory): it never waits for the server.
    template <class T>
    std::optional<T> read(std::chrono::milliseconds deadline, const std::function<T(jack_client_t*)>& read) {
        std::optional<T> out;
        look(deadline, [&](jack_client_t* c) { out = read(c); });
        return out;
    }

    // Whether an open has been waiting for the server past a look's deadline.
    bool waiting() const;
    // Clients this object has opened on its server (diagnostics and tests).
    int opened() const;

private:
    explicit ListingClient(std::string server);
    void look(std::chrono::milliseconds deadline, const std::function<void(jack_client_t*)>& read);

    struct State;
    std::shared_ptr<State> state_;
};

// Held by a thread for as long as it is in a call into libjack that waits
// for the server (opening or closing a client, activating it, a port or a
// connection): the calls that never return when a server, or libjack in
// this process, is stuck. since: when the call began (tests backdate it).
class ServerCall {
public:
    explicit ServerCall(std::string what, std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now());
    ~ServerCall();
    ServerCall(const ServerCall&) = delete;
    ServerCall& operator=(const ServerCall&) = delete;

private:
    std::uint64_t id_;
};

// How long a call into libjack waits before it counts as one that will not
// return: far longer than a server stalls on a loaded machine.
inline constexpr std::chrono::seconds kHeldUpAfter{10};

// What the operator is told of calls into libjack that wait for a server,
// when it changes. One that has waited for kHeldUpAfter: the server has not
// answered this program for that long, and if it does not answer again,
// restarting the program frees its JACK sound and MIDI (the log adds that
// this program may be holding the server up). Then, once every such call
// has returned: the server answers again, and what was told is over (the
// log says so too). A later one is told again. Nothing while no call waits
// that long, nor while nothing changes.
struct HeldUpReport {
    bool heldUp = false;  // false: every call has returned again
    QString text;         // what the operator is told while it is held up
};
std::optional<HeldUpReport> heldUpReport();
// Whether the last heldUpReport() found such a call still waiting (any
// thread; no lock): what is sent meanwhile is refused, not queued for a
// client the server may never run again.
bool heldUp();

}  // namespace zel::jack
