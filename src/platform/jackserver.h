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
// listings of sound and MIDI) it keeps one client per server (ListingClient);
// and each close waits until no client of the process is handling a
// notification (the lock is taken there).
//
// Every client of the process is opened through one owner (openClient),
// which holds them as one generation: libjack marks its server "not
// running" for the whole process once any one client of it fails (an open
// that fails after the server took the connection, a client whose server
// connection breaks), and the next open in the process then closes and
// frees every client it still has, the healthy ones on other servers too,
// telling none of their owners, while their threads may still be using
// them. So once any client fails, the whole generation counts as lost at
// once: each owner is told and none of their handles is used by them again;
// before the next open the owner closes every client of the lost
// generation itself (libjack then has nothing left to free), and what they
// served is opened anew, as a new generation, once a server answers.
// Handles are used only inside a Use of their generation; the owner closes
// a lost generation only once no Use of it is held.
//
// Calls into libjack that wait for a server are counted while they wait
// (ServerCall); one that has waited for kHeldUpAfter is what heldUpReport()
// tells the operator.

#include <jack/types.h>

#include <QString>

#include <pthread.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zel::jack {

// The client through which the program looks at a server's graph: no ports,
// never activated, so the server never waits for it in its cycles. Opened by
// the first look, on a thread of its own (an open waits for a stopped server
// for as long as it is stopped), and kept: an open that answered late is
// kept for the next look, never closed. It is closed when the last system
// that uses it goes (the program's end); when it is lost with its
// generation, the owner of every client closes it and the next look opens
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

// Runs work, a callback of ours on one of libjack's threads, with that thread
// not to be cancelled meanwhile: libjack stops a client's threads by
// cancelling them (asynchronously), and a cancellation that unwinds through
// our code can end the process (our frames hold noexcept calls: the log's).
// One that came meanwhile takes effect once work has returned, on the way
// back to libjack. Disabling cancellation alone is not enough: the signal of
// an asynchronous cancellation sent just before it arrives after it, and
// glibc's handler then looks only at the cancellation type, not at whether
// cancellation is enabled; so the type is made deferred too, before
// anything else, and made asynchronous again only after cancellation is
// enabled again. Never from a destructor.
template <class Work>
auto uncancelled(Work&& work) {
    int oldType = PTHREAD_CANCEL_DEFERRED;
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &oldType);
    int oldState = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &oldState);
    const auto restore = [&] {
        pthread_setcancelstate(oldState, nullptr);
        pthread_setcanceltype(oldType, nullptr);
    };
    if constexpr (std::is_void_v<decltype(work())>) {
        work();
        restore();
    } else {
        auto result = work();
        restore();
        return result;
    }
}

// ---- The process's clients: one owner, one generation at a time ---------

// A client opened through openClient. id: the owner's own number for it (a
// freed handle's address can come back for another client).
struct OpenedClient {
    jack_client_t* handle = nullptr;
    std::uint64_t generation = 0;
    std::uint64_t id = 0;
    explicit operator bool() const { return handle != nullptr; }
};

// What a client's owner gives the owner of every client.
struct ClientCare {
    // Its generation is lost: called once, on any thread (libjack's own
    // included), so it only sets flags. Not called after forget().
    std::function<void()> lost;
    // What the client's callbacks use, held by its owner until it closes the
    // client: once its generation is lost, held by the owner of every client
    // until that closes it (for good, when libjack freed it).
    std::weak_ptr<void> keep;
    // The client stands for another program (a test's peer): a loss libjack
    // has no part in (the program's own watch) leaves it open, carried into
    // the next generation; one of libjack's closes it with the others.
    bool bystander = false;
};

// Opens a client of this name (libjack appends "-NN" when it is taken) on
// server (empty: the default one), never starting a server; an empty
// OpenedClient when none opens. Waits for the server for as long as it
// does not answer: only on threads that may wait. Opens and closes of the
// process go one at a time, each after the one under way however long that
// waits. An open whose connection to the server broke as it opened (libjack
// says so on its thread or on the client's own), whether it returns a client
// or not and whatever its status, abandons the generation: libjack takes the
// server for gone then; a refused open fails alone. A shutdown callback of
// libjack's for the client abandons the generation too: its owner must not
// set one. Refused inside a Use (see useRuleBreaches).
OpenedClient openClient(const std::string& server, const std::string& name, ClientCare care = {});

// The client's owner lets it go: no loss is told for it any more. Then
// closeClient closes it, unless its generation is lost (the owner of every
// client closes it then, before the next open).
void forget(const OpenedClient& client);
// Closes a client that was forgotten, one at a time with the opens, never
// beside one (it waits for the server and for an open under way, for as
// long as that takes: only on threads that may wait, and never inside a
// Use). False when its generation is lost: it is left to the owner of every
// client; false too when it was asked inside a Use, which leaves it to a
// thread of its own (see useRuleBreaches).
bool closeClient(const OpenedClient& client);

// The generation now: clients opened from now on belong to it.
std::uint64_t generation();
// Whether the generation is still the one in use (none of its clients
// has failed).
bool current(std::uint64_t generation);
// Every client of the current generation counts as lost from now on:
// logged and told to their owners once, whatever calls it again for the
// same generation. why: what failed, for the log. byLibjack: false when
// libjack itself still takes the server for running (a judgement of the
// program's own watch), so that it frees nothing at the next open.
void abandon(std::uint64_t generation, const QString& why, bool byLibjack = true);
// Whether the client is open and its generation current (it may have been
// carried into a later one).
bool stillOpen(const OpenedClient& client);
// How many generations have been abandoned since the process started.
std::uint64_t losses();

// Held while a handle of a generation is used: its generation's handles
// stay valid for as long as it is held, and it holds only when the
// generation is current. wait: false on the UI thread (an open of a new
// generation may be in the way: the Use is then simply not had). Never
// held across an open or a close of a client: libjack's cleanup inside an
// open waits for every Use to end.
class Use {
public:
    explicit Use(std::uint64_t generation, bool wait = true);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    explicit operator bool() const { return ok_; }

private:
    bool locked_ = false;
    bool ok_ = false;
};

// The rule of every Use, checked where it is kept: an open or a close of a
// client on a thread that holds a Use would wait for ever (the open under
// way may wait for every Use to end). Each breach is logged as a fault of the
// program's (Critical) and counted; the open is refused, the close is left to
// a thread of its own, and neither waits for anything. How many breaches the
// process has had (tests fail on any they did not make on purpose).
std::uint64_t useRuleBreaches();

// The handles of the current generation's clients by their names on the
// server (tests make them fail as a server or libjack can).
std::vector<std::pair<std::string, jack_client_t*>> openClients();
// Closes the current generation's client of this name past its owner, as
// libjack can (tests): it is never closed again.
void closeBehindTheOwner(const std::string& name);

// Whether the watch has anything to look at: a client open or on its way,
// a call that waits for a server, or a matter reported and not yet over.
bool watchWanted();
// Called (any thread) when the watch comes to be wanted; the watch
// resumes its looks then.
void onWatchWanted(std::function<void()> wake);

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
    std::uint64_t generation = 0;  // its generation: the one abandoned when it stops running
    // Changes with each of its process cycles (read on the UI thread).
    std::function<std::int64_t()> progress;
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

// A client whose cycles have not run while the watch saw its server run
// this long is lost.
inline constexpr std::chrono::milliseconds kNotRunFor{2000};
// Looks of the watch further apart than this do not count the server's
// cycles between them for kNotRunFor, and count it anew: the watch itself was
// held up (a starved or stopped program), and the client, held up with it,
// may have run meanwhile; the server drops no client for that.
inline constexpr std::chrono::milliseconds kWatchGap{500};
// A server whose clock has not moved for this long runs no cycles.
inline constexpr std::chrono::milliseconds kStillAfter{1500};

// What the operator is told of a server that runs no cycles, when it changes.
struct StillReport {
    bool still = false;  // false: every server runs its cycles again
    QString text;        // what the operator is told while one is still
};

// One look of the watch (UI thread, never waiting for a server): a watched
// client that stopped running, or that its server no longer lists, loses
// its generation (abandon), and a server whose clock stands still for kStillAfter, or moves
// again after that, is reported (logged once each way).
std::optional<StillReport> watchTick();

}  // namespace zel::jack
