#include "platform/jackserver.h"

#include "platform/boundedcall.h"
#include "platform/log.h"

#include <jack/jack.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zel::jack {

namespace {

void warnJack(const QString& text) { writeLog("zel.platform", LogLevel::Warning, text); }

// The longest the last user of a listing client waits for its server to let
// it go (the program's end): a server that hangs then has it closed whenever
// it answers.
constexpr std::chrono::milliseconds kCloseDeadline{500};

void serverGone(jack_status_t, const char*, void* flag) {
    static_cast<std::atomic<bool>*>(flag)->store(true, std::memory_order_release);
}

// A listing client and the flag its server's end sets. The flag is read by
// libjack's thread for as long as the client lives, so it goes only with a
// client that was closed.
struct Handle {
    jack_client_t* client = nullptr;
    std::atomic<bool>* gone = nullptr;
};

Handle openListing(const std::string& server) {
    const std::string name = "zel-enum-" + std::to_string(getpid());
    jack_status_t status;
    Handle h;
    {
        const ServerCall call("opening the listing client");
        h.client = server.empty() ? jack_client_open(name.c_str(), JackNoStartServer, &status)
                                  : jack_client_open(name.c_str(),
                                                     static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                                     &status, server.c_str());
    }
    if (!h.client) return h;
    h.gone = new std::atomic<bool>(false);
    jack_on_info_shutdown(h.client, &serverGone, h.gone);
    return h;
}

void closeListing(Handle h) {
    {
        const ServerCall call("closing the listing client");
        jack_client_close(h.client);
    }
    delete h.gone;
}

// ---- Calls that wait for a server -------------------------------------

struct Waiting {
    std::string what;
    std::chrono::steady_clock::time_point since;
};

struct Calls {
    std::mutex mutex;
    std::uint64_t next = 0;
    std::map<std::uint64_t, Waiting> waiting;
    bool reported = false;
};

std::atomic<bool> heldUpNow{false};

// Never destroyed: helper threads may still hold calls at the process's end.
Calls& calls() {
    static Calls* c = new Calls;
    return *c;
}

// Never destroyed either: systems may let go of their listing clients on
// helper threads at any time.
struct Shared {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<ListingClient>> byServer;
    // Clients whose server has gone: never closed (libjack crashes then), and
    // their flags stay where libjack's thread may still write them.
    std::vector<Handle> lost;
};

Shared& shared() {
    static Shared* s = new Shared;
    return *s;
}

}  // namespace

struct ListingClient::State {
    std::string server;
    std::mutex mutex;
    std::condition_variable settled;
    Handle handle;
    // An open on its thread, and since when.
    bool opening = false;
    std::chrono::steady_clock::time_point openingSince{};
    // The last user let go: an open that answers now is closed at once.
    bool ended = false;
    int opened = 0;
};

ListingClient::ListingClient(std::string server) : state_(std::make_shared<State>()) { state_->server = std::move(server); }

std::shared_ptr<ListingClient> ListingClient::of(const std::string& server) {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    if (auto existing = s.byServer[server].lock()) return existing;
    std::shared_ptr<ListingClient> made(new ListingClient(server));
    s.byServer[server] = made;
    return made;
}

ListingClient::~ListingClient() {
    Handle h;
    {
        std::lock_guard lock(state_->mutex);
        state_->ended = true;
        h = std::exchange(state_->handle, Handle{});
    }
    if (!h.client) return;
    if (h.gone->load(std::memory_order_acquire)) {
        // Its server has gone: left as it is.
        std::lock_guard kept(shared().mutex);
        shared().lost.push_back(h);
        return;
    }
    if (!finishWithin(kCloseDeadline, [h] { closeListing(h); }))
        warnJack(QStringLiteral("JACK: the server did not let the listing client go within %1 ms: it is left to close")
                     .arg(kCloseDeadline.count()));
}

bool ListingClient::waiting() const {
    std::lock_guard lock(state_->mutex);
    return state_->opening;
}

int ListingClient::opened() const {
    std::lock_guard lock(state_->mutex);
    return state_->opened;
}

void ListingClient::look(std::chrono::milliseconds deadline, const std::function<void(jack_client_t*)>& read) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    if (s.handle.client && s.handle.gone->load(std::memory_order_acquire)) {
        {
            std::lock_guard kept(shared().mutex);
            shared().lost.push_back(std::exchange(s.handle, Handle{}));
        }
        writeLog("zel.platform", LogLevel::Info,
                 QStringLiteral("JACK: the server has gone; its devices are looked for again once one answers"));
    }
    if (!s.handle.client && !s.opening) {
        s.opening = true;
        s.openingSince = std::chrono::steady_clock::now();
        std::thread([state = state_] {
            // The process does not wait for an open at its end.
            const RunningCall running;
            const Handle h = openListing(state->server);
            std::unique_lock lock(state->mutex);
            state->opening = false;
            if (h.client) ++state->opened;
            if (h.client && state->ended) {
                lock.unlock();
                closeListing(h);
                return;
            }
            state->handle = h;
            state->settled.notify_all();
        }).detach();
    }
    if (s.opening) s.settled.wait_until(lock, s.openingSince + deadline, [&] { return !s.opening; });
    if (s.handle.client) read(s.handle.client);
}

// ---- ServerCall ---------------------------------------------------------

ServerCall::ServerCall(std::string what, std::chrono::steady_clock::time_point since) {
    Calls& c = calls();
    std::lock_guard lock(c.mutex);
    id_ = ++c.next;
    c.waiting.emplace(id_, Waiting{std::move(what), since});
}

ServerCall::~ServerCall() {
    Calls& c = calls();
    std::lock_guard lock(c.mutex);
    c.waiting.erase(id_);
}

std::optional<HeldUpReport> heldUpReport() {
    Calls& c = calls();
    std::lock_guard lock(c.mutex);
    const auto now = std::chrono::steady_clock::now();
    const Waiting* oldest = nullptr;
    for (const auto& [id, w] : c.waiting)
        if (!oldest || w.since < oldest->since) oldest = &w;
    const bool heldUp = oldest && now - oldest->since >= kHeldUpAfter;
    heldUpNow.store(heldUp, std::memory_order_release);
    if (heldUp == c.reported) return std::nullopt;
    c.reported = heldUp;
    if (!heldUp) {
        writeLog("zel.platform", LogLevel::Info,
                 QStringLiteral("JACK: every call to the server has returned again: the server answers this program "
                                "again, and its JACK sound and MIDI go on"));
        return HeldUpReport{};
    }
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - oldest->since).count();
    warnJack(
        QStringLiteral("JACK: a call to the server (%1) has not returned for %2 s: this program may be holding the "
                       "server up for every program that uses it. If it does not return, restarting the program "
                       "frees its JACK sound and MIDI")
            .arg(QString::fromStdString(oldest->what))
            .arg(waited));
    return HeldUpReport{true, QStringLiteral("The JACK server has not answered this program for %1 s. If it does not "
                                             "answer again, restarting the program frees its JACK sound and MIDI.")
                                  .arg(waited)};
}

bool heldUp() { return heldUpNow.load(std::memory_order_acquire); }

}  // namespace zel::jack
