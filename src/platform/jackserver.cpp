#include "platform/jackserver.h"

#include "platform/boundedcall.h"
#include "platform/log.h"

#include <jack/jack.h>

#include <algorithm>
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

void ListingClient::peekAt(const std::function<void(jack_client_t*)>& read) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.handle.client && !s.handle.gone->load(std::memory_order_acquire)) read(s.handle.client);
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

// ---- The watch ----------------------------------------------------------

struct ClientWatch::Entry {
    WatchedClient client;
    // UI thread: its progress and its server's frame when it last moved.
    bool seen = false;
    std::int64_t seenProgress = 0;
    jack_nframes_t seenFrame = 0;
    bool lost = false;
};

namespace {

struct Watched {
    std::mutex mutex;
    std::vector<std::shared_ptr<ClientWatch::Entry>> entries;
};

// Never destroyed: devices may end on helper threads at the process's end.
Watched& watched() {
    static Watched* w = new Watched;
    return *w;
}

// The server's clock as its listing client reads it.
struct Progress {
    jack_nframes_t frame = 0;
    jack_nframes_t rate = 0;
    bool listed = true;
};

std::optional<Progress> progressOf(const std::string& server, const std::string& port) {
    std::shared_ptr<ListingClient> listing;
    {
        std::lock_guard lock(shared().mutex);
        const auto it = shared().byServer.find(server);
        if (it != shared().byServer.end()) listing = it->second.lock();
    }
    if (!listing) return std::nullopt;
    return listing->peek<Progress>([&](jack_client_t* c) {
        return Progress{jack_last_frame_time(c), jack_get_sample_rate(c), port.empty() || jack_port_by_name(c, port.c_str())};
    });
}

// UI thread: the servers' clocks as last seen moving.
struct ServerClock {
    jack_nframes_t frame = 0;
    std::chrono::steady_clock::time_point movedAt{};
};

struct Servers {
    std::map<std::string, ServerClock> clocks;
    bool reported = false;
};

Servers& servers() {
    static Servers* s = new Servers;
    return *s;
}

}  // namespace

ClientWatch::ClientWatch(WatchedClient client) : entry_(std::make_shared<Entry>()) {
    entry_->client = std::move(client);
    std::lock_guard lock(watched().mutex);
    watched().entries.push_back(entry_);
}

ClientWatch::~ClientWatch() {
    std::lock_guard lock(watched().mutex);
    std::erase(watched().entries, entry_);
}

std::optional<StillReport> watchTick() {
    std::vector<std::shared_ptr<ClientWatch::Entry>> entries;
    {
        std::lock_guard lock(watched().mutex);
        entries = watched().entries;
    }
    for (const auto& e : entries) {
        const WatchedClient& c = e->client;
        if (c.tick) c.tick();
        if (e->lost) continue;
        const std::optional<Progress> p = progressOf(c.server, c.port);
        // No listing client, or its server has gone: that loss is the
        // shutdown callbacks' to tell.
        if (!p) continue;
        const std::int64_t progress = c.progress();
        const bool moved = !e->seen || progress != e->seenProgress;
        if (p->listed && moved) {
            e->seen = true;
            e->seenProgress = progress;
            e->seenFrame = p->frame;
            continue;
        }
        const auto ran = static_cast<std::int32_t>(p->frame - e->seenFrame);
        const bool notRun = p->rate > 0 && ran >= p->rate * std::chrono::duration<double>(kNotRunFor).count();
        if (p->listed && !notRun) continue;
        e->lost = true;
        if (!c.lost(p->listed)) continue;
        warnJack(p->listed ? QStringLiteral("JACK: the server has run its cycles for %1 ms without running %2: it counts as lost")
                                 .arg(kNotRunFor.count())
                                 .arg(QString::fromStdString(c.what))
                           : QStringLiteral("JACK: the server no longer lists %1 (closed under the program or dropped): it "
                                            "counts as lost")
                                 .arg(QString::fromStdString(c.what)));
    }

    // The servers' own clocks: those the program looks at.
    Servers& sv = servers();
    std::vector<std::string> names;
    {
        std::lock_guard lock(shared().mutex);
        for (const auto& [name, listing] : shared().byServer)
            if (!listing.expired()) names.push_back(name);
    }
    const auto now = std::chrono::steady_clock::now();
    bool still = false;
    std::erase_if(sv.clocks, [&](const auto& c) { return std::find(names.begin(), names.end(), c.first) == names.end(); });
    for (const std::string& name : names) {
        const std::optional<Progress> p = progressOf(name, {});
        if (!p) {
            sv.clocks.erase(name);
            continue;
        }
        auto [it, added] = sv.clocks.try_emplace(name, ServerClock{p->frame, now});
        if (added || it->second.frame != p->frame) it->second = ServerClock{p->frame, now};
        else if (now - it->second.movedAt >= kStillAfter) still = true;
    }
    if (still == sv.reported) return std::nullopt;
    sv.reported = still;
    if (!still) {
        writeLog("zel.platform", LogLevel::Info, QStringLiteral("JACK: the server runs its cycles again"));
        return StillReport{};
    }
    warnJack(QStringLiteral("JACK: the server has run no cycle for %1 ms: its sound and MIDI are held back; a start "
                            "that waits longer than %2 ms is dropped, not sent late; what ends a sound goes out late")
                 .arg(kStillAfter.count())
                 .arg(kNotRunFor.count()));
    return StillReport{true, QStringLiteral("The JACK server runs no cycles: no sound or MIDI goes out through it until it "
                                            "does. A start it holds back for more than 2 seconds is dropped, not played late; what ends a "
                                            "sound (Note Off, All Notes Off, MMC Stop) goes out when it runs again.")};
}

}  // namespace zel::jack
