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

    // read's result on the client when one is open on a server that has not
    // gone; nullopt otherwise. It never opens a client and never waits for
    // the server: the watch (watchTick) looks through it at every tick.
    template <class T>
    std::optional<T> peek(const std::function<T(jack_client_t*)>& read) {
        std::optional<T> out;
        peekAt([&](jack_client_t* c) { out = read(c); });
        return out;
    }

    // Whether an open has been waiting for the server past a look's deadline.
    bool waiting() const;
    // Clients this object has opened on its server (diagnostics and tests).
    int opened() const;

private:
    explicit ListingClient(std::string server);
    void look(std::chrono::milliseconds deadline, const std::function<void(jack_client_t*)>& read);
    void peekAt(const std::function<void(jack_client_t*)>& read);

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

// ---- The watch on the program's clients and their servers ---------------
//
// A client is alive only while its server runs its process cycles. One the
// server stops running while it runs others' (dropped under load), or that
// libjack closes under the program, tells the program nothing: no shutdown
// callback comes. So each open client is watched: what its process callback
// last changed is compared with the server's own frame clock, read through
// the listing client (shared memory: no request, no wait), and so is
// whether the server still lists the client's port. The same clock tells
// when the server itself runs no cycles (stopped, hung).

// A client to watch.
struct WatchedClient {
    std::string server;  // its server's name (empty: the default one)
    std::string port;    // one of its ports by full name: listed while the client is on the server
    std::string what;    // what it serves, for the log
    // Changes with each of its process cycles (read on the UI thread).
    std::function<std::int64_t()> progress;
    // It has stopped running: called once, on the UI thread. listed: the
    // server still lists it (it can still be closed); otherwise it is gone
    // from the server, and its handle may be gone with it. False when it
    // was lost already (its server died): nothing more to tell.
    std::function<bool(bool listed)> lost;
    // Called at each look (UI thread), for what the client has to report
    // meanwhile; may be empty.
    std::function<void()> tick;
};

// Watched from its making until its end.
class ClientWatch {
public:
    explicit ClientWatch(WatchedClient client);
    ~ClientWatch();
    ClientWatch(const ClientWatch&) = delete;
    ClientWatch& operator=(const ClientWatch&) = delete;

    struct Entry;

private:
    std::shared_ptr<Entry> entry_;
};

// A client whose cycles have not run while its server ran this long is lost.
inline constexpr std::chrono::milliseconds kNotRunFor{2000};
// A server whose clock has not moved for this long runs no cycles.
inline constexpr std::chrono::milliseconds kStillAfter{1500};

// What the operator is told of a server that runs no cycles, when it changes.
struct StillReport {
    bool still = false;  // false: every server runs its cycles again
    QString text;        // what the operator is told while one is still
};

// One look of the watch (UI thread, never waiting for a server): each
// watched client that stopped running is lost (logged, and told to its
// owner), and a server whose clock stands still for kStillAfter, or moves
// again after that, is reported (logged once each way).
std::optional<StillReport> watchTick();

}  // namespace zel::jack
