#include "platform/midi/jackmidi.h"
#include "platform/midi/cyclestart.h"
#include "platform/midi/devicetracker.h"
#include "platform/midi/heldback.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include "platform/boundedcall.h"
#include "platform/jackserver.h"
#include "platform/log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <utility>
#include <functional>
#include <mutex>
#include <optional>
#include <QStringList>

namespace zel::midi {

namespace {

void warnJack(const QString& text) { writeLog("zel.platform", LogLevel::Warning, text); }

// The first bytes of a message, from the process thread's record of them
// (size, and up to three bytes, the first in the lowest), as the log names
// them ("90 3C 64").
std::vector<std::uint8_t> firstBytes(std::uint32_t size, std::uint32_t head) {
    std::vector<std::uint8_t> first;
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(size, 3); ++i)
        first.push_back(static_cast<std::uint8_t>((head >> (8 * i)) & 0xFF));
    return first;
}

// A show control device id as the operator picks it: a device, a group
// (70 to 7E) or the all-call (7F).
QString showControlDevice(int id) {
    const QString hex = QStringLiteral("%1").arg(id, 2, 16, QLatin1Char('0')).toUpper();
    if (id == 0x7F) return QStringLiteral("all devices (7F)");
    return (id >= 0x70 ? QStringLiteral("group ") : QStringLiteral("device ")) + hex;
}

QString named(const std::vector<std::uint8_t>& first, std::uint32_t size) {
    QStringList bytes;
    for (const std::uint8_t b : first) bytes << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    if (size > 3) bytes << QStringLiteral("...");
    return bytes.join(QLatin1Char(' '));
}

// Each message in a queue: this header, then its bytes.
struct Header {
    std::uint32_t size;
    // The connection that wrote it: after a close or a new open, what the
    // process thread has not yet taken of an older connection is dropped
    // instead of reaching the next device.
    std::uint32_t generation;
    // When it is due, on the server's clock (jack_get_time).
    jack_time_t at;
    // How long the server had stood still when it was handed over
    // (StoodStill::total()).
    std::uint64_t stood;
    // A message of a stream is dropped here when the stream was withdrawn
    // while the message waited for its frame.
    Revocable revocable;
};

// How long before its time the sender hands a message to the process
// thread: enough for a sender at normal priority on a loaded machine to be
// in time for the period that plays it. A message sent now waits in the
// queue behind those handed over already, so no longer than this.
std::chrono::nanoseconds leadFor(double rate, jack_nframes_t bufferFrames) {
    const double period = rate > 0 ? bufferFrames / rate : 0.0;
    const auto periods = std::chrono::nanoseconds(static_cast<std::int64_t>(4 * period * 1e9));
    return std::max<std::chrono::nanoseconds>(periods, std::chrono::milliseconds(20));
}

constexpr std::size_t kQueueBytes = std::size_t{1} << 17;
// The longest the UI thread waits for a server to answer a request that
// changes the graph or lets a client go: a stopped or hung server answers
// nothing, and libjack waits for it for as long as it hangs.
constexpr std::chrono::milliseconds kRequestDeadline{500};
// The longest it waits for a server to take a new client (one it takes
// later is kept for the next try).
constexpr std::chrono::milliseconds kOpenDeadline{1000};
// With this many calls of the process left running on servers that do not
// answer them, no new one is made until one returns: each holds a thread
// and, for a client, the server's shared memory.
constexpr int kMostLeftRunning = 16;
// A server that ran no period for this long is not waited for (see settle).
constexpr std::chrono::milliseconds kStalledAfter{300};
constexpr const char* kInputName = "MIDI In";
// A start that a server which stood still held back for longer than this
// is dropped, not sent: the MIDI of a GO given during a stall must not go
// out seconds after the GO. What ends sound goes however late (heldback.h).
constexpr std::int64_t kLateAfterUs = 2'000'000;

}  // namespace

// Shared with the server's process thread, which touches only the atomics,
// the queues' read side and the ports' buffers.
struct JackMidiSystem::Client {
    struct Lane {
        jack_port_t* port = nullptr;
        jack_ringbuffer_t* queue = nullptr;
        std::atomic<std::uint32_t> generation{0};
    };

    // Opened through the owner of the process's clients (jackserver.h):
    // the handle is used only inside a Use of its generation, or by the
    // client's own callbacks.
    jack::OpenedClient opened;
    jack_client_t* handle = nullptr;
    // Read at the open: the sender threads never read them through the handle.
    double rate = 0;
    jack_nframes_t bufferFrames = 0;
    std::string name;
    // Its ports' full names, read at the open too.
    std::string laneNames[2];
    std::string inputName;
    Lane lanes[2];
    jack_port_t* input = nullptr;
    // The port the input's events go to while one listens.
    std::atomic<MidiInPort*> sink{nullptr};
    std::atomic<bool> lost{false};
    std::atomic<std::uint64_t> periods{0};
    // When the last process cycle began (on jack_get_time's clock) and its
    // length in frames: where the next periods begin, for latency().
    std::atomic<jack_time_t> cycleAt{0};
    // The process thread's: tells when each cycle began.
    CycleStart cycleStart;
    // The server reported an xrun: it may have set its clock again.
    std::atomic<bool> xrun{false};
    // The xruns the server has reported.
    std::atomic<std::uint64_t> xruns{0};
    // The process thread's: the state the calls leave on each port's
    // device, and the ends written again after the server lost cycles
    // (devicetracker.h).
    DeviceTracker tracker;
    // The process thread's: the cycles a server runs at once as it goes on
    // after a stall, in which nothing is written (heldback.h).
    CatchUpCycles catchUp;
    // Messages of an older connection of their lane, and of a withdrawn
    // stream, discarded (starts only: an end goes whatever became of its
    // lane or its stream). The process thread's; the watch logs them.
    std::atomic<std::uint64_t> stale{0};
    std::atomic<std::uint64_t> withdrawn{0};
    std::uint64_t repairedLogged = 0, staleLogged = 0, withdrawnLogged = 0, deferredLogged = 0,
                  droppedLogged = 0, maybeLostLogged = 0, oversizedLogged = 0;  // UI thread
    // The same, by show control device id (UI thread).
    std::array<std::uint64_t, 128> untrackedCuesLogged{}, unkeptEndsLogged{}, cuesLeftOnLogged{};
    std::atomic<jack_nframes_t> cycleFrames{0};
    std::atomic<std::uint64_t> oversized{0};
    // The process thread's: the time the server stood still, read by the
    // senders as they hand a message over.
    StoodStill stoodStill;
    // Starts dropped for being held back longer than kLateAfterUs, and the
    // size and first bytes of the latest (the process thread's; the watch
    // logs them).
    std::atomic<std::uint64_t> late{0};
    std::atomic<std::uint32_t> lateSize{0};
    std::atomic<std::uint32_t> lateHead{0};
    std::uint64_t lateLogged = 0;  // UI thread
    // The program's watch on the client's cycles (jackserver.h).
    std::unique_ptr<jack::ClientWatch> watch;
    // Held by each request left to a thread of its own (a disconnect, the
    // close), in turn: a server that went on after a hang answers them in
    // any order, and the close must come last.
    std::mutex requests;
    bool closed = false;
    // The server ran no period while a port let go (settle): requests are
    // left to their threads without waiting for them at all.
    std::atomic<bool> stalled{false};
    std::chrono::milliseconds requestDeadline() const {
        return stalled.load(std::memory_order_acquire) ? std::chrono::milliseconds(0) : kRequestDeadline;
    }
    // Tests: the process callback does nothing from now on, as for a
    // client the server no longer runs.
    std::atomic<bool> held{false};

    // Reads the client's ports (UI thread): false, without reading, while its
    // generation is lost or an open of a new one is under way.
    template <class Read>
    bool use(Read read) const {
        const jack::Use u(opened.generation, false);
        if (!u) return false;
        read();
        return true;
    }

    ~Client() {
        for (Lane& lane : lanes)
            if (lane.queue) jack_ringbuffer_free(lane.queue);
    }

    // The process thread: each port gets the whole messages waiting in its
    // queue, in order, each at the frame of its time (one already past at
    // the start of the period), as many as its buffer holds this period.
    // The rest waits for a later period: a message due later, and whatever
    // the sender queued behind it.
    // A message's frame is its distance from this cycle's start, on the
    // server's clock: the server's own estimate of a frame's time
    // (jack_time_to_frames) drifts after a spell of load, and a pass placed
    // by it runs long or short by as much; measured from each cycle, the
    // messages keep their distances whatever came before. The start is told
    // from the callback's moment less its own lateness (CycleStart), which
    // would otherwise move each cycle's messages by as much.
    static int process(jack_nframes_t frames, void* self) {
        return jack::uncancelled([&] { return processCycle(frames, self); });
    }
    static int processCycle(jack_nframes_t frames, void* self) {
        auto* c = static_cast<Client*>(self);
        // Lost with its generation and kept only for libjack's threads: no port
        // of it is fed, nothing it hears goes to an input port.
        if (c->held.load(std::memory_order_relaxed) || c->lost.load(std::memory_order_relaxed)) return 0;
        if (c->xrun.exchange(false, std::memory_order_acq_rel)) c->cycleStart.reset();
        const double rate = jack_get_sample_rate(c->handle);
        const jack_nframes_t firstFrame = jack_last_frame_time(c->handle);
        const jack_time_t cycleNow = c->cycleStart.began(jack_get_time(), firstFrame, frames, rate);
        c->cycleAt.store(cycleNow, std::memory_order_relaxed);
        c->stoodStill.cycle(cycleNow);
        const std::uint64_t stoodNow = c->stoodStill.total();
        c->cycleFrames.store(frames, std::memory_order_relaxed);
        const double framesPerUs = rate / 1e6;
        const bool resumed = c->stoodStill.resumed();
        const bool catchingUp =
            c->catchUp.holds(jack_get_time(), static_cast<std::uint64_t>(frames / framesPerUs), resumed);
        c->tracker.cycle(frames, rate, c->xruns.load(std::memory_order_acquire), resumed, catchingUp);
        for (int l = 0; l < 2; ++l) {
            Lane& lane = c->lanes[l];
            void* buffer = jack_port_get_buffer(lane.port, frames);
            jack_midi_clear_buffer(buffer);
            if (catchingUp) continue;  // what waits goes once the server runs on its clock
            const std::uint32_t current = lane.generation.load(std::memory_order_acquire);
            int written = 0;
            // The ends a lost cycle may have kept from the device, first:
            // they answer calls made before any still queued.
            c->tracker.repair(l, [&](std::span<const std::uint8_t> m) {
                jack_midi_data_t* to = jack_midi_event_reserve(buffer, 0, m.size());
                if (!to) return false;
                std::copy(m.begin(), m.end(), to);
                ++written;
                return true;
            });
            jack_nframes_t last = 0;  // a port's events go in time order
            Header h;
            while (jack_ringbuffer_peek(lane.queue, reinterpret_cast<char*>(&h), sizeof h) == sizeof h &&
                   jack_ringbuffer_read_space(lane.queue) >= sizeof h + h.size) {
                // Enough of it to tell a start from what ends sound (a Show
                // Control command byte is the sixth), and whole when it is
                // short enough for the tracker to keep what it reaches.
                constexpr std::size_t kHead = 64;
                char head[sizeof h + kHead];
                const std::size_t n = std::min<std::size_t>(h.size, kHead);
                jack_ringbuffer_peek(lane.queue, head, sizeof h + n);
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(head + sizeof h);
                const bool ends = endsSound(std::span<const std::uint8_t>(bytes, n));
                // A start of an older connection or a withdrawn stream is
                // dropped (counted, and logged by the watch); what ends a
                // sound goes whatever became of its lane or its stream.
                if (!ends && (h.generation != current || h.revocable.withdrawn())) {
                    (h.generation != current ? c->stale : c->withdrawn).fetch_add(1, std::memory_order_release);
                    jack_ringbuffer_read_advance(lane.queue, sizeof h + h.size);
                    continue;
                }
                if (heldBackTooLong(static_cast<std::int64_t>(cycleNow - h.at), stoodNow - h.stood, kLateAfterUs)) {
                    if (!ends) {
                        std::uint32_t first = 0;
                        for (std::size_t i = 0; i < std::min<std::size_t>(n, 3); ++i)
                            first |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
                        c->lateHead.store(first, std::memory_order_relaxed);
                        c->lateSize.store(h.size, std::memory_order_relaxed);
                        c->late.fetch_add(1, std::memory_order_release);
                        jack_ringbuffer_read_advance(lane.queue, sizeof h + h.size);
                        continue;
                    }
                }
                const double aheadFrames =
                    std::floor(static_cast<double>(static_cast<std::int64_t>(h.at - cycleNow)) * framesPerUs);
                const auto ahead =
                    static_cast<std::int32_t>(std::clamp(aheadFrames, -1.0, static_cast<double>(frames)));
                if (ahead >= static_cast<std::int32_t>(frames)) break;
                const jack_nframes_t offset =
                    std::max<jack_nframes_t>(ahead > 0 ? static_cast<jack_nframes_t>(ahead) : 0, last);
                // An end still owed to what this message takes over goes
                // right before it, at its frame: after it, it could undo it.
                bool full = false;
                c->tracker.before(l, std::span<const std::uint8_t>(bytes, h.size <= kHead ? n : 1),
                                  [&](std::span<const std::uint8_t> m) {
                                      jack_midi_data_t* at = jack_midi_event_reserve(buffer, offset, m.size());
                                      if (!at) return !(full = true);
                                      std::copy(m.begin(), m.end(), at);
                                      ++written;
                                      return true;
                                  });
                if (full && written > 0) break;  // it goes next period, and what it takes over is looked at again then
                jack_midi_data_t* to = jack_midi_event_reserve(buffer, offset, h.size);
                if (!to) {
                    if (written > 0) break;  // the rest goes next period
                    // Not even an empty buffer holds it: it can never go.
                    jack_ringbuffer_read_advance(lane.queue, sizeof h + h.size);
                    c->oversized.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                jack_ringbuffer_read_advance(lane.queue, sizeof h);
                jack_ringbuffer_read(lane.queue, reinterpret_cast<char*>(to), h.size);
                c->tracker.written(l, std::span<const std::uint8_t>(to, h.size));
                last = offset;
                ++written;
            }
        }
        if (MidiInPort* sink = c->sink.load(std::memory_order_acquire)) {
            // Each JACK event is one whole message, a system exclusive one included.
            // Each is stamped at its own frame in the period, not at this
            // callback, which hands over the whole period's input at once.
            // What comes in during a cycle was placed in the period that has
            // just gone by: its frames lie a period behind this cycle's.
            void* buffer = jack_port_get_buffer(c->input, frames);
            const std::uint32_t n = jack_midi_get_event_count(buffer);
            const jack_time_t serverNow = n > 0 ? jack_get_time() : 0;
            // Where that period began: a period before this moment. The
            // server's own estimate of a frame's time drifts by more than a
            // period on a loaded machine, so it is not used: each message
            // keeps its distance from the others, none is stamped after it
            // was handed over, nor more than a period before it was sent.
            const double rate = n > 0 ? jack_get_sample_rate(c->handle) : 0.0;
            const auto periodUs = rate > 0 ? static_cast<jack_time_t>(frames * 1e6 / rate) : 0;
            const jack_time_t periodBegan = serverNow - std::min(serverNow, periodUs);
            for (std::uint32_t i = 0; i < n; ++i) {
                jack_midi_event_t ev;
                if (jack_midi_event_get(&ev, buffer, i) != 0 || ev.size == 0) continue;
                const jack_time_t at = periodBegan + (rate > 0 ? static_cast<jack_time_t>(ev.time * 1e6 / rate) : 0);
                const auto ago = std::chrono::microseconds(
                    std::max<std::int64_t>(0, static_cast<std::int64_t>(serverNow) - static_cast<std::int64_t>(at)));
                sink->deliverAgo(std::span<const std::uint8_t>(ev.buffer, ev.size), ago, true);
            }
        }
        c->periods.fetch_add(1, std::memory_order_release);
        return 0;
    }

    static std::shared_ptr<Client> open(const std::string& server) {
        // Opening, its ports and its activation wait for the server.
        const jack::ServerCall call("opening the MIDI client");
        auto c = std::make_shared<Client>();
        const std::weak_ptr<Client> lostWith = c;
        c->opened = jack::openClient(server, std::string(kClientName),
                                     jack::ClientCare{[lostWith] {
                                                          if (const auto self = lostWith.lock())
                                                              self->lost.store(true, std::memory_order_release);
                                                      },
                                                      c});
        if (!c->opened) return nullptr;
        std::optional<QString> failed;
        {
            const jack::Use use(c->opened.generation);
            if (!use) {
                c->lost.store(true, std::memory_order_release);
                return c;
            }
            failed = setUp(c, server);
        }
        if (failed) {
            // Outside the Use: a close waits for any open under way.
            warnJack(*failed);
            jack::forget(c->opened);
            jack::closeClient(c->opened);
            return nullptr;
        }
        return c;
    }

    // Its ports, callbacks and activation, inside a Use: why not, when one fails.
    static std::optional<QString> setUp(const std::shared_ptr<Client>& self, const std::string& server) {
        Client& c = *self;
        jack_client_t* handle = c.handle = c.opened.handle;
        c.rate = jack_get_sample_rate(handle);
        c.bufferFrames = jack_get_buffer_size(handle);
        c.name = jack_get_client_name(handle);
        for (int i = 0; i < 2; ++i) {
            Lane& lane = c.lanes[i];
            lane.port = jack_port_register(handle, kOutputPortNames[i], JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
            lane.queue = jack_ringbuffer_create(kQueueBytes);
            if (!lane.port || !lane.queue)
                return QStringLiteral("MIDI (JACK): cannot create the output port %1")
                    .arg(QLatin1String(kOutputPortNames[i]));
        }
        c.input = jack_port_register(handle, kInputName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (!c.input)
            return QStringLiteral("MIDI (JACK): cannot create the input port %1").arg(QLatin1String(kInputName));
        for (int i = 0; i < 2; ++i) c.laneNames[i] = jack_port_name(c.lanes[i].port);
        c.inputName = jack_port_name(c.input);
        jack_set_process_callback(handle, &Client::process, &c);
        jack_set_xrun_callback(
            handle,
            [](void* self) {
                static_cast<Client*>(self)->xrun.store(true, std::memory_order_release);
                static_cast<Client*>(self)->xruns.fetch_add(1, std::memory_order_release);
                return 0;
            },
            &c);
        if (jack_activate(handle) != 0) return QStringLiteral("MIDI (JACK): cannot activate the client");
        // A client that stops running says nothing: its cycles are watched.
        const std::weak_ptr<Client> weak = self;
        c.watch = std::make_unique<jack::ClientWatch>(jack::WatchedClient{
            server, c.laneNames[0], "the MIDI client", c.opened.generation,
            [weak]() -> std::int64_t {
                const auto self = weak.lock();
                return self ? static_cast<std::int64_t>(self->periods.load(std::memory_order_acquire)) : 0;
            },
            [weak] {
                if (const auto self = weak.lock()) self->reportLate();
            }});
        return std::nullopt;
    }

    // UI thread: what the process thread discarded, or wrote again, since
    // the last report, logged once each.
    void reportLate() {
        const auto since = [](const std::atomic<std::uint64_t>& count, std::uint64_t& logged) {
            const std::uint64_t n = count.load(std::memory_order_acquire);
            return n - std::exchange(logged, n);
        };
        if (const std::uint64_t n = since(stale, staleLogged))
            warnJack(
                QStringLiteral("MIDI (JACK): %1 message(s) queued for a connection of a port that has since closed "
                               "or linked anew were dropped (none that ends a sound: those went)")
                    .arg(n));
        if (const std::uint64_t n = since(withdrawn, withdrawnLogged))
            writeLog(
                "zel.platform", LogLevel::Info,
                QStringLiteral("MIDI (JACK): %1 message(s) of a withdrawn stream were taken back before their time "
                               "(none that ends a sound: those went)")
                    .arg(n));
        if (const std::uint64_t n = since(oversized, oversizedLogged))
            warnJack(
                QStringLiteral("MIDI (JACK): %1 message(s) longer than a port's period holds were dropped").arg(n));
        // The tracker's counts are its own atomics: read as the others are.
        const auto sinceTotal = [](std::uint64_t total, std::uint64_t& logged) {
            return total - std::exchange(logged, total);
        };
        if (const std::uint64_t n = sinceTotal(tracker.maybeLostStarts(), maybeLostLogged)) {
            const std::uint32_t size = tracker.lostStartSize();
            warnJack(QStringLiteral("MIDI (JACK): the server reported an xrun: %1 start(s) written shortly before may "
                                    "not have reached their device (the last: %2); a start is not sent again")
                         .arg(n)
                         .arg(named(firstBytes(size, tracker.lostStartHead()), size)));
        }
        if (const std::uint64_t n = sinceTotal(tracker.repaired(), repairedLogged))
            writeLog("zel.platform", LogLevel::Info,
                     QStringLiteral("MIDI (JACK): %1 message(s) that end a sound were written again after the server "
                                    "lost cycles or stood still, so that each device holds what the calls left")
                         .arg(n));
        if (const std::uint64_t n = sinceTotal(tracker.deferred(), deferredLogged))
            writeLog("zel.platform", LogLevel::Info,
                     QStringLiteral(
                         "MIDI (JACK): %1 mode message(s), reset(s) or show control stop(s) that may reach other "
                         "cues, which may have been lost, wait to be written again until they end nothing the calls "
                         "left sounding")
                         .arg(n));
        if (const std::uint64_t n = sinceTotal(tracker.dropped(), droppedLogged))
            warnJack(QStringLiteral(
                         "MIDI (JACK): %1 end(s) that may have been lost (a System Reset, a machine control "
                         "Stop, a show control ALL_OFF or RESET) were not sent again: the operator's next command to "
                         "the same machine or cues had gone, and the repair would have come after it")
                         .arg(n));
        // What may stay on, by the device the operator addressed.
        for (int id = 0; id < 128; ++id) {
            const auto i = static_cast<std::size_t>(id);
            const QString device = showControlDevice(id);
            if (const std::uint64_t n = sinceTotal(tracker.untrackedCues(id), untrackedCuesLogged[i]))
                warnJack(QStringLiteral("MIDI (JACK): %1 show control cue(s) or stop(s) of %2 were not kept (given "
                                        "while %3 cues kept on the port were running, or with a number, list and "
                                        "path too long to keep): a STOP of one of those cues lost with a cycle is not "
                                        "sent again, and that cue may stay on; an ALL_OFF, a RESET or a STOP of every "
                                        "cue is still sent again")
                             .arg(n)
                             .arg(device)
                             .arg(DeviceTracker::kCueSlots));
            const std::uint64_t left = sinceTotal(tracker.cuesLeftOn(id), cuesLeftOnLogged[i]);
            if (const std::uint64_t n = sinceTotal(tracker.unkeptEnds(id), unkeptEndsLogged[i]))
                warnJack(QStringLiteral("MIDI (JACK): %1 show control ALL_OFF, RESET or STOP of every cue of %2 "
                                        "could not be kept: lost with a cycle, it is not sent again, and %3 cue(s) "
                                        "there may stay on")
                             .arg(n)
                             .arg(device)
                             .arg(left));
        }
        const std::uint64_t n = late.load(std::memory_order_acquire);
        if (n == lateLogged) return;
        const std::uint32_t size = lateSize.load(std::memory_order_relaxed);
        const std::vector<std::uint8_t> first = firstBytes(size, lateHead.load(std::memory_order_relaxed));
        warnJack(QStringLiteral("MIDI (JACK): %1 message(s) the server, standing still, held back for more than %2 ms "
                                "were dropped, not sent late (the last: %3)")
                     .arg(n - lateLogged)
                     .arg(kLateAfterUs / 1000)
                     .arg(named(first, size)));
        lateLogged = n;
        reportLateDrop(first);
    }

    // Waits, bounded by kGiveUpAfter, until ready() holds and a whole period
    // has run since. False when the time ran out or the server went.
    // closing: a wait before letting go, which gives up on a server that
    // runs no period for kStalledAfter.
    template <class Ready>
    bool settle(MidiSystem& system, Ready ready, bool closing = false) {
        const Clock& clock = system.clock();
        const auto start = clock.now();
        std::uint64_t readyAt = 0;
        bool isReady = false;
        // A server that runs no period for this long is stopped or hung:
        // waiting on for it would hold up the UI thread (a close at Quit).
        std::uint64_t seen = periods.load(std::memory_order_acquire);
        auto seenAt = start;
        while (clock.now() - start < kGiveUpAfter && !lost.load(std::memory_order_acquire)) {
            const std::uint64_t period = periods.load(std::memory_order_acquire);
            if (period != seen) {
                seen = period;
                seenAt = clock.now();
                stalled.store(false, std::memory_order_release);
            } else if (closing && clock.now() - seenAt > kStalledAfter) {
                stalled.store(true, std::memory_order_release);
                return false;
            }
            if (!isReady && ready()) {
                isReady = true;
                readyAt = period;
            }
            if (isReady && period >= readyAt + 2) return true;
            system.pause();
        }
        return false;
    }

    // Lets the client go; false when the server did not answer in time (the
    // close then finishes whenever it does, keeping the client alive). Its
    // watch ends first: the port that leaves the server is no loss. A client
    // lost with its generation is the owner of every client's to close.
    static bool close(std::shared_ptr<Client> c) {
        // What was discarded or sent again since the watch last looked.
        c->reportLate();
        c->watch.reset();
        jack::forget(c->opened);
        if (!jack::current(c->opened.generation)) return true;
        if (finishWithin(c->requestDeadline(), [c] {
                // After any request still waiting for the server: none may
                // use the client once it is closed.
                std::lock_guard lock(c->requests);
                c->closed = true;
                const jack::ServerCall call("closing the MIDI client");
                {
                    const jack::Use use(c->opened.generation);
                    if (!use) return;
                    jack_deactivate(c->handle);
                }
                // Outside the Use: a close waits for any open under way.
                jack::closeClient(c->opened);
            }))
            return true;
        warnJack(QStringLiteral("MIDI (JACK): the server did not let the client go within %1 ms: it is left to close")
                     .arg(c->requestDeadline().count()));
        return false;
    }

    // Removes a connection between two ports, the server not waited for
    // longer than kRequestDeadline.
    static void disconnect(std::shared_ptr<Client> c, std::string from, std::string to) {
        if (c->lost.load(std::memory_order_acquire)) return;
        if (!finishWithin(c->requestDeadline(), [c, from, to] {
                std::lock_guard lock(c->requests);
                const jack::ServerCall call("removing the connection " + from + " -> " + to);
                const jack::Use use(c->opened.generation);
                if (use && !c->closed) jack_disconnect(c->handle, from.c_str(), to.c_str());
            }))
            warnJack(QStringLiteral("MIDI (JACK): the server did not remove the connection %1 -> %2 within %3 ms")
                         .arg(QString::fromStdString(from), QString::fromStdString(to))
                         .arg(c->requestDeadline().count()));
    }
};

class JackMidiSystem::Connection : public OutputConnection {
public:
    Connection(JackMidiSystem& system, std::shared_ptr<Client> client, int lane, std::string device)
        : system_(system),
          owner_(std::move(client)),
          client_(*owner_),
          lane_(client_.lanes[lane]),
          device_(std::move(device)),
          generation_(lane_.generation.load()),
          lead_(leadFor(client_.rate, client_.bufferFrames)) {}

    ~Connection() override {
        if (!client_.lost.load(std::memory_order_acquire)) {
            handOver();
            Client::disconnect(owner_, client_.laneNames[&lane_ == &client_.lanes[0] ? 0 : 1], device_);
        }
        lane_.generation.fetch_add(1, std::memory_order_acq_rel);
        owner_.reset();
        system_.letIdleClientGo();
    }

    // The sender thread.
    SendResult trySend(std::chrono::nanoseconds at, std::span<const std::uint8_t> message) override {
        return trySend(at, message, Revocable{});
    }
    SendResult trySend(std::chrono::nanoseconds at, std::span<const std::uint8_t> message,
                       Revocable revocable) override {
        if (client_.lost.load(std::memory_order_acquire)) {
            refusal_ = "the JACK server has gone";
            return SendResult::Gone;
        }
        // The message would wait in the queue for a process callback that may
        // never run again: refused, so the port says so. What ends a sound
        // waits: it goes if the server runs again.
        if (jack::heldUp() && !endsSound(message)) {
            refusal_ = "a call to the JACK server has not returned";
            return SendResult::Gone;
        }
        // The platform clock and the server's clock read side by side.
        const jack_time_t serverNow = jack_get_time();
        const auto fromNow = std::chrono::duration_cast<std::chrono::microseconds>(at - system_.clock().now()).count();
        const jack_time_t serverAt =
            fromNow >= 0 ? serverNow + static_cast<jack_time_t>(fromNow)
                         : serverNow - std::min<jack_time_t>(serverNow, static_cast<jack_time_t>(-fromNow));
        const Header h{static_cast<std::uint32_t>(message.size()), generation_, serverAt, client_.stoodStill.total(),
                       revocable};
        if (jack_ringbuffer_write_space(lane_.queue) < sizeof h + message.size()) {
            refusal_ = sizeof h + message.size() >= kQueueBytes ? "the message is longer than the output queue"
                                                                : "the output queue is full";
            return SendResult::Busy;
        }
        jack_ringbuffer_write(lane_.queue, reinterpret_cast<const char*>(&h), sizeof h);
        jack_ringbuffer_write(lane_.queue, reinterpret_cast<const char*>(message.data()), message.size());
        return SendResult::Taken;
    }

    std::string lastRefusal() const override { return refusal_; }
    std::chrono::nanoseconds lead() const override { return lead_; }
    // A message sent now is placed at the start of the next period at the
    // earliest: the wait until then, the period after it when the next one
    // begins too soon for the sender to hand the message over first.
    std::chrono::nanoseconds latency() const override {
        const jack_time_t cycle = client_.cycleAt.load(std::memory_order_relaxed);
        const double rate = client_.rate;
        const jack_nframes_t frames = client_.cycleFrames.load(std::memory_order_relaxed);
        const double periodUs = rate > 0 ? frames * 1e6 / rate : 0.0;
        if (cycle == 0 || periodUs <= 0) return {};
        constexpr double kHandOverUs = 250;
        const double sinceCycle = static_cast<double>(static_cast<std::int64_t>(jack_get_time() - cycle));
        const double toNext = std::ceil((sinceCycle + kHandOverUs) / periodUs) * periodUs - sinceCycle;
        return std::chrono::nanoseconds(static_cast<std::int64_t>(std::max(0.0, toNext) * 1000));
    }
    bool gone() const override { return client_.lost.load(std::memory_order_acquire); }
    // The server's graph, read from its shared memory: no request, no wait.
    // Not known while an open of a new generation is under way: no news then.
    bool linked() const override {
        if (gone()) return false;
        bool on = true;
        client_.use([&] { on = jack_port_connected_to(lane_.port, device_.c_str()) != 0; });
        return on;
    }

private:
    // Waits until the process thread has taken every queued message and the
    // period that wrote the last of them is over (graph changes apply between
    // periods), bounded as any wait of a port.
    void handOver() {
        client_.settle(
            system_, [&] { return jack_ringbuffer_read_space(lane_.queue) == 0; }, true);
    }

    JackMidiSystem& system_;
    std::shared_ptr<Client> owner_;
    Client& client_;
    Client::Lane& lane_;
    std::string device_;
    std::uint32_t generation_;
    std::chrono::nanoseconds lead_;
    std::string refusal_;
};

class JackMidiSystem::Listener : public InputConnection {
public:
    Listener(JackMidiSystem& system, std::shared_ptr<Client> client, std::string device)
        : system_(system), owner_(std::move(client)), client_(*owner_), device_(std::move(device)) {}

    ~Listener() override {
        client_.sink.store(nullptr, std::memory_order_release);
        if (!client_.lost.load(std::memory_order_acquire)) {
            // The process thread may be delivering this period; after the
            // next one it no longer touches the port.
            client_.settle(
                system_, [] { return true; }, true);
            Client::disconnect(owner_, device_, client_.inputName);
        }
        owner_.reset();
        system_.letIdleClientGo();
    }

    bool linked() const override {
        if (client_.lost.load(std::memory_order_acquire)) return false;
        bool on = true;
        client_.use([&] { on = jack_port_connected_to(client_.input, device_.c_str()) != 0; });
        return on;
    }

private:
    JackMidiSystem& system_;
    std::shared_ptr<Client> owner_;
    Client& client_;
    std::string device_;
};

// An open of the client on a helper thread, shared with it.
struct JackMidiSystem::Opening {
    std::mutex mutex;
    std::condition_variable came;
    bool returned = false;
    // What it opened (null: no server took it), until taken.
    std::shared_ptr<Client> client;
    // Nobody takes what it opens any more (another open's client was taken,
    // or the system has gone): it lets go of it.
    bool unwanted = false;
};

JackMidiSystem::JackMidiSystem(std::shared_ptr<const Clock> clock, std::string server)
    : MidiSystem(std::move(clock)), server_(std::move(server)), listing_(jack::ListingClient::of(server_)) {}

JackMidiSystem::~JackMidiSystem() {
    closePorts();
    if (client_) Client::close(std::move(client_));
    for (std::shared_ptr<Client>& c : takeOpened()) Client::close(std::move(c));
    for (const std::shared_ptr<Opening>& o : openings_) {
        std::lock_guard lock(o->mutex);
        o->unwanted = true;
    }
}

JackMidiSystem::Client* JackMidiSystem::client() {
    if (client_ && client_->lost.load(std::memory_order_acquire)) retire(std::move(client_));
    if (!client_) client_ = openedClient();
    // An open the server did not let through (none runs, or it failed the
    // open as it came back from a stall) is no answer either, until one opens.
    clientRefused_ = !client_;
    return client_.get();
}

// The client is opened on a thread of its own: a server that is stopped or
// hung answers nothing, and jack_client_open waits for it. The caller waits
// for it for kOpenDeadline at most, and counts it as no server for now
// (logged once until one answers again); what the open brings later is
// taken by the next call, never closed for being late: a loaded machine's
// server may take longer than the deadline for every open, and an open
// closed each time would cost it an open and a close on each try and never
// give the ports a client. While an open is on its way no other starts,
// however long the server holds it: the process's opens go one at a time
// (jackserver.h), so another would only wait behind it, and each that came
// through after it would be a client to close again, a round of
// notifications for every client on the server while the ports send.
std::shared_ptr<JackMidiSystem::Client> JackMidiSystem::openedClient() {
    std::vector<std::shared_ptr<Client>> opened = takeOpened();
    if (opened.empty() && mayAskServer()) {
        auto opening = std::make_shared<Opening>();
        openings_.push_back(opening);
        std::thread([opening, server = server_, hook = hook_] {
            // The caller does not wait for the thread's end, only for the answer.
            const RunningCall running;
            std::shared_ptr<Client> c;
            try {
                if (hook) hook(ServerStep::Open);
                c = Client::open(server);
            } catch (...) {
                logSkipped();
            }
            std::unique_lock lock(opening->mutex);
            opening->returned = true;
            if (opening->unwanted) {
                lock.unlock();
                if (c) Client::close(std::move(c));
                return;
            }
            opening->client = std::move(c);
            opening->came.notify_all();
        }).detach();
        {
            std::unique_lock lock(opening->mutex);
            if (!opening->came.wait_for(lock, kOpenDeadline, [&] { return opening->returned; }) && !unansweredLogged_) {
                warnJack(QStringLiteral("MIDI (JACK): the server did not answer within %1 ms: the client it lets open "
                                        "later is kept, and the ports are linked then")
                             .arg(kOpenDeadline.count()));
                unansweredLogged_ = true;
            }
        }
        opened = takeOpened();
    }
    if (opened.empty()) return nullptr;
    // Two opens that both came meanwhile: one client is enough.
    for (std::size_t i = 1; i < opened.size(); ++i) Client::close(std::move(opened[i]));
    answeredAgain();
    return std::move(opened.front());
}

// The clients the opens on their way have brought, oldest first; an open
// that returned is forgotten, and once one brought a client, the others
// still on their way let go of theirs.
std::vector<std::shared_ptr<JackMidiSystem::Client>> JackMidiSystem::takeOpened() {
    std::vector<std::shared_ptr<Client>> opened;
    std::erase_if(openings_, [&](const std::shared_ptr<Opening>& o) {
        std::lock_guard lock(o->mutex);
        if (!o->returned) return false;
        if (!o->client) return true;
        // A server that has gone since it opened the client.
        if (o->client->lost.load(std::memory_order_acquire)) retire(std::move(o->client));
        else opened.push_back(std::move(o->client));
        return true;
    });
    if (opened.empty()) return opened;
    for (const std::shared_ptr<Opening>& o : openings_) {
        std::lock_guard lock(o->mutex);
        o->unwanted = true;
    }
    openings_.clear();
    return opened;
}

// An open on its way holds the next ones back until it returns (the server
// is slow or hangs: asking again would only queue another open behind it).
// Too many calls left running on servers hold back every new one until one
// returns.
bool JackMidiSystem::mayAskServer() {
    if (callsLeftRunning() >= kMostLeftRunning) {
        if (!tooManyLogged_)
            warnJack(QStringLiteral("MIDI (JACK): %1 calls to the sound and MIDI servers have not returned; "
                                    "no MIDI devices until one does")
                         .arg(callsLeftRunning()));
        tooManyLogged_ = true;
        return false;
    }
    tooManyLogged_ = false;
    return openings_.empty();
}

void JackMidiSystem::letIdleClientGo() {
    // Only when this system alone holds it: no port is open on it, and none
    // of its requests is still on its way.
    if (!client_ || client_.use_count() != 1) return;
    if (client_->lost.load(std::memory_order_acquire)) retire(std::move(client_));
    else Client::close(std::move(client_));
}

void JackMidiSystem::retire(std::shared_ptr<Client> c) {
    // Lost with its generation: never touched again (libjack may have freed
    // it); the owner of the process's clients keeps what its callbacks use.
    lost_.push_back(std::move(c));
}

void JackMidiSystem::holdProcessing() {
    if (client_) client_->held.store(true, std::memory_order_relaxed);
}

std::string JackMidiSystem::clientName() {
    Client* c = client();
    return c ? c->name : std::string();
}

std::uint64_t JackMidiSystem::oversized() const {
    std::uint64_t n = client_ ? client_->oversized.load() : 0;
    for (const auto& c : lost_) n += c->oversized.load();
    return n;
}

std::vector<std::string> JackMidiSystem::outputNames() { return devices(JackPortIsInput); }

std::vector<std::string> JackMidiSystem::inputNames() { return devices(JackPortIsOutput); }

namespace {

// The MIDI ports of other clients with this direction flag, physical first.
std::vector<std::string> portsOf(jack_client_t* handle, unsigned long direction) {
    std::vector<std::string> physical, other;
    if (const char** ports = jack_get_ports(handle, nullptr, JACK_DEFAULT_MIDI_TYPE, direction)) {
        for (const char** p = ports; *p; ++p) {
            if (isOwnPort(*p)) continue;
            jack_port_t* port = jack_port_by_name(handle, *p);
            const bool isPhysical = port && (jack_port_flags(port) & JackPortIsPhysical);
            (isPhysical ? physical : other).emplace_back(*p);
        }
        jack_free(ports);
    }
    physical.insert(physical.end(), other.begin(), other.end());
    return physical;
}

}  // namespace

std::vector<std::string> JackMidiSystem::devices(unsigned long direction) {
    // Through the program's one listing client of the server, whether or
    // not a port is open: a client opened and closed per look costs every
    // client on the server a round of notifications, and one closed while
    // the server is busy can stop the server for everyone (jackserver.h).
    std::optional<std::vector<std::string>> names = listing_->read<std::vector<std::string>>(
        kOpenDeadline, [direction](jack_client_t* handle) { return portsOf(handle, direction); });
    if (!names) {
        if (listing_->waiting() && !unansweredLogged_)
            warnJack(
                QStringLiteral("MIDI (JACK): the server did not answer within %1 ms: no MIDI devices until it does")
                    .arg(kOpenDeadline.count()));
        if (listing_->waiting()) unansweredLogged_ = true;
        return {};
    }
    answeredAgain();
    return std::move(*names);
}

bool JackMidiSystem::answered() {
    // A look through the listing client never waits for the server: it only
    // reads the graph of one that let it open.
    return !clientRefused_ && openings_.empty() &&
           listing_->peek<bool>([](jack_client_t*) { return true; }).has_value();
}

void JackMidiSystem::answeredAgain() {
    if (unansweredLogged_)
        writeLog("zel.platform", LogLevel::Info, QStringLiteral("MIDI (JACK): the server answers again"));
    unansweredLogged_ = false;
}

std::unique_ptr<OutputConnection> JackMidiSystem::connect(PortId port, const std::string& device) {
    Client* c = client();
    if (!c) throw MidiError(openings_.empty() ? "no JACK server" : "the JACK server has not let the client open yet");
    const int lane = static_cast<int>(port);
    const int rc = [&] {
        const jack::Use use(c->opened.generation, false);
        if (!use) throw MidiError("the JACK client was lost; it is opened again");
        jack_port_t* target = jack_port_by_name(c->handle, device.c_str());
        if (!target || !(jack_port_flags(target) & JackPortIsInput) ||
            std::strcmp(jack_port_type(target), JACK_DEFAULT_MIDI_TYPE) != 0)
            throw MidiError("no JACK MIDI input " + device);
        c->lanes[lane].generation.fetch_add(1, std::memory_order_acq_rel);
        const jack::ServerCall call("connecting to " + device);
        return jack_connect(c->handle, c->laneNames[lane].c_str(), device.c_str());
    }();
    if (rc != 0 && rc != EEXIST) throw MidiError("JACK: cannot connect to " + device);
    awaitLive(*c, lane, device);
    return std::make_unique<Connection>(*this, client_, lane, device);
}

std::unique_ptr<InputConnection> JackMidiSystem::listen(const std::string& device, MidiInPort& port) {
    Client* c = client();
    if (!c) throw MidiError(openings_.empty() ? "no JACK server" : "the JACK server has not let the client open yet");
    if (c->sink.load() && c->sink.load() != &port) throw MidiError("JACK: the input is taken");
    const int rc = [&] {
        const jack::Use use(c->opened.generation, false);
        if (!use) throw MidiError("the JACK client was lost; it is opened again");
        jack_port_t* source = jack_port_by_name(c->handle, device.c_str());
        if (!source || !(jack_port_flags(source) & JackPortIsOutput) ||
            std::strcmp(jack_port_type(source), JACK_DEFAULT_MIDI_TYPE) != 0)
            throw MidiError("no JACK MIDI output " + device);
        const jack::ServerCall call("connecting " + device);
        return jack_connect(c->handle, device.c_str(), c->inputName.c_str());
    }();
    if (rc != 0 && rc != EEXIST) throw MidiError("JACK: cannot connect " + device);
    auto listener = std::make_unique<Listener>(*this, client_, device);
    c->sink.store(&port, std::memory_order_release);
    if (!c->settle(*this,
                   [&] {
                       bool on = false;
                       c->use([&] { on = jack_port_connected_to(c->input, device.c_str()) != 0; });
                       return on;
                   }) &&
        !c->lost.load(std::memory_order_acquire))
        warnJack(QStringLiteral(
                     "MIDI (JACK): the connection from %1 is not live after %2 ms; the first messages may be lost")
                     .arg(QString::fromStdString(device))
                     .arg(kGiveUpAfter.count()));
    return listener;
}

// jack_connect returns once the server has noted the connection, but the
// server applies it at the start of a later period: whatever the process
// thread writes into the port before then goes nowhere. So the connection is
// handed out only once the port reports it (the server's current graph) and
// a whole period has run since, bounded as any wait of a port.
void JackMidiSystem::awaitLive(Client& c, int lane, const std::string& device) {
    jack_port_t* port = c.lanes[lane].port;
    if (!c.settle(*this,
                  [&] {
                      bool on = false;
                      c.use([&] { on = jack_port_connected_to(port, device.c_str()) != 0; });
                      return on;
                  }) &&
        !c.lost.load(std::memory_order_acquire))
        warnJack(
            QStringLiteral("MIDI (JACK): the connection to %1 is not live after %2 ms; the first messages may be lost")
                .arg(QString::fromStdString(device))
                .arg(kGiveUpAfter.count()));
}

}  // namespace zel::midi
