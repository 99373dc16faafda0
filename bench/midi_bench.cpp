// MIDI output on the JACK dummy server (256 frames at 48 kHz): a full note-off
// cycle (EveryNoteOff) on both ports, 4,096 messages. Measured: how long the
// call takes to return (the UI thread is blocked that long) and how long
// until the last message has arrived at a recording client; every message
// is counted and checked in order.
//
// Needs the servers of scripts/test-servers ("source scripts/test-servers;
// start_test_servers bench" runs JACK as a show would); without JACK the
// benchmark is skipped.

#include "api/midiout.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "midi/register.h"
#include "platform/clock.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/platform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace zel {
namespace {

using namespace zel::midi::test;
using Steady = std::chrono::steady_clock;

// Counts the server's xruns while it lives: in a cycle that a client misses
// (JACK run as a show would, asynchronously, on a loaded machine) the MIDI
// of that cycle is gone, whoever sent it, so a loss is reported with them.
class XrunCounter {
public:
    XrunCounter() {
        jack_status_t status;
        client_ = jack_client_open(uniqueName("xruns").c_str(), JackNoStartServer, &status);
        if (!client_) return;
        jack_set_xrun_callback(client_, [](void* n) { return ++*static_cast<std::atomic<int>*>(n), 0; }, &xruns_);
        jack_activate(client_);
    }
    ~XrunCounter() {
        if (client_) jack_client_close(client_);
    }
    int count() const { return xruns_.load(); }

private:
    jack_client_t* client_ = nullptr;
    std::atomic<int> xruns_{0};
};

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

void everyNoteOffJack(benchmark::State& state) {
    auto jack = std::make_unique<midi::JackMidiSystem>(std::make_shared<SteadyClock>());
    midi::JackMidiSystem& midi = *jack;
    platform().setMidi(std::move(jack));
    if (midi.clientName().empty()) {
        state.SkipWithError("no JACK server (start_test_servers bench)");
        return;
    }
    MidiSink sink(uniqueName("bench"), 2);
    if (!sink.ok()) {
        state.SkipWithError("cannot open the recording client");
        return;
    }
    XrunCounter xruns;
    registry().clearFactories();
    registerMidi(registry());
    show().midiOutA = static_cast<int16_t>(deviceId(midi, sink.port(0)) + 2);
    show().midiOutB = static_cast<int16_t>(deviceId(midi, sink.port(1)) + 2);
    win<Imidiout>().OpenMIDI();
    if (!midi.port(midi::PortId::A).isOpen() || !midi.port(midi::PortId::B).isOpen()) {
        state.SkipWithError("the ports did not open on the recording client");
        return;
    }

    constexpr std::size_t kPerPort = 2048;
    std::vector<double> returned, arrived;
    std::size_t expectedEach = 0;
    bool allArrived = true;
    for (auto _ : state) {
        const Steady::time_point start = Steady::now();
        win<Imidiout>().EveryNoteOff();
        const double back = msSince(start);
        expectedEach += kPerPort;
        while ((sink.count(0) < expectedEach || sink.count(1) < expectedEach) && msSince(start) < 2000)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const double last = msSince(start);
        allArrived = allArrived && sink.count(0) >= expectedEach && sink.count(1) >= expectedEach;
        state.SetIterationTime(back / 1000.0);
        returned.push_back(back);
        arrived.push_back(last);
        // Two periods of quiet between cycles.
        std::this_thread::sleep_for(std::chrono::milliseconds(11));
    }
    // None lost, none extra, each port's messages in their order.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<Bytes> cycle;
    for (int c = 0; c < 16; ++c)
        for (int n = 0; n < 128; ++n) cycle.push_back({static_cast<std::uint8_t>(0x80 + c), static_cast<std::uint8_t>(n), 0});
    std::size_t lost = 0, extra = 0;
    bool inOrder = true;
    for (int input = 0; input < 2; ++input) {
        const std::vector<Bytes> got = sink.events(input);
        lost += expectedEach > got.size() ? expectedEach - got.size() : 0;
        extra += got.size() > expectedEach ? got.size() - expectedEach : 0;
        for (std::size_t i = 0; i < std::min(got.size(), expectedEach); ++i)
            inOrder = inOrder && got[i] == cycle[i % kPerPort];
    }
    win<Imidiout>().closeMIDI();
    if (!allArrived || lost > 0 || extra > 0 || !inOrder) {
        const std::string why = "lost " + std::to_string(lost) + ", extra " + std::to_string(extra) +
                                (inOrder ? "" : ", out of order") + (allArrived ? "" : ", not all within 2 s") +
                                " (port A " + std::to_string(sink.count(0)) + ", port B " +
                                std::to_string(sink.count(1)) + " of " + std::to_string(expectedEach) + " each; " +
                                std::to_string(xruns.count()) + " xruns)";
        state.SkipWithError(why.c_str());
    }
    std::sort(returned.begin(), returned.end());
    std::sort(arrived.begin(), arrived.end());
    state.counters["return_median_ms"] = returned[returned.size() / 2];
    state.counters["return_max_ms"] = returned.back();
    state.counters["arrive_median_ms"] = arrived[arrived.size() / 2];
    state.counters["arrive_max_ms"] = arrived.back();
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["in_order"] = inOrder ? 1 : 0;
    state.counters["xruns"] = xruns.count();
    registry().reset();
}
BENCHMARK(everyNoteOffJack)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zel
