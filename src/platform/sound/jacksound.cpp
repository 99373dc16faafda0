#include "platform/sound/jacksound.h"

#include "platform/sound/outputpairs.h"

#include "platform/boundedcall.h"
#include "platform/jackserver.h"
#include "platform/log.h"

#include <QString>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>

namespace zel::sound {

namespace {

std::string clientOf(const char* port) {
    const char* colon = std::strchr(port, ':');
    return colon ? std::string(port, static_cast<std::size_t>(colon - port)) : std::string(port);
}

// The playback ports of one client, in the server's order.
std::vector<std::string> playbackPorts(jack_client_t* c, const std::string& client) {
    std::vector<std::string> out;
    const char** ports = jack_get_ports(c, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    if (!ports) return out;
    for (const char** p = ports; *p; ++p)
        if (clientOf(*p) == client) out.emplace_back(*p);
    jack_free(ports);
    return out;
}

// What the client's callbacks use. Shared with the thread that closes the
// client, so a client left open behind a server that does not answer never
// calls into a device that is gone, nor into memory its mixer may still read;
// kept for ever by the owner of the process's clients once the client is
// abandoned with its generation.
struct JackClientState {
    std::shared_ptr<DeviceCore> core;
    jack_port_t* left = nullptr;
    jack_port_t* right = nullptr;
    std::atomic<bool> closing{false};  // render silence: the device is being closed, or lost
    // Lost with its generation (any thread), and the core to tell once the
    // device has one: whichever comes second tells it.
    std::atomic<bool> lost{false};
    std::atomic<DeviceCore*> told{nullptr};
    void markLost() {
        closing.store(true);
        lost.store(true);
        if (DeviceCore* c = told.load()) c->markLost();
    }
};

class JackDevice : public SoundDevice {
public:
    // client: opened with state in its care; its sample rate read while its generation was in use.
    JackDevice(DeviceInfo info, jack::OpenedClient client, int rate, std::shared_ptr<JackClientState> state)
        : SoundDevice(std::move(info), rate), client_(client), state_(std::move(state)) {
        state_->core = core_;
        state_->told.store(core_.get());
        if (state_->lost.load()) core_->markLost();
    }

    ~JackDevice() override {
        watch_.reset();
        state_->closing.store(true, std::memory_order_release);
        jack::forget(client_);
        // A client lost with its generation is the owner of every client's
        // to close, which keeps its state for its callbacks until then.
        if (!jack::current(client_.generation)) return;
        if (!closeWithin(client_, state_, info().description, kCloseDeadline)) return;
        core_->markStopped();
    }

    // Plays on the pair's ports of its client: the first two, or the pair of a client with more.
    // server: the server's name, for the watch.
    void start(const OutputPair& pair, const std::string& server) {
        const jack::ServerCall call("starting the client of \"" + pair.info.description + "\"");
        const jack::Use use(client_.generation);
        if (!use) throw ServerUnanswered("JACK: the client was lost as it opened");
        jack_client_t* c = client_.handle;
        const std::string& target = pair.output;
        state_->left = jack_port_register(c, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        state_->right = jack_port_register(c, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (!state_->left || !state_->right) failUnlessLost("JACK: cannot register output ports");
        jack_set_process_callback(c, &JackDevice::process, state_.get());
        if (jack_activate(c) != 0) failUnlessLost("JACK: cannot activate the client");
        const std::vector<std::string> ports = playbackPorts(c, target);
        if (ports.empty()) throw SoundError("JACK: no playback ports on " + target);
        auto connect = [&](jack_port_t* from, const std::string& to) {
            const int rc = jack_connect(c, jack_port_name(from), to.c_str());
            if (rc != 0 && rc != EEXIST) throw SoundError("JACK: cannot connect to " + to);
        };
        const auto first = static_cast<std::size_t>(pair.first);
        if (ports.size() <= first) throw SoundError("JACK: no playback ports " + pair.info.description);
        connect(state_->left, ports[first]);
        if (ports.size() > first + 1) connect(state_->right, ports[first + 1]);
        // A client that stops running says nothing: its cycles are watched.
        watch_ = std::make_unique<jack::ClientWatch>(jack::WatchedClient{
            server, jack_port_name(state_->left), "the client of \"" + pair.info.description + "\"", client_.generation,
            [state = state_] { return state->core->lastCycleNs(); }, {}});
    }

private:
    // A request the server refused while setting up the client: its server
    // was lost meanwhile (its generation is no longer current) when the
    // refusal came from the server going, not from the device.
    [[noreturn]] void failUnlessLost(const std::string& what) const {
        if (!jack::current(client_.generation)) throw ServerUnanswered(what + " (the server was lost)");
        throw SoundError(what);
    }

    // The longest the UI thread waits for a server to let a client go.
    static constexpr std::chrono::milliseconds kCloseDeadline{500};

    // Closes the client on a thread of its own: a server that is stopped or
    // hung answers nothing, and jack_client_close would wait for it for as
    // long as it hangs. True when the client closed in time; otherwise the
    // close is left to finish whenever the server answers (or never), with
    // the client's state kept alive for its callbacks.
    static bool closeWithin(jack::OpenedClient client, std::shared_ptr<JackClientState> state, const std::string& device,
                            std::chrono::milliseconds deadline) {
        if (finishWithin(deadline, [client, state, device] {
                const jack::ServerCall call("closing the client of \"" + device + "\"");
                jack::closeClient(client);
            }))
            return true;
        writeLog("zel.platform", LogLevel::Warning,
                 QStringLiteral("JACK: the server did not let the client of \"%1\" go within %2 ms: it is left to close")
                     .arg(QString::fromStdString(device))
                     .arg(deadline.count()));
        return false;
    }

    // The audio thread.
    static int process(jack_nframes_t frames, void* context) {
        return jack::uncancelled([&] { return render(frames, context); });
    }
    static int render(jack_nframes_t frames, void* context) {
        auto* s = static_cast<JackClientState*>(context);
        auto* l = static_cast<float*>(jack_port_get_buffer(s->left, frames));
        auto* r = static_cast<float*>(jack_port_get_buffer(s->right, frames));
        s->core->noteCycle();
        if (s->closing.load(std::memory_order_acquire)) {
            std::fill_n(l, frames, 0.0f);
            std::fill_n(r, frames, 0.0f);
            return 0;
        }
        s->core->mixer().render(l, r, static_cast<int>(frames));
        return 0;
    }

    jack::OpenedClient client_;
    std::shared_ptr<JackClientState> state_;
    std::unique_ptr<jack::ClientWatch> watch_;
};

// The longest a listing waits for the server to let the listing client open
// (the sound system's own deadline bounds it too).
constexpr std::chrono::milliseconds kListingDeadline{1000};
// How long a watcher's look on a helper thread waits for the listing
// client's open: as long as a server that answers may take.
constexpr std::chrono::milliseconds kListingAwaited{std::chrono::minutes(10)};

}  // namespace

JackSystem::JackSystem(std::string server)
    : server_(std::move(server)), listing_(jack::ListingClient::of(server_)) {}

std::vector<DeviceInfo> JackSystem::enumerate() {
    std::vector<DeviceInfo> out;
    for (const OutputPair& p : pairs()) out.push_back(p.info);
    return out;
}

namespace {

// The server's playback clients as a client of the process reads them from
// the graph (shared memory: no request to the server).
std::vector<OutputPair> pairsOn(jack_client_t* c) {
    std::vector<std::string> physical, other;
    std::map<std::string, int> portCount;
    if (const char** ports = jack_get_ports(c, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput)) {
        for (const char** p = ports; *p; ++p) {
            const std::string client = clientOf(*p);
            ++portCount[client];
            jack_port_t* port = jack_port_by_name(c, *p);
            const bool isPhysical = port && (jack_port_flags(port) & JackPortIsPhysical);
            auto& list = isPhysical ? physical : other;
            if (std::find(list.begin(), list.end(), client) == list.end()) list.push_back(client);
        }
        jack_free(ports);
    }
    std::sort(physical.begin(), physical.end());
    std::sort(other.begin(), other.end());
    std::vector<ServerOutput> outputs;
    for (const auto* list : {&physical, &other})
        for (const std::string& client : *list) {
            const bool dup = std::any_of(outputs.begin(), outputs.end(), [&](const ServerOutput& o) { return o.name == client; });
            if (!dup) outputs.push_back({client, client, portCount.at(client)});
        }
    return outputPairs(outputs);
}

}  // namespace

// No server running is no answer either: a server that is not there yet is
// waited for as one that is slow, and what it lists then says nothing about
// the devices it has.
bool JackSystem::answered() const {
    return !listing_->waiting() && listing_->peek<bool>([](jack_client_t*) { return true; }).has_value();
}

std::function<std::vector<DeviceInfo>()> JackSystem::detachedEnumeration() const {
    return [listing = listing_] {
        std::vector<DeviceInfo> out;
        const auto pairs = listing->read<std::vector<OutputPair>>(kListingAwaited, &pairsOn);
        if (pairs)
            for (const OutputPair& p : *pairs) out.push_back(p.info);
        return out;
    };
}

std::vector<OutputPair> JackSystem::pairs() {
    // The graph is read through the program's one listing client of the
    // server: a client opened and closed per look costs every client on the
    // server a round of notifications, and one closed while the server is
    // busy can stop the server for everyone (see jackserver.h).
    return listing_->read<std::vector<OutputPair>>(kListingDeadline, &pairsOn).value_or(std::vector<OutputPair>{});
}

std::unique_ptr<SoundDevice> JackSystem::createDevice(const std::string& identity) {
    auto state = std::make_shared<JackClientState>();
    jack::OpenedClient c;
    {
        const jack::ServerCall call("opening the client of \"" + identity + "\"");
        c = jack::openClient(server_, "zel", jack::ClientCare{[state] { state->markLost(); }, state});
    }
    if (!c) throw ServerUnanswered("JACK: no server");
    // The device is looked for through the client opened for it: it has the
    // server's answer once it has opened, however long the server took, so a
    // device is never taken for absent because a look gave up on a slow
    // server first.
    int rate = 0;
    bool lost = false;
    std::optional<OutputPair> pair;
    {
        const jack::Use use(c.generation);
        lost = !use;
        if (use) {
            rate = static_cast<int>(jack_get_sample_rate(c.handle));
            const std::vector<OutputPair> found = pairsOn(c.handle);
            if (const OutputPair* p = findPair(found, identity); p && !playbackPorts(c.handle, p->output).empty()) pair = *p;
        }
    }
    if (!pair) {
        jack::forget(c);
        const jack::ServerCall call("closing the client of \"" + identity + "\"");
        jack::closeClient(c);
        if (lost) throw ServerUnanswered("JACK: the client was lost as it opened");
        throw SoundError("JACK: no device " + identity);
    }
    auto device = std::make_unique<JackDevice>(pair->info, c, rate, state);
    device->start(*pair, server_);
    return device;
}

}  // namespace zel::sound
