#pragma once
// JACK clients standing in for MIDI devices in tests and benchmarks. A sink:
// a client with MIDI inputs under a name of its own: its process thread records every
// event each input receives, byte for byte, into memory set aside beforehand.
// Tests share the server, so a test finds its device by the port's name.

#include "platform/clock.h"
#include "platform/jackownclient.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisystem.h"
#include "platform/platform.h"
#include "platform/sound/serverwait.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <mutex>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zel::midi::test {

using Bytes = std::vector<std::uint8_t>;

// Makes the JACK MIDI system the platform's MIDI, timed by clock (a test's
// virtual time, or the steady clock); its clientName() is empty when no JACK
// server answered.
inline JackMidiSystem& useJackMidi(std::shared_ptr<const Clock> clock = std::make_shared<SteadyClock>()) {
    auto jack = std::make_unique<JackMidiSystem>(std::move(clock));
    JackMidiSystem& midi = *jack;
    platform().setMidi(std::move(jack));
    return midi;
}

inline std::string uniqueName(const char* what) {
    static int n = 0;
    return "zeltest-midi-" + std::string(what) + "-" + std::to_string(getpid()) + "-" + std::to_string(++n);
}

// Counts the server's xruns while it lives (the default server when server
// is empty): in a cycle that a client misses (JACK run as a show would,
// asynchronously, on a loaded machine) the MIDI of that cycle comes late or
// not at all, whoever sent it, so a benchmark reports them with its figures.
class XrunCounter {
public:
    explicit XrunCounter(const std::string& server = {}) {
        client_ = own_.open(uniqueName("xruns"), server);
        if (!client_) return;
        own_.onXrun(
            [](void* self) {
                auto* c = static_cast<XrunCounter*>(self);
                std::lock_guard<std::mutex> lock(c->timesLock_);
                c->times_.push_back(jack_get_time());
                return 0;
            },
            this);
        jack_activate(client_);
    }
    ~XrunCounter() { own_.close(); }
    XrunCounter(const XrunCounter&) = delete;
    XrunCounter& operator=(const XrunCounter&) = delete;
    int count() const { return static_cast<int>(times().size()); }
    // When each was reported, on the server's clock (jack_get_time).
    std::vector<jack_time_t> times() const {
        std::lock_guard<std::mutex> lock(timesLock_);
        return times_;
    }

private:
    zel::test::OwnJackClient own_;
    jack_client_t* client_ = nullptr;
    mutable std::mutex timesLock_;
    std::vector<jack_time_t> times_;
};

// The cycles a client's process thread has run. Waiting for a few more
// shows that nothing else is on its way: what another client had queued for
// it by then has gone through the server, however slowly the machine runs.
class ProcessCycles {
public:
    void ran() { n_.fetch_add(1, std::memory_order_release); }
    // False when the server ran fewer than more cycles in a minute: a server
    // that stopped, not one a loaded machine runs slowly (it may run a cycle
    // every few hundred milliseconds then, and hundreds are waited for).
    bool waitFor(std::uint64_t more) const {
        const std::uint64_t until = n_.load(std::memory_order_acquire) + more;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (n_.load(std::memory_order_acquire) < until) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::uint64_t count() const { return n_.load(std::memory_order_acquire); }

private:
    std::atomic<std::uint64_t> n_{0};
};

// Whether a test client runs as soon as its ports are registered, or only
// once the test calls activate(): its ports are listed meanwhile, and the
// server refuses to link them (a device's bridge slow to start).
enum class Activate { atOnce, later };

// A client with MIDI inputs; its process thread records each input's events,
// and the server frame each came at, into memory set aside beforehand.
class MidiSink {
public:
    MidiSink(const std::string& name, int inputs, const std::string& server = {}, Activate when = Activate::atOnce) {
        client_ = own_.open(name, server);
        if (!client_) return;
        for (int i = 0; i < inputs; ++i) {
            auto in = std::make_unique<Input>();
            in->port = jack_port_register(client_, ("in_" + std::to_string(i + 1)).c_str(), JACK_DEFAULT_MIDI_TYPE,
                                          JackPortIsInput, 0);
            inputs_.push_back(std::move(in));
        }
        own_.onProcess(&MidiSink::process, this);
        own_.onXrun(
            [](void* self) {
                static_cast<MidiSink*>(self)->xrunsHeard_.fetch_add(1);
                return 0;
            },
            this);
        if (when == Activate::atOnce) activate();
    }
    ~MidiSink() { own_.close(); }
    bool activate() { return jack_activate(client_) == 0; }
    bool ok() const { return client_ != nullptr; }
    jack_client_t* client() const { return client_; }
    std::string port(int input) const { return jack_port_name(inputs_[static_cast<std::size_t>(input)]->port); }
    std::size_t count(int input) const { return inputs_[static_cast<std::size_t>(input)]->events.load(); }
    // The events received so far, each as its bytes.
    std::vector<Bytes> events(int input) const {
        const Input& in = *inputs_[static_cast<std::size_t>(input)];
        std::vector<Bytes> out;
        const std::size_t n = in.events.load();
        for (std::size_t e = 0, at = 0; e < n; ++e) {
            out.emplace_back(in.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             in.bytes.begin() + static_cast<std::ptrdiff_t>(in.ends[e]));
            at = in.ends[e];
        }
        return out;
    }
    // Waits until the sink has run `more` cycles beyond this one: what was
    // sent to it before has arrived by then.
    bool runCycles(std::uint64_t more = 8) const { return cycles_.waitFor(more); }
    std::uint64_t cyclesRun() const { return cycles_.count(); }
    // The server frame each event received so far came at.
    std::vector<jack_nframes_t> frames(int input) const {
        const Input& in = *inputs_[static_cast<std::size_t>(input)];
        return {in.frames.begin(), in.frames.begin() + static_cast<std::ptrdiff_t>(in.events.load())};
    }
    // How far the server's own reckoning of which frame comes at which time
    // moved since resetDrift(), in frames. A loaded machine wakes even the
    // dummy driver late, and the server sets its clock again: a time turned
    // into a frame before then lands that much apart from one turned after.
    // A sender tells its cycle's start from its callbacks' moments: until it
    // has heard of an xrun, a cycle whose callbacks ran late (the same cycle
    // reaches the sink right after its sender) can move them as much again.
    jack_nframes_t drift() const {
        const std::int64_t spread = std::max<std::int64_t>(hi_.load() - lo_.load(), 0) + late_.load();
        return spread > 0 ? static_cast<jack_nframes_t>(spread * jack_get_sample_rate(client_) / 1000000) : 0;
    }
    void resetDrift() { reset_.store(true); }
    // The next cycle that brings any event is lost here, as a device that
    // missed it would lose it: its events are not recorded, and the process
    // thread holds that cycle for a few periods, so that a server in its
    // default (asynchronous) mode reports an xrun, as it does for a client
    // that did not finish its cycle (unreported: the cycle's events are
    // dropped and nothing is held, as a device loses a cycle the server
    // says nothing of). True once such a cycle came. alsoMissed: the device
    // then goes on missing cycles as a client held in its callback does,
    // with fewer reports than cycles missed: the events of the next
    // alsoMissed cycles it runs are dropped too, and (reported) of as many
    // again after it heard the server's report, which is no sooner than
    // the sender hears it.
    void loseNextCycleWithEvents(bool reported = true, int alsoMissed = 0) {
        silent_.store(!reported);
        alsoMissed_.store(alsoMissed);
        loseNext_.store(true);
    }
    bool lostACycle() const { return lostCycles_.load() > 0; }
    // The xruns the server has reported to the sink so far.
    std::uint64_t xrunsHeard() const { return xrunsHeard_.load(); }
    int lostCycles() const { return lostCycles_.load(); }
    // The longest time between two of its process callbacks so far: a loaded
    // machine can keep a server that runs without real-time scheduling from
    // running any cycle for that long.
    std::chrono::microseconds longestGap() const { return std::chrono::microseconds(longestGap_.load()); }
    // longestGap() counts from here on.
    void resetLongestGap() { longestGap_.store(0); }

private:
    struct Input {
        jack_port_t* port = nullptr;
        std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(1 << 20);
        std::vector<std::size_t> ends = std::vector<std::size_t>(1 << 17);
        std::vector<jack_nframes_t> frames = std::vector<jack_nframes_t>(1 << 17);
        std::size_t used = 0;
        std::atomic<std::size_t> events{0};
    };

    static int process(jack_nframes_t frames, void* self) {
        auto* sink = static_cast<MidiSink*>(self);
        const jack_time_t now = jack_get_time();
        const jack_nframes_t start = jack_last_frame_time(sink->client_);
        jack_nframes_t cycleFrames = 0;
        jack_time_t began = 0, next = 0;
        float periodUs = 0;
        if (jack_get_cycle_times(sink->client_, &cycleFrames, &began, &next, &periodUs) == 0) {
            // When frame 0 came, as this cycle has it (microseconds).
            const auto phase =
                static_cast<std::int64_t>(static_cast<double>(began) -
                                          static_cast<double>(cycleFrames) * 1e6 / jack_get_sample_rate(sink->client_));
            // How long after the cycle began its callback ran here.
            const auto late =
                std::max<std::int64_t>(static_cast<std::int64_t>(now) - static_cast<std::int64_t>(began), 0);
            if (sink->reset_.exchange(false)) {
                sink->lo_.store(phase);
                sink->hi_.store(phase);
                sink->late_.store(late);
            } else {
                if (phase < sink->lo_.load()) sink->lo_.store(phase);
                if (phase > sink->hi_.load()) sink->hi_.store(phase);
                if (late > sink->late_.load()) sink->late_.store(late);
            }
        }
        if (sink->loseNext_.load()) {
            bool any = false;
            for (auto& in : sink->inputs_) any |= jack_midi_get_event_count(jack_port_get_buffer(in->port, frames)) > 0;
            if (any) {
                sink->loseNext_.store(false);
                sink->lostCycles_.fetch_add(1);
                sink->missing_ = sink->alsoMissed_.load();
                sink->missingAfterReport_ = sink->silent_.load() ? 0 : sink->missing_;
                sink->heardAtLoss_ = sink->xrunsHeard_.load();
                sink->waitedForReport_ = 0;
                const auto periodUs = static_cast<std::int64_t>(frames * 1e6 / jack_get_sample_rate(sink->client_));
                if (!sink->silent_.load()) std::this_thread::sleep_for(std::chrono::microseconds(4 * periodUs));
                sink->cycles_.ran();
                return 0;
            }
        }
        if (sink->missing_ > 0 || sink->missingAfterReport_ > 0) {
            // Missed with no report of its own: nothing recorded.
            // A report that never comes ends the run after a few seconds'
            // cycles all the same.
            if (sink->missing_ > 0) --sink->missing_;
            else if (sink->xrunsHeard_.load() != sink->heardAtLoss_ || ++sink->waitedForReport_ > 2000)
                --sink->missingAfterReport_;
            sink->cycles_.ran();
            return 0;
        }
        for (auto& in : sink->inputs_) {
            void* buffer = jack_port_get_buffer(in->port, frames);
            const std::uint32_t n = jack_midi_get_event_count(buffer);
            std::size_t e = in->events.load();
            for (std::uint32_t i = 0; i < n; ++i) {
                jack_midi_event_t ev;
                if (jack_midi_event_get(&ev, buffer, i) != 0) continue;
                if (e >= in->ends.size() || in->used + ev.size > in->bytes.size()) break;
                std::copy(ev.buffer, ev.buffer + ev.size, in->bytes.begin() + static_cast<std::ptrdiff_t>(in->used));
                in->used += ev.size;
                in->frames[e] = start + ev.time;
                in->ends[e++] = in->used;
            }
            in->events.store(e);
        }
        const jack_time_t previous = sink->lastCallback_.exchange(now);
        if (previous != 0 && now > previous && static_cast<std::int64_t>(now - previous) > sink->longestGap_.load())
            sink->longestGap_.store(static_cast<std::int64_t>(now - previous));
        sink->cycles_.ran();
        return 0;
    }

    zel::test::OwnJackClient own_;
    jack_client_t* client_ = nullptr;
    std::vector<std::unique_ptr<Input>> inputs_;
    ProcessCycles cycles_;
    std::atomic<bool> reset_{true};
    std::atomic<std::int64_t> lo_{0}, hi_{0};  // the span of the cycles' phases (written by the process thread)
    std::atomic<std::int64_t> late_{0};        // the latest callback after its cycle began, microseconds
    std::atomic<jack_time_t> lastCallback_{0};
    std::atomic<std::int64_t> longestGap_{0};  // between two callbacks, microseconds
    std::atomic<bool> loseNext_{false};
    std::atomic<bool> silent_{false};
    std::atomic<int> alsoMissed_{0};
    std::atomic<int> lostCycles_{0};
    std::atomic<std::uint64_t> xrunsHeard_{0};
    // The process thread's own: the cycles still to miss after a lost one,
    // those to miss once a report came, and the reports heard by then.
    int missing_ = 0, missingAfterReport_ = 0, waitedForReport_ = 0;
    std::uint64_t heardAtLoss_ = 0;
};

// A client with one MIDI output, standing in for a keyboard or a timecode
// source: send() queues a whole message (from one thread), and the process
// thread writes what is queued into the port, as many as a period holds.
class MidiSource {
public:
    explicit MidiSource(const std::string& name, const std::string& server = {}, Activate when = Activate::atOnce) {
        client_ = own_.open(name, server);
        if (!client_) return;
        port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        queue_ = jack_ringbuffer_create(std::size_t{1} << 21);
        own_.onProcess(&MidiSource::process, this);
        if (when == Activate::atOnce) activate();
    }
    bool activate() { return jack_activate(client_) == 0; }
    ~MidiSource() {
        own_.close();
        if (queue_) jack_ringbuffer_free(queue_);
    }
    bool ok() const { return client_ != nullptr && port_ != nullptr; }
    std::string port() const { return jack_port_name(port_); }
    // False when the queue is full.
    bool send(const Bytes& message) { return sendInOnePeriod({{0, message}}); }
    // Messages that all go out in the same period, each at its frame there
    // (frames rising, below period()). False when the queue is full.
    bool sendInOnePeriod(const std::vector<std::pair<jack_nframes_t, Bytes>>& messages) {
        std::vector<char> block;
        for (const auto& [frame, message] : messages) {
            const Entry e{static_cast<std::uint32_t>(message.size()), frame, 0};
            block.insert(block.end(), reinterpret_cast<const char*>(&e), reinterpret_cast<const char*>(&e) + sizeof e);
            block.insert(block.end(), message.begin(), message.end());
        }
        if (jack_ringbuffer_write_space(queue_) < block.size()) return false;
        // One write: the process thread sees all of them or none.
        jack_ringbuffer_write(queue_, block.data(), block.size());
        return true;
    }
    // A message placed as a hardware input places it: at the frame it was
    // sent at, one period later. False when the queue is full.
    bool sendAsPlayed(const Bytes& message) {
        const Entry e{static_cast<std::uint32_t>(message.size()), jack_frame_time(client_), 1};
        std::vector<char> block(reinterpret_cast<const char*>(&e), reinterpret_cast<const char*>(&e) + sizeof e);
        block.insert(block.end(), message.begin(), message.end());
        if (jack_ringbuffer_write_space(queue_) < block.size()) return false;
        jack_ringbuffer_write(queue_, block.data(), block.size());
        return true;
    }
    jack_nframes_t period() const { return jack_get_buffer_size(client_); }
    jack_nframes_t rate() const { return jack_get_sample_rate(client_); }
    // Whether everything sent has gone into the port.
    bool drained() const { return jack_ringbuffer_read_space(queue_) == 0; }
    // Waits until the source has run `more` cycles beyond this one: what it
    // had written by then has reached the clients it is connected to.
    bool runCycles(std::uint64_t more = 8) const { return cycles_.waitFor(more); }

private:
    static int process(jack_nframes_t frames, void* self) {
        auto* s = static_cast<MidiSource*>(self);
        void* buffer = jack_port_get_buffer(s->port_, frames);
        jack_midi_clear_buffer(buffer);
        Entry e;
        jack_nframes_t last = 0;
        const jack_nframes_t start = jack_last_frame_time(s->client_);
        while (jack_ringbuffer_peek(s->queue_, reinterpret_cast<char*>(&e), sizeof e) == sizeof e &&
               jack_ringbuffer_read_space(s->queue_) >= sizeof e + e.size) {
            jack_nframes_t at = e.frame;
            if (e.asPlayed) {
                // Frame counts wrap; the difference does not.
                const auto ahead = static_cast<std::int32_t>(e.frame + frames - start);
                if (ahead >= static_cast<std::int32_t>(frames)) break;  // its period is yet to come
                at = ahead > 0 ? static_cast<jack_nframes_t>(ahead) : 0;
            }
            const jack_nframes_t frame = std::max(std::min(at, frames - 1), last);
            jack_midi_data_t* to = jack_midi_event_reserve(buffer, frame, e.size);
            if (!to) break;  // the rest next period
            last = frame;
            jack_ringbuffer_read_advance(s->queue_, sizeof e);
            jack_ringbuffer_read(s->queue_, reinterpret_cast<char*>(to), e.size);
        }
        s->cycles_.ran();
        return 0;
    }

    // Each message in the queue: this, then its bytes.
    struct Entry {
        std::uint32_t size;
        jack_nframes_t frame;  // in the period, or the server's frame it was sent at
        std::uint32_t asPlayed;
    };

    zel::test::OwnJackClient own_;
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    jack_ringbuffer_t* queue_ = nullptr;
    ProcessCycles cycles_;
};

// The device id of a port in the input list; -2 when it is not listed.
inline int inputId(MidiSystem& midi, const std::string& port) {
    const std::vector<std::string> names = midi.inputNames();
    const auto at = std::find(names.begin(), names.end(), port);
    return at == names.end() ? -2 : static_cast<int>(at - names.begin());
}

// The device id of a port in the output list; -2 when it is not listed.
inline int deviceId(MidiSystem& midi, const std::string& port) {
    const std::vector<std::string> names = midi.outputNames();
    const auto at = std::find(names.begin(), names.end(), port);
    return at == names.end() ? -2 : static_cast<int>(at - names.begin());
}

// The id that id() finds for a port the test made, once the program lists
// it. Where the run promised the servers, asked again for up to
// kServerPatienceMs: a loaded machine's server can miss the program's
// one-second answer, and the program then lists nothing and asks again a
// little later.
template <class Id>
int onceListed(Id id) {
    int found = id();
    if (found < 0 && sound::test::serversPromised())
        sound::test::waitFor([&] { return (found = id()) >= 0; }, sound::test::kServerPatienceMs);
    return found;
}
inline int listedInput(MidiSystem& midi, const std::string& port) {
    return onceListed([&] { return inputId(midi, port); });
}
inline int listedOutput(MidiSystem& midi, const std::string& port) {
    return onceListed([&] { return deviceId(midi, port); });
}

// Opens the output port id on the device named port (as the MIDI settings
// would). Where the run promised the servers, an open that failed is tried
// again for up to a minute: the program's client may have missed the
// server's one-second answer on a loaded machine, or waited behind another
// client's close (libjack opens and closes one client at a time).
inline MidiOutPort& openOn(MidiSystem& midi, PortId id, const std::string& port) {
    MidiOutPort& out = midi.port(id);
    out.selectDevice(listedOutput(midi, port));
    if (!sound::test::serversPromised()) {
        out.open();
        return out;
    }
    std::exception_ptr failed;
    const auto tried = [&] {
        try {
            out.open();
            return true;
        } catch (const MidiError&) {
            failed = std::current_exception();
            return false;
        }
    };
    if (!sound::test::waitFor(tried, sound::test::kServerPatienceMs)) std::rethrow_exception(failed);
    return out;
}

// Whether a message is one of the ends the program writes again after its
// server reported an xrun, in case it did not arrive: a Note Off, a pedal
// released, a mode message, the sequencer's Stop, a machine control Stop,
// Pause or Reset, a show control STOP or GO_OFF.
inline bool writtenAgainAfterAnXrun(const Bytes& m) {
    if (m.empty()) return false;
    const std::uint8_t kind = m[0] & 0xF0;
    if (kind == 0x80) return true;
    if (kind == 0xB0 && m.size() > 2) return (m[1] >= 64 && m[1] <= 69 && m[2] < 64) || m[1] >= 124;
    if (m[0] == 0xFC) return true;
    if (m.size() >= 6 && m[0] == 0xF0 && m[1] == 0x7F && m[3] == 0x06) return m[4] == 0x01 || m[4] == 0x09 || m[4] == 0x0D;
    if (m.size() >= 6 && m[0] == 0xF0 && m[1] == 0x7F && m[3] == 0x02) return m[5] == 0x02 || m[5] == 0x0B;
    return false;
}

// The positions of what arrived, less each copy of such an end that came
// after the same end had come, and each All Notes Off or All Sound Off of a
// channel none of whose notes sounds (what the program writes again for a
// channel it left silent): they change nothing on the device. Anything else
// that comes twice is kept: that would be a fault.
inline std::vector<std::size_t> withoutEndsWrittenAgain(const std::vector<Bytes>& events) {
    std::vector<std::size_t> kept;
    std::array<int, 16> sounding{};
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Bytes& m = events[i];
        const bool channelEnd = m.size() == 3 && (m[0] & 0xF0) == 0xB0 && (m[1] == 120 || m[1] == 123);
        const bool again = (channelEnd && sounding[m[0] & 0x0F] == 0) ||
                           (writtenAgainAfterAnXrun(m) &&
                            std::any_of(kept.begin(), kept.end(), [&](std::size_t k) { return events[k] == m; }));
        if (again) continue;
        kept.push_back(i);
        if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0) ++sounding[m[0] & 0x0F];
        else if (m.size() >= 2 && ((m[0] & 0xF0) == 0x80 || ((m[0] & 0xF0) == 0x90 && m[2] == 0)))
            sounding[m[0] & 0x0F] = std::max(0, sounding[m[0] & 0x0F] - 1);
        else if (channelEnd) sounding[m[0] & 0x0F] = 0;
    }
    return kept;
}

inline std::vector<Bytes> picked(const std::vector<Bytes>& events, const std::vector<std::size_t>& at) {
    std::vector<Bytes> out;
    for (std::size_t i : at) out.push_back(events[i]);
    return out;
}

}  // namespace zel::midi::test
