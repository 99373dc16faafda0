// The cost of the MIDI client's process callback, cycle by cycle, on a JACK
// dummy server of the benchmark's own, asynchronous as a show runs it, at 64
// and at 256 frames (48 kHz), while GOs of 400 messages go out on port A to a
// recording client:
//   onTime     the server runs on time throughout;
//   panic2048  2,048 notes sounding when the server stands still for 0.8 s,
//              a full note-off cycle (2,048 Note Offs) given as it goes on,
//              then an xrun every 70 ms (a machine in trouble) while the GOs go;
//   stall      the same stall and xruns, no notes before it.
// Each case reports the callback's median, 99th percentile and longest time
// per cycle over the cycles of its GOs, the period beside them, the xruns
// the server reported and the GOs of which not every message of their own
// arrived (the ends written again after an xrun count for none). The
// callback is timed by this binary's own jack_set_process_callback, which
// wraps the one the program's MIDI client sets (and no other client's).
//
// Needs jackd; without it the cases are skipped.

#include "benchjack.h"
#include "benchshort.h"
#include "platform/clock.h"
#include "platform/jackownclient.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/platform.h"
#include "platform/sound/jackturn.h"

#include <jack/jack.h>

#include <QProcess>
#include <QString>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <dlfcn.h>
#include <string>
#include <string_view>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// The program's MIDI client's callback, timed.
struct Timed {
    JackProcessCallback callback = nullptr;
    void* self = nullptr;
};
Timed gTimed;
constexpr std::size_t kSamples = std::size_t{1} << 20;
std::array<float, kSamples> gCostUs;
std::atomic<std::size_t> gCount{0};
std::atomic<bool> gRecording{false};

double nowUs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

int timedProcess(jack_nframes_t frames, void* arg) {
    const auto* t = static_cast<const Timed*>(arg);
    const double start = nowUs();
    const int result = t->callback(frames, t->self);
    if (gRecording.load(std::memory_order_acquire)) {
        const std::size_t n = gCount.load(std::memory_order_relaxed);
        if (n < kSamples) {
            gCostUs[n] = static_cast<float>(nowUs() - start);
            gCount.store(n + 1, std::memory_order_release);
        }
    }
    return result;
}

}  // namespace

// The program's clients set their callbacks through this, ahead of libjack's.
extern "C" int jack_set_process_callback(jack_client_t* client, JackProcessCallback callback, void* self) {
    using Set = int (*)(jack_client_t*, JackProcessCallback, void*);
    static const auto real = reinterpret_cast<Set>(::dlsym(RTLD_NEXT, "jack_set_process_callback"));
    const char* name = jack_get_client_name(client);
    if (name && std::string_view(name).starts_with(zel::midi::kClientName)) {
        gTimed = Timed{callback, self};
        return real(client, &timedProcess, &gTimed);
    }
    return real(client, callback, self);
}

namespace zel {
namespace {

using namespace zel::midi::test;
using Steady = std::chrono::steady_clock;

std::string serverName() { return "zelbench-midiprocess-" + std::to_string(::getpid()); }

// A server of the benchmark's own at frames a period, started and stopped
// holding the machine's JACK turn (a server's stop removes the metadata
// store every JACK client shares).
class Server {
public:
    explicit Server(int frames) {
        sound::test::JackTurnLock turn;
        turn.take();
        up_ = ::bench::startBenchJackd(jackd_,
                                     {"-n", QString::fromStdString(serverName()), "-d", "dummy", "-r", "48000", "-p",
                                      QString::number(frames)},
                                     serverName());
    }
    ~Server() {
        sound::test::JackTurnLock turn;
        turn.take();
        jackd_.terminate();
        if (!jackd_.waitForFinished(5000)) jackd_.kill();
    }
    bool up() const { return up_; }
    void stop() const { ::kill(static_cast<pid_t>(jackd_.processId()), SIGSTOP); }
    void resume() const { ::kill(static_cast<pid_t>(jackd_.processId()), SIGCONT); }

private:
    QProcess jackd_;
    bool up_ = false;
};

// A client that, when told, does not finish its cycle in time: the server
// reports an xrun to every client. It counts the reports.
class XrunMaker {
public:
    XrunMaker() {
        client_ = own_.open(uniqueName("xrunmaker"), serverName());
        if (!client_) return;
        own_.onProcess(
            [](jack_nframes_t frames, void* self) {
                auto* m = static_cast<XrunMaker*>(self);
                if (m->due_.exchange(false)) {
                    const double periodUs = frames * 1e6 / jack_get_sample_rate(m->client_);
                    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<std::int64_t>(3 * periodUs)));
                }
                return 0;
            },
            this);
        own_.onXrun(
            [](void* self) {
                static_cast<XrunMaker*>(self)->xruns_.fetch_add(1);
                return 0;
            },
            this);
        jack_activate(client_);
    }
    ~XrunMaker() {
        every_ = false;
        if (thread_.joinable()) thread_.join();
        own_.close();
    }
    bool ok() const { return client_ != nullptr; }
    // From now on an xrun every periodMs.
    void every(int periodMs) {
        every_ = true;
        thread_ = std::thread([this, periodMs] {
            while (every_) {
                due_ = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
            }
        });
    }
    int xruns() const { return xruns_.load(); }

private:
    test::OwnJackClient own_;
    jack_client_t* client_ = nullptr;
    std::atomic<bool> due_{false};
    std::atomic<bool> every_{false};
    std::atomic<int> xruns_{0};
    std::thread thread_;
};

// Whether the sink's first input has received count messages within 3 s.
bool arrived(const MidiSink& sink, std::size_t count) {
    for (const auto until = Steady::now() + std::chrono::seconds(3); Steady::now() < until;) {
        if (sink.count(0) >= count) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return sink.count(0) >= count;
}

// 400 messages over the 16 channels, 25 notes each: Note Ons, or their
// Note Offs (at a release velocity of their own, which no end written
// again after an xrun carries).
Bytes goMessage(int i, bool on) {
    return {static_cast<std::uint8_t>((on ? 0x90 : 0x80) | (i / 25)), static_cast<std::uint8_t>(36 + i % 25),
            static_cast<std::uint8_t>(on ? 100 : 64)};
}
void go(midi::MidiOutPort& port, bool on) {
    const midi::MidiOutPort::Burst burst(port);
    for (int i = 0; i < 400; ++i) {
        const Bytes m = goMessage(i, on);
        port.sendShort(m[0], m[1], m[2]);
    }
}

// Whether every message of the GO has reached the sink's first input, from
// its event from on, within 3 s: counted by the GO's own messages, so that
// the ends the port writes again after an xrun fill no GO's count.
bool goArrived(const MidiSink& sink, std::size_t from, bool on) {
    std::size_t seen = from;
    for (const auto until = Steady::now() + std::chrono::seconds(3);; ) {
        const std::size_t n = sink.count(0);
        if (n >= from + 400 && n != seen) {
            seen = n;
            const std::vector<Bytes> events = sink.events(0);
            std::array<bool, 400> own{};
            for (std::size_t e = from; e < events.size(); ++e) {
                const Bytes& m = events[e];
                if (m.size() != 3 || (m[0] & 0xF0) != (on ? 0x90 : 0x80) || m[2] != (on ? 100 : 64)) continue;
                const int i = (m[0] & 0x0F) * 25 + (m[1] - 36);
                if (i >= 0 && i < 400 && m[1] >= 36 && m[1] < 36 + 25) own[static_cast<std::size_t>(i)] = true;
            }
            if (std::all_of(own.begin(), own.end(), [](bool b) { return b; })) return true;
        }
        if (Steady::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

void everyNote(midi::MidiOutPort& port, bool on) {
    const midi::MidiOutPort::Burst burst(port);
    for (int c = 0; c < 16; ++c)
        for (int n = 0; n < 128; ++n) port.sendShort((on ? 0x90 : 0x80) | c, n, on ? 100 : 0);
}

enum Scenario { OnTime = 0, Panic2048 = 1, Stall = 2 };

void processCost(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const auto scenario = static_cast<Scenario>(state.range(1));
    state.SetLabel(std::string(scenario == OnTime ? "onTime" : scenario == Panic2048 ? "panic2048" : "stall") + ", " +
                   std::to_string(frames) + " frames");
    const Server server(frames);
    if (!server.up()) {
        ::bench::skip(state, "no JACK server of the benchmark's own (jackd missing?)");
        return;
    }
    std::unique_ptr<midi::JackMidiSystem> midi =
        std::make_unique<midi::JackMidiSystem>(std::make_shared<SteadyClock>(), serverName());
    if (!sound::test::waitFor([&] { return !midi->clientName().empty(); }, sound::test::kServerPatienceMs)) {
        ::bench::skip(state, "the benchmark's JACK server took no client of the program");
        return;
    }
    MidiSink sink(uniqueName("procsink"), 1, serverName());
    XrunMaker xruns;
    if (!sink.ok() || !xruns.ok()) {
        ::bench::skip(state, "the benchmark's JACK server refused a client of its own");
        return;
    }
    midi::MidiOutPort& port = midi->port(midi::PortId::A);
    port.selectDevice(deviceId(*midi, sink.port(0)));
    port.open();
    if (!port.isOpen()) {
        ::bench::skip(state, "port A did not open on the recording client");
        return;
    }
    // The link carries: a first message arrives (a server loses what goes
    // in the first cycles of a link now and then).
    for (int i = 0; i < 3 && sink.count(0) == 0; ++i) {
        port.sendShort(0x80, 1, 0);
        arrived(sink, 1);
    }
    std::size_t expected = sink.count(0);
    if (scenario != OnTime) {
        if (scenario == Panic2048) {
            everyNote(port, true);
            expected += 2048;
            arrived(sink, expected);
        }
        server.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        server.resume();
        if (scenario == Panic2048) {
            everyNote(port, false);
            expected += 2048;
            arrived(sink, expected);
        }
        xruns.every(70);
    }
    const int xrunsBefore = xruns.xruns();
    gCount.store(0);
    int incomplete = 0;
    bool on = true;
    for (auto _ : state) {
        const std::size_t from = gCount.load();
        gRecording.store(true);
        const std::size_t first = sink.count(0);
        go(port, on);
        if (!goArrived(sink, first, on)) ++incomplete;
        on = !on;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gRecording.store(false);
        const std::size_t to = gCount.load();
        double total = 0;
        for (std::size_t i = from; i < to; ++i) total += gCostUs[i];
        state.SetIterationTime(to > from ? total / double(to - from) / 1e6 : 0);
    }
    std::vector<float> costs(gCostUs.begin(), gCostUs.begin() + static_cast<std::ptrdiff_t>(gCount.load()));
    std::sort(costs.begin(), costs.end());
    const auto at = [&](double q) {
        return costs.empty() ? 0.0 : double(costs[std::min(costs.size() - 1, static_cast<std::size_t>(q * double(costs.size())))]);
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = costs.empty() ? 0.0 : double(costs.back());
    state.counters["period_us"] = frames * 1e6 / 48000;
    state.counters["cycles"] = double(costs.size());
    state.counters["xruns"] = xruns.xruns() - xrunsBefore;
    state.counters["incomplete_gos"] = incomplete;
    port.close();
}
BENCHMARK(processCost)
    ->ArgsProduct({{64, 256}, {OnTime, Panic2048, Stall}})
    ->Iterations(::bench::rounds(60))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zel
