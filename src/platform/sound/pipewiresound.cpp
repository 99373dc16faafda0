#include "platform/sound/pipewiresound.h"

#include "platform/log.h"
#include "platform/sound/outputpairs.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <spa/debug/types.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/audio/type-info.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zel::sound {

namespace {

constexpr std::int64_t kAnswerTimeoutNs = 3'000'000'000;
// The holes a stream's sound had are told in the log at most every ten
// seconds; one this long or longer is a break, told with its length.
constexpr int kHoleLogChecks = 10000 / kQuantumCheckMs;
constexpr int kLongHoleMs = 20;

void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// CLOCK_MONOTONIC, the clock of the graph's timestamps.
std::int64_t monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool realTimePolicy(int policy) { return policy == SCHED_FIFO || policy == SCHED_RR; }

QString policyName(int policy) {
    switch (policy) {
    case SCHED_OTHER: return QStringLiteral("SCHED_OTHER");
    case SCHED_BATCH: return QStringLiteral("SCHED_BATCH");
    case SCHED_IDLE: return QStringLiteral("SCHED_IDLE");
    default: return QString::number(policy);
    }
}

const char* envText(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// Where the client library looks for the server's socket.
std::string socketPath(const std::string& remote) {
    std::string name = remote;
    if (name.empty()) name = envText("PIPEWIRE_REMOTE") ? envText("PIPEWIRE_REMOTE") : "pipewire-0";
    if (name.front() == '/') return name;
    for (const char* var : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE"})
        if (const char* dir = envText(var)) return std::string(dir) + "/" + name;
    return {};
}

// A socket connected to the server; -1 when it does not answer.
int connectSocket(const std::string& remote) {
    const std::string path = socketPath(remote);
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A connection to the server on a thread loop of its own. Every member is
// used with the loop locked, except construction and destruction.
class Session {
public:
    // realTime: the session plays, so its data thread (where the mixer runs)
    // asks for real-time scheduling as the server's own threads have it, the
    // way PipeWire's audio clients do (its client-rt.conf: RTKit on a desktop,
    // else the process's own rights, else none); under load a data thread at
    // normal priority misses cycles, and a buffer it finishes after its cycle
    // may never be heard. Listing the sinks needs none of that.
    explicit Session(bool realTime = false) {
        initOnce();
        loop_ = pw_thread_loop_new("zel-pipewire", nullptr);
        pw_properties* props = realTime ? pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr) : nullptr;
        if (loop_) context_ = pw_context_new(pw_thread_loop_get_loop(loop_), props, 0);
        else if (props) pw_properties_free(props);
    }
    ~Session() {
        if (!loop_) return;
        if (core_) {
            pw_thread_loop_lock(loop_);
            spa_hook_remove(&coreHook_);
            pw_core_disconnect(core_);
            pw_thread_loop_unlock(loop_);
        }
        pw_thread_loop_stop(loop_);
        if (context_) pw_context_destroy(context_);
        pw_thread_loop_destroy(loop_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts the loop and connects; returns with the loop locked either way.
    bool connect(const std::string& remote) {
        lock();
        if (!context_ || pw_thread_loop_start(loop_) < 0) return false;
        pw_properties* props = pw_properties_new(PW_KEY_APP_NAME, "Zel Show Control", nullptr);
        if (remote.empty()) {
            core_ = pw_context_connect(context_, props, 0);
        } else {
            // The library prefers PIPEWIRE_REMOTE to a remote name it is
            // given: a server named here is reached on a socket of our own.
            const int fd = connectSocket(remote);
            if (fd < 0) {
                pw_properties_free(props);
                return false;
            }
            core_ = pw_context_connect_fd(context_, fd, props, 0);  // owns the socket from here
        }
        if (!core_) return false;
        static const pw_core_events events = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.done = &Session::onDone;
            e.error = &Session::onError;
            return e;
        }();
        pw_core_add_listener(core_, &coreHook_, &events, this);
        return true;
    }

    // Waits, with the loop locked, until done() or the deadline.
    template <typename Done>
    bool wait(Done done) {
        timespec deadline{};
        pw_thread_loop_get_time(loop_, &deadline, kAnswerTimeoutNs);
        while (!done()) {
            if (pw_thread_loop_timed_wait_full(loop_, &deadline) < 0) return done();
        }
        return true;
    }
    // Every request sent so far has been answered.
    bool roundTrip() {
        const int seq = pw_core_sync(core_, PW_ID_CORE, 0);
        return wait([&] { return failed_ || doneSeq_ >= seq; }) && !failed_;
    }

    void lock() {
        if (loop_) pw_thread_loop_lock(loop_);
    }
    void unlock() {
        if (loop_) pw_thread_loop_unlock(loop_);
    }
    void signal() { pw_thread_loop_signal(loop_, false); }
    pw_loop* loop() { return pw_thread_loop_get_loop(loop_); }
    pw_core* core() { return core_; }

    // The scheduling policy of the context's data thread, where a stream
    // with real-time processing runs (SCHED_FIFO, SCHED_OTHER, ...); -1 when
    // it cannot be read. The context starts that thread, and gives it real
    // time where it may, as it is created: what is read here is what the
    // stream's cycles will run at. Read on the thread itself.
    int dataThreadPolicy() {
        pw_data_loop* data = context_ ? pw_context_get_data_loop(context_) : nullptr;
        // Without a thread of its own the loop would run the call here.
        if (!data || !pw_data_loop_get_thread(data) || pw_data_loop_in_thread(data)) return -1;
        int policy = -1;
        if (pw_loop_invoke(pw_data_loop_get_loop(data), &Session::readPolicy, 0, nullptr, 0, true, &policy) < 0)
            return -1;
        return policy;
    }
    bool failed() const { return failed_; }
    // Called on the loop thread when the connection is gone.
    void onLost(void (*hook)(void*), void* context) {
        lostHook_ = hook;
        lostContext_ = context;
    }

private:
    static int readPolicy(spa_loop*, bool, uint32_t, const void*, size_t, void* policy) {
        const int p = sched_getscheduler(0);
        *static_cast<int*>(policy) = p < 0 ? -1 : p & ~SCHED_RESET_ON_FORK;
        return 0;
    }
    static void onDone(void* self, uint32_t id, int seq) {
        auto* s = static_cast<Session*>(self);
        if (id == PW_ID_CORE) s->doneSeq_ = std::max(s->doneSeq_, seq);
        s->signal();
    }
    static void onError(void* self, uint32_t id, int, int res, const char*) {
        auto* s = static_cast<Session*>(self);
        if (id == PW_ID_CORE && res == -EPIPE) {
            s->failed_ = true;
            if (s->lostHook_) s->lostHook_(s->lostContext_);
        }
        s->signal();
    }

    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    spa_hook coreHook_{};
    int doneSeq_ = -1;
    bool failed_ = false;
    void (*lostHook_)(void*) = nullptr;
    void* lostContext_ = nullptr;
};

// The audio sinks of the graph, its default sink and its rate.
class Graph {
public:
    struct Sink {
        std::uint32_t id = 0;
        std::string name;
        std::string description;
        std::vector<std::pair<std::uint32_t, std::string>> inputs;  // port id, channel name
    };

    // Reads the graph; false when the server does not answer.
    bool read(Session& session) {
        registry_ = pw_core_get_registry(session.core(), PW_VERSION_REGISTRY, 0);
        if (!registry_) return false;
        static const pw_registry_events events = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global = &Graph::onGlobal;
            return e;
        }();
        pw_registry_add_listener(registry_, &registryHook_, &events, this);
        // The first answer brings every object; the second the metadata of those bound on the way.
        const bool ok = session.roundTrip() && session.roundTrip();
        release();
        return ok;
    }
    ~Graph() { release(); }

    // Default sink first, the others in order of their names.
    std::vector<Sink> sinks() const {
        std::vector<Sink> out;
        for (const auto& [id, sink] : sinks_) out.push_back(sink);
        for (const Port& p : ports_)
            for (Sink& s : out)
                if (s.id == p.node) s.inputs.emplace_back(p.id, p.channel);
        for (Sink& s : out) std::sort(s.inputs.begin(), s.inputs.end());
        std::sort(out.begin(), out.end(), [&](const Sink& a, const Sink& b) {
            const bool da = a.name == defaultSink_, db = b.name == defaultSink_;
            if (da != db) return da;
            return a.name < b.name;
        });
        return out;
    }
    int rate() const { return rate_ > 0 ? rate_ : 48000; }
    // Named by the session manager once it runs (and links streams).
    const std::string& defaultSink() const { return defaultSink_; }

private:
    struct Port {
        std::uint32_t node = 0;
        std::uint32_t id = 0;
        std::string channel;
    };
    struct Watched {
        Graph* graph = nullptr;
        pw_metadata* metadata = nullptr;
        spa_hook hook{};
    };

    static std::uint32_t number(const spa_dict* props, const char* key) {
        const char* v = spa_dict_lookup(props, key);
        return v ? static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10)) : 0;
    }

    static void onGlobal(void* self, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props) {
        auto* g = static_cast<Graph*>(self);
        if (!props) return;
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
            const char* cls = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
            const char* name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
            if (!cls || std::strcmp(cls, "Audio/Sink") != 0 || !name) return;
            const char* description = spa_dict_lookup(props, PW_KEY_NODE_DESCRIPTION);
            g->sinks_[id] = Sink{id, name, description ? description : "", {}};
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
            const char* direction = spa_dict_lookup(props, PW_KEY_PORT_DIRECTION);
            const char* channel = spa_dict_lookup(props, PW_KEY_AUDIO_CHANNEL);
            if (!direction || std::strcmp(direction, "in") != 0) return;
            g->ports_.push_back({number(props, PW_KEY_NODE_ID), number(props, PW_KEY_PORT_ID), channel ? channel : ""});
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0) {
            const char* name = spa_dict_lookup(props, PW_KEY_METADATA_NAME);
            if (!name || (std::strcmp(name, "default") != 0 && std::strcmp(name, "settings") != 0)) return;
            auto* md = static_cast<pw_metadata*>(
                pw_registry_bind(g->registry_, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
            if (!md) return;
            static const pw_metadata_events events = [] {
                pw_metadata_events e{};
                e.version = PW_VERSION_METADATA_EVENTS;
                e.property = &Graph::onProperty;
                return e;
            }();
            auto w = std::make_unique<Watched>();
            w->graph = g;
            w->metadata = md;
            pw_metadata_add_listener(md, &w->hook, &events, w.get());
            g->watched_.push_back(std::move(w));
        }
    }

    static int onProperty(void* self, uint32_t subject, const char* key, const char*, const char* value) {
        Graph* g = static_cast<Watched*>(self)->graph;
        if (subject != PW_ID_CORE || !key || !value) return 0;
        if (std::strcmp(key, "default.audio.sink") == 0) {
            // A small JSON object: {"name":"<sink>"}.
            const std::string v = value;
            const auto field = v.find("\"name\"");
            const auto open = field == std::string::npos ? field : v.find('"', v.find(':', field));
            const auto close = open == std::string::npos ? open : v.find('"', open + 1);
            if (close != std::string::npos) g->defaultSink_ = v.substr(open + 1, close - open - 1);
        } else if (std::strcmp(key, "clock.rate") == 0) {
            g->rate_ = std::atoi(value);
        }
        return 0;
    }

    void release() {
        for (auto& w : watched_) {
            spa_hook_remove(&w->hook);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(w->metadata));
        }
        watched_.clear();
        if (registry_) {
            spa_hook_remove(&registryHook_);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
            registry_ = nullptr;
        }
    }

    pw_registry* registry_ = nullptr;
    spa_hook registryHook_{};
    std::vector<std::unique_ptr<Watched>> watched_;
    std::map<std::uint32_t, Sink> sinks_;
    std::vector<Port> ports_;
    std::string defaultSink_;
    int rate_ = 0;
};

// The server's sinks as outputs, and their channel layouts by name.
struct Outputs {
    std::vector<OutputPair> pairs;
    std::map<std::string, std::vector<std::string>> layouts;
    int rate = 0;
    bool linking = false;  // a session manager has chosen a default sink
};

bool readOutputs(Session& session, const std::string& remote, Outputs& out) {
    if (!session.connect(remote)) return false;
    Graph graph;
    if (!graph.read(session)) return false;
    std::vector<ServerOutput> outputs;
    for (const Graph::Sink& s : graph.sinks()) {
        const int channels = s.inputs.empty() ? 2 : static_cast<int>(s.inputs.size());
        outputs.push_back({s.name, s.description, channels});
        auto& layout = out.layouts[s.name];
        for (const auto& input : s.inputs) layout.push_back(input.second);
    }
    out.pairs = outputPairs(outputs);
    out.rate = graph.rate();
    out.linking = !graph.defaultSink().empty();
    return true;
}

class PipeWireDevice : public SoundDevice {
public:
    PipeWireDevice(DeviceInfo info, int rate, const OutputPair& pair, std::string user)
        : SoundDevice(std::move(info), rate, std::move(user)),
          session_(true),
          pair_(pair),
          channels_(pair.placed() ? pair.channels : 2) {
        if (pair_.placed()) scratch_.resize(2 * kPairBlockFrames);
    }

    ~PipeWireDevice() override {
        core_->setCommitHook(nullptr, nullptr);
        core_->setSoundHook(nullptr, nullptr);
        session_.lock();
        session_.onLost(nullptr, nullptr);
        if (checkTimer_) pw_loop_destroy_source(session_.loop(), checkTimer_);
        if (idleEvent_) pw_loop_destroy_source(session_.loop(), idleEvent_);
        if (wakeEvent_) pw_loop_destroy_source(session_.loop(), wakeEvent_);
        if (stream_) {
            spa_hook_remove(&streamHook_);
            pw_stream_destroy(stream_);  // waits for the data thread to leave the stream
            tellHoles(quantum(), true);
            tellOutages(quantum());
        }
        session_.unlock();
        core_->markStopped();
    }

    // Connects the stream; nullptr when it plays, else what failed.
    // explicitQuantum: the quantum to ask for whatever the data thread's
    // priority, 0 to choose by it.
    const char* open(const std::string& remote, const std::vector<std::string>& layout, int explicitQuantum) {
        const char* failure = connectStream(remote, layout, explicitQuantum);
        session_.unlock();
        return failure;
    }

    // The quantum the stream asks the graph for now.
    int quantum() const { return quantum_.load(std::memory_order_relaxed); }

private:
    // A position by its short name ("FL", "AUX6"); unknown for a name the library does not know.
    static std::uint32_t channelPosition(const std::string& name) {
        const std::uint32_t p = spa_debug_type_find_type_short(spa_type_audio_channel, name.c_str());
        return p == SPA_ID_INVALID ? static_cast<std::uint32_t>(SPA_AUDIO_CHANNEL_UNKNOWN) : p;
    }

    // The positions of the sink's two channels of the pair, for a stereo
    // stream that the session manager links to exactly those two ports by
    // name; false when the sink does not name them apart from its others.
    // A stream as wide as the sink would do as well, but the stream's own
    // conversion drops unnamed (AUX) channels beside named ones (a sink of
    // FL FLC FC FR FRC RC AUX0 AUX1 lost its last pair).
    bool pairPositions(const std::vector<std::string>& layout, std::uint32_t* positions) const {
        if (static_cast<int>(layout.size()) != pair_.channels) return false;
        for (int c = 0; c < 2; ++c) {
            const std::string& name = layout[static_cast<std::size_t>(pair_.first + c)];
            positions[c] = channelPosition(name);
            if (positions[c] == SPA_AUDIO_CHANNEL_UNKNOWN || positions[c] == SPA_AUDIO_CHANNEL_NA ||
                std::count(layout.begin(), layout.end(), name) != 1)
                return false;
        }
        return positions[0] != positions[1];
    }

    const char* connectStream(const std::string& remote, const std::vector<std::string>& layout, int explicitQuantum) {
        const int policy = session_.dataThreadPolicy();
        steps_ = QuantumSteps(pipewireQuantum(policy, explicitQuantum));
        ledger_ = CycleLedger(sampleRate());
        quantum_ = steps_.quantum();
        if (!realTimePolicy(policy))
            writeLog(
                "zel.platform", LogLevel::Warning,
                QStringLiteral("PipeWire: the data thread of \"%1\" runs without real-time priority (%2); "
                               "its stream asks for a quantum of %3 frames%4")
                    .arg(QString::fromStdString(shownName()),
                         policy < 0 ? QStringLiteral("its scheduling could not be read")
                                    : QStringLiteral("scheduling policy %1").arg(policyName(policy)))
                    .arg(steps_.quantum())
                    .arg(explicitQuantum > 0 ? QStringLiteral(" (ZEL_PIPEWIRE_QUANTUM)")
                                             : QStringLiteral(", twice that with real time, to miss fewer cycles")));
        if (!session_.connect(remote)) return "no server";
        session_.onLost(&PipeWireDevice::lostConnection, this);
        const int rate = sampleRate();
        pw_properties* props =
            pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE,
                              "Production", PW_KEY_NODE_NAME, "zel", PW_KEY_TARGET_OBJECT, pair_.output.c_str(),
                              // The buss plays on its own sink or not at all.
                              PW_KEY_NODE_DONT_RECONNECT, "true", nullptr);
        pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%d/%d", steps_.quantum(), rate);
        // A pair's stream carries the sink's own positions and is linked
        // port to port by them, never remixed onto others.
        if (pair_.placed()) pw_properties_set(props, PW_KEY_STREAM_DONT_REMIX, "true");
        const std::string streamName = "Zel " + (user().empty() ? std::string("buss") : user());
        stream_ = pw_stream_new(session_.core(), streamName.c_str(), props);
        if (!stream_) return "cannot create the stream";
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = &PipeWireDevice::onState;
            e.process = &PipeWireDevice::onProcess;
            return e;
        }();
        pw_stream_add_listener(stream_, &streamHook_, &events, this);

        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32;
        info.rate = static_cast<std::uint32_t>(rate);
        if (pair_.placed() && pairPositions(layout, info.position)) {
            channels_ = 2;
        } else {
            channels_ = pair_.placed() ? pair_.channels : 2;
            for (int c = 0; c < channels_ && c < static_cast<int>(SPA_AUDIO_MAX_CHANNELS); ++c) {
                std::uint32_t position = SPA_AUDIO_CHANNEL_UNKNOWN;
                if (pair_.placed() && static_cast<std::size_t>(c) < layout.size())
                    position = channelPosition(layout[static_cast<std::size_t>(c)]);
                else if (!pair_.placed()) position = c == 0 ? SPA_AUDIO_CHANNEL_FL : SPA_AUDIO_CHANNEL_FR;
                if (position == SPA_AUDIO_CHANNEL_UNKNOWN)
                    position = SPA_AUDIO_CHANNEL_AUX0 + static_cast<std::uint32_t>(c);
                info.position[c] = position;
            }
        }
        info.channels = static_cast<std::uint32_t>(channels_);
        std::uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                        PW_STREAM_FLAG_RT_PROCESS);
        if (pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0)
            return "cannot connect the stream";
        // Streaming: linked to the sink and running.
        if (!session_.wait(
                [&] { return state_ == PW_STREAM_STATE_STREAMING || state_ == PW_STREAM_STATE_ERROR || lost(); }) ||
            state_ != PW_STREAM_STATE_STREAMING)
            return "the stream did not start";
        checkTimer_ = pw_loop_add_timer(session_.loop(), &PipeWireDevice::onCheck, this);
        if (!checkTimer_) return "cannot watch the stream's underruns";
        timespec period{0, kQuantumCheckMs * 1'000'000L};
        pw_loop_update_timer(session_.loop(), checkTimer_, &period, &period, false);
        idleEvent_ = pw_loop_add_event(session_.loop(), &PipeWireDevice::onIdle, this);
        wakeEvent_ = pw_loop_add_event(session_.loop(), &PipeWireDevice::onWake, this);
        if (!idleEvent_ || !wakeEvent_) return "cannot watch the stream's silence";
        core_->setCommitHook(&PipeWireDevice::wake, this);
        core_->setSoundHook(&PipeWireDevice::wake, this);
        // The quantum it starts at, whatever the priority (a refused one was
        // said above): where a later step in the log starts from.
        writeLog("zel.platform", LogLevel::Info,
                 QStringLiteral("PipeWire: \"%1\" plays; its stream asks for a quantum of %2 frames")
                     .arg(QString::fromStdString(this->shownName()))
                     .arg(steps_.quantum()));
        return nullptr;
    }

    // The loop thread, asked by the data thread after kIdleAfterMs of
    // silence: the stream leaves the graph's cycles, unless commands or
    // sound came since the data thread looked (their wake, which follows,
    // finds it active).
    static void onIdle(void* self, std::uint64_t) {
        auto* d = static_cast<PipeWireDevice*>(self);
        if (d->inactive_.load() || !d->stream_) return;
        d->inactive_.store(true);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (d->wakes_.load() != d->idleSeq_.load(std::memory_order_relaxed)) {
            d->inactive_.store(false);
            d->idleAsked_.store(false, std::memory_order_release);
            return;
        }
        pw_stream_set_active(d->stream_, false);
    }

    // UI thread, after each batch of commands and when a silent buffer is
    // written sound: an idle stream joins the graph's cycles again. Never
    // blocks (the loop's event is an eventfd).
    static void wake(void* self) {
        auto* d = static_cast<PipeWireDevice*>(self);
        d->wakes_.fetch_add(1);  // after the batch or the sound: seen with it
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (d->inactive_.load()) pw_loop_signal_event(d->session_.loop(), d->wakeEvent_);
    }

    // The loop thread, woken for commands or sound while idle: the stream is scheduled
    // again from the graph's next cycle on, where the commands are carried
    // out. The data thread starts its timing afresh: the cycles it was not
    // called for were never missed.
    static void onWake(void* self, std::uint64_t) {
        auto* d = static_cast<PipeWireDevice*>(self);
        if (!d->inactive_.load() || !d->stream_) return;
        d->resumes_.fetch_add(1, std::memory_order_relaxed);
        d->idleAsked_.store(false, std::memory_order_release);
        d->inactive_.store(false);
        pw_stream_set_active(d->stream_, true);
    }

    // The data thread, after a cycle: with nothing to play and no command
    // waiting for kIdleAfterMs, the loop thread is asked to take the stream
    // out of the graph's cycles. A silent keep-alive buffer plays nothing.
    void noteSilence(std::uint32_t frames) {
        Mixer& mixer = core_->mixer();
        // Read before pending() and silent(): the commands and sound of the
        // wakes up to seq are seen by them.
        const std::uint64_t seq = wakes_.load();
        if (mixer.pending() || !mixer.silent()) {
            quietFrames_ = 0;
            sounding_ = true;
            sounded_.store(true, std::memory_order_relaxed);
            return;
        }
        sounding_ = false;
        quietFrames_ += frames;
        if (quietFrames_ < std::uint64_t(kIdleAfterMs) * std::uint64_t(sampleRate()) / 1000 ||
            idleAsked_.load(std::memory_order_acquire))
            return;
        idleSeq_.store(seq, std::memory_order_relaxed);
        idleAsked_.store(true, std::memory_order_release);
        pw_loop_signal_event(session_.loop(), idleEvent_);
    }

    // The loop thread, every kQuantumCheckMs: a stream that keeps missing
    // cycles asks the graph for a larger quantum, one that stopped for a
    // while for a smaller one again, once nothing sounds.
    static void onCheck(void* self, std::uint64_t) {
        auto* d = static_cast<PipeWireDevice*>(self);
        QuantumSteps::Seen seen;
        seen.underruns = d->core_->underruns();
        const std::uint64_t rendered = d->framesRendered();
        seen.ran = rendered != d->renderedAtCheck_;
        d->renderedAtCheck_ = rendered;
        seen.sounding = d->sounded_.exchange(false, std::memory_order_relaxed);
        seen.lateFrames = d->lateFrames_.exchange(0, std::memory_order_relaxed);
        seen.outage = d->outages_.load(std::memory_order_relaxed) != d->outagesTold_;  // before tellOutages
        const std::uint64_t underruns = seen.underruns;
        const int from = d->steps_.quantum();
        d->tellHoles(from);
        d->tellOutages(from);
        const int to = d->steps_.check(seen);
        if (to == 0 || !d->stream_) return;
        char latency[32];
        std::snprintf(latency, sizeof latency, "%d/%d", to, d->sampleRate());
        const spa_dict_item item = SPA_DICT_ITEM_INIT(PW_KEY_NODE_LATENCY, latency);
        const spa_dict dict = SPA_DICT_INIT(&item, 1);
        pw_stream_update_properties(d->stream_, &dict);
        d->quantum_.store(to, std::memory_order_relaxed);
        const QString device = QString::fromStdString(d->shownName());
        if (to > from)
            writeLog("zel.platform", LogLevel::Warning,
                     QStringLiteral("PipeWire: \"%1\" missed cycles at a quantum of %2 frames (%3 underruns so far); "
                                    "its stream now asks for %4")
                         .arg(device)
                         .arg(from)
                         .arg(underruns)
                         .arg(to));
        else
            writeLog("zel.platform", LogLevel::Info,
                     QStringLiteral("PipeWire: \"%1\" ran %2 seconds at a quantum of %3 frames without missing a cycle "
                                    "or coming near to missing one at %4; its stream now asks for %4")
                         .arg(device)
                         .arg(d->steps_.quietBeforeStep() * kQuantumCheckMs / 1000)
                         .arg(from)
                         .arg(to));
    }

    // The loop thread, at each check (and as the device closes: all): the
    // holes heard since the log last told of some, counted and timed, the
    // first at once, then at most every kHoleLogChecks so that a load that
    // keeps the stream missing does not fill the log; the longest among them
    // with its length when it was a break (kLongHoleMs or more), no longer a
    // click.
    void tellHoles(int quantum, bool all = false) {
        longestUntold_ = std::max(longestUntold_, longestHole_.exchange(0, std::memory_order_relaxed));
        const std::uint64_t holes = heardHoles_.load(std::memory_order_relaxed);
        const std::uint64_t frames = heardFrames_.load(std::memory_order_relaxed);
        if (sinceHolesTold_ < kHoleLogChecks) ++sinceHolesTold_;
        if (holes == holesTold_ || (!all && sinceHolesTold_ < kHoleLogChecks)) return;
        const int longest = longestUntold_;
        const bool longOne = std::int64_t(longest) * 1000 >= std::int64_t(kLongHoleMs) * sampleRate();
        const QString device = QString::fromStdString(shownName());
        const auto ms = [&](std::uint64_t f) { return QString::number(double(f) * 1000.0 / sampleRate(), 'f', 1); };
        QString text = QStringLiteral(
                           "PipeWire: \"%1\" dropped out %2 times while it played (%3 ms of silence) at "
                           "a quantum of %4 frames; %5 dropouts so far")
                           .arg(device)
                           .arg(holes - holesTold_)
                           .arg(ms(frames - framesTold_))
                           .arg(quantum)
                           .arg(holes);
        if (longOne)
            text += QStringLiteral(", the longest %1 ms (%2 cycles)")
                        .arg(ms(std::uint64_t(longest)))
                        .arg((longest + quantum - 1) / quantum);
        writeLog("zel.platform", LogLevel::Warning, text);
        holesTold_ = holes;
        framesTold_ = frames;
        longestUntold_ = 0;
        sinceHolesTold_ = 0;
    }

    // The loop thread, at each check (and as the device closes): each time
    // the graph stood still, on a line of its own. Outages are rare, and each
    // is worth its line: it is no dropout of this stream, and no reason for a
    // larger quantum (no quantum would have held it).
    void tellOutages(int quantum) {
        const std::uint64_t outages = outages_.load(std::memory_order_relaxed);
        if (outages == outagesTold_) return;
        const int longest = longestOutageMs_.exchange(0, std::memory_order_relaxed);
        const QString device = QString::fromStdString(shownName());
        const QString length = QString::number(longest / 1000.0, 'f', 1);
        const QString what = outages - outagesTold_ == 1
                                 ? QStringLiteral(
                                       "for %1 s: the server stood still (or this program did); one "
                                       "outage")
                                       .arg(length)
                                 : QStringLiteral(
                                       "%1 times, the longest for %2 s: the server stood still (or this "
                                       "program did); %1 outages")
                                       .arg(outages - outagesTold_)
                                       .arg(length);
        writeLog("zel.platform", LogLevel::Warning,
                 QStringLiteral("PipeWire: \"%1\" was given no cycles %2, not counted as dropouts, and the quantum "
                                "stays at %3 frames")
                     .arg(device, what)
                     .arg(quantum));
        outagesTold_ = outages;
    }

    static void lostConnection(void* self) { static_cast<PipeWireDevice*>(self)->core_->markLost(); }

    static void onState(void* self, pw_stream_state, pw_stream_state state, const char*) {
        auto* d = static_cast<PipeWireDevice*>(self);
        // Once playing, a stream that leaves the graph (its sink or server
        // gone) never comes back: the device is lost.
        if (state == PW_STREAM_STATE_ERROR || (state == PW_STREAM_STATE_UNCONNECTED && d->started_))
            d->core_->markLost();
        if (state == PW_STREAM_STATE_STREAMING) d->started_ = true;
        d->state_ = state;
        d->session_.signal();
    }

    // The data thread: one quantum from the mixer.
    static void onProcess(void* self) {
        auto* d = static_cast<PipeWireDevice*>(self);
        const std::int64_t called = monotonicNow();
        d->core_->noteCycle();
        if (const std::uint32_t resumes = d->resumes_.load(std::memory_order_relaxed); resumes != d->resumesSeen_) {
            d->resumesSeen_ = resumes;
            d->ledger_.restart();
            d->held_ = false;
            d->quietFrames_ = 0;
        }
        pw_buffer* b = pw_stream_dequeue_buffer(d->stream_);
        if (!b) return;
        spa_data& data = b->buffer->datas[0];
        const auto stride = static_cast<std::uint32_t>(sizeof(float)) * static_cast<std::uint32_t>(d->channels_);
        if (data.data) {
            std::uint32_t frames = data.maxsize / stride;
            if (b->requested > 0) frames = std::min<std::uint32_t>(frames, static_cast<std::uint32_t>(b->requested));
            // New commands (a GO) wait for a cycle that will be heard whole,
            // but never more than one: a thread late every cycle still plays.
            const bool hold = d->cycleAtRisk(frames, called) && !d->held_;
            d->held_ = hold;
            const bool placing = !hold && d->core_->mixer().pending();
            if (placing) d->core_->noteWoke();
            d->render(static_cast<float*>(data.data), static_cast<int>(frames), !hold);
            if (placing) d->core_->notePlaced();
            data.chunk->offset = 0;
            data.chunk->stride = static_cast<std::int32_t>(stride);
            data.chunk->size = frames * stride;
            d->noteSilence(frames);
        }
        pw_stream_queue_buffer(d->stream_, b);
        if (data.data) d->account(d->ledger_.end(monotonicNow()));
    }

    // Whether the buffer rendered now may never be heard (CycleLedger): a
    // data thread late for its cycle (the sink took silence, the graph ran
    // on) hands over a buffer that the graph may replace before the sink
    // takes it: a cycle that comes after missed ones, a cycle asked for
    // again, or one begun with less than half of its time left. Sound in it
    // is lost, and a sound that starts in it is cut.
    bool cycleAtRisk(std::uint32_t frames, std::int64_t called) {
        pw_time t{};
        if (pw_stream_get_time_n(stream_, &t, sizeof t) < 0 || t.rate.denom == 0) return false;
        const std::uint64_t rate = static_cast<std::uint64_t>(sampleRate());
        const std::uint64_t at = t.ticks * t.rate.num * rate / t.rate.denom;
        // t.now: when the graph's driver began the cycle, on CLOCK_MONOTONIC.
        const CycleLedger::Tally tally = ledger_.begin(at, frames, t.now, called);
        account(tally);
        noteLate(tally.lateFrames);
        return tally.atRisk;
    }

    // What the ledger saw of a cycle. A hole is counted with the device's
    // underruns; one that came while sound played is also told in the log by
    // the loop thread, which reads its length here, as it reads an outage.
    void account(const CycleLedger::Tally& tally) {
        if (tally.newHole) core_->noteUnderrun();
        if (tally.holeFrames > 0 && sounding_) {
            if (tally.newHole) heardHoles_.fetch_add(1, std::memory_order_relaxed);
            heardFrames_.fetch_add(tally.holeFrames, std::memory_order_relaxed);
            raise(longestHole_, static_cast<int>(std::min<std::uint64_t>(tally.holeLength, 1 << 30)));
        }
        if (tally.outageNs > 0) {
            outages_.fetch_add(1, std::memory_order_relaxed);
            raise(longestOutageMs_, static_cast<int>(std::min<std::int64_t>(tally.outageNs / 1'000'000, 1 << 30)));
        }
    }

    static void raise(std::atomic<int>& most, int value) {
        int seen = most.load(std::memory_order_relaxed);
        while (value > seen && !most.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
        }
    }

    // The latest start of a cycle since the loop thread last looked, for
    // QuantumSteps: whether a smaller quantum would have held.
    void noteLate(int frames) { raise(lateFrames_, frames); }

    void render(float* out, int frames, bool carryOutCommands) {
        Mixer& mixer = core_->mixer();
        if (channels_ == 2) {  // a stereo sink, or a stereo stream on the pair's own ports
            mixer.renderInterleaved(out, frames, carryOutCommands);
            return;
        }
        renderOntoPair(pair_, scratch_, out, frames,
                       [&](float* stereo, int n) { mixer.renderInterleaved(stereo, n, carryOutCommands); });
    }

    Session session_;
    OutputPair pair_;
    int channels_;
    QuantumSteps steps_{0};                      // loop thread, once open
    std::atomic<int> quantum_{0};                // what steps_ has, for any thread
    std::atomic<bool> sounded_{false};           // a cycle had sound since the last check (set by the data thread)
    std::atomic<int> lateFrames_{0};             // the latest cycle start since the last check (data thread's max)
    std::atomic<std::uint64_t> heardHoles_{0};   // holes while sound played, so far (data thread)
    std::atomic<std::uint64_t> heardFrames_{0};  // their frames, so far (data thread)
    std::atomic<int> longestHole_{0};            // the longest one since the last check, in frames
    std::atomic<std::uint64_t> outages_{0};      // times the graph stood still, so far (data thread)
    std::atomic<int> longestOutageMs_{0};        // the longest since the last check
    std::uint64_t outagesTold_ = 0;              // loop thread
    std::uint64_t holesTold_ = 0;                // heard holes the log has told of (loop thread)
    std::uint64_t framesTold_ = 0;               // and their frames
    int sinceHolesTold_ = kHoleLogChecks;        // checks since it last told of some (loop thread)
    int longestUntold_ = 0;                      // the longest hole not told of yet, in frames (loop thread)
    std::uint64_t renderedAtCheck_ = 0;          // frames rendered at the last check (loop thread)
    spa_source* checkTimer_ = nullptr;
    spa_source* idleEvent_ = nullptr;    // the data thread asks the loop thread to idle the stream
    spa_source* wakeEvent_ = nullptr;    // commands or sound for an idle stream
    std::atomic<bool> inactive_{false};  // out of the graph's cycles (set on the loop thread)
    std::atomic<bool> idleAsked_{false};
    std::atomic<std::uint64_t> wakes_{0};    // wake() calls so far
    std::atomic<std::uint64_t> idleSeq_{0};  // wake() calls seen when idling was asked for
    std::atomic<std::uint32_t> resumes_{0};  // times the stream joined the cycles again
    std::uint32_t resumesSeen_ = 0;          // data thread
    std::uint64_t quietFrames_ = 0;          // silent frames in a row (data thread)
    std::vector<float> scratch_;
    pw_stream* stream_ = nullptr;
    spa_hook streamHook_{};
    pw_stream_state state_ = PW_STREAM_STATE_UNCONNECTED;
    bool started_ = false;
    CycleLedger ledger_;     // data thread
    bool held_ = false;      // the last cycle left new commands waiting (data thread)
    bool sounding_ = false;  // the last cycle played sound or had commands waiting (data thread)
};

}  // namespace

PipeWireSystem::PipeWireSystem(std::string remote) : remote_(std::move(remote)) {}

bool pipewireAnswers(const std::string& remote) {
    const int fd = connectSocket(remote);
    if (fd < 0) return false;
    close(fd);
    return true;
}

int explicitPipewireQuantum() {
    if (const char* env = envText("ZEL_PIPEWIRE_QUANTUM")) {
        char* end = nullptr;
        const long v = std::strtol(env, &end, 10);
        if (*end == '\0' && v >= 16 && v <= 8192) return static_cast<int>(v);
    }
    return 0;
}

int pipewireQuantum(int dataThreadPolicy, int explicitQuantum) {
    if (explicitQuantum > 0) return explicitQuantum;
    return realTimePolicy(dataThreadPolicy) ? 128 : 256;
}

int pipewireQuantumOf(const SoundDevice& device) {
    const auto* pw = dynamic_cast<const PipeWireDevice*>(&device);
    return pw ? pw->quantum() : 0;
}

std::vector<DeviceInfo> PipeWireSystem::enumerate() { return devices(remote_, false, reached_.get()); }

std::function<std::vector<DeviceInfo>()> PipeWireSystem::detachedEnumeration() const {
    // A server that is back is listed once its session manager runs too: a
    // device opened before that would wait on the UI thread for a link that
    // comes only then.
    return [remote = remote_] { return devices(remote, true); };
}

std::vector<DeviceInfo> PipeWireSystem::devices(const std::string& remote, bool linkingOnly,
                                                std::atomic<bool>* reached) {
    const auto answered = [reached](bool yes) {
        if (reached) reached->store(yes, std::memory_order_release);
    };
    // The library would wait for a missing server: ask its socket first.
    if (!pipewireAnswers(remote)) {
        answered(false);
        return {};
    }
    Session session;
    Outputs outputs;
    const bool ok = readOutputs(session, remote, outputs);
    session.unlock();
    answered(ok && (outputs.linking || !outputs.pairs.empty()));
    if (!ok || (linkingOnly && !outputs.linking)) return {};
    std::vector<DeviceInfo> out;
    for (const OutputPair& p : outputs.pairs) out.push_back(p.info);
    return out;
}

std::unique_ptr<SoundDevice> PipeWireSystem::createDevice(const std::string& identity) {
    return createDeviceFor(identity, {});
}

std::unique_ptr<SoundDevice> PipeWireSystem::createDeviceFor(const std::string& identity, const std::string& user) {
    Outputs outputs;
    {
        if (!pipewireAnswers(remote_)) {
            reached_->store(false, std::memory_order_release);
            throw ServerUnanswered("PipeWire: no server (" + identity + ")");
        }
        Session session;
        const bool ok = readOutputs(session, remote_, outputs);
        session.unlock();
        if (!ok) throw SoundError("PipeWire: the server does not answer");
    }
    const OutputPair* pair = findPair(outputs.pairs, identity);
    if (!pair) throw SoundError("no PipeWire sink " + identity);
    auto device = std::make_unique<PipeWireDevice>(pair->info, outputs.rate, *pair, user);
    if (const char* failure = device->open(remote_, outputs.layouts[pair->output], explicitPipewireQuantum()))
        throw SoundError(std::string("PipeWire: ") + failure + " (" + identity + ")");
    return device;
}

}  // namespace zel::sound
