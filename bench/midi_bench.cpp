// MIDI output on the JACK dummy server (256 frames at 48 kHz), to a recording
// client. A full note-off cycle (EveryNoteOff) on both ports, 4,096 messages:
// how long the call takes to return (the UI thread is blocked that long; and
// how much of that is the thread's own processor time, the rest being waits
// for a core on a loaded machine) and how long until the last message has
// arrived; every message is counted and
// checked in order. A GO through the cue list of a cue with 16 MIDI events:
// how long until all are handed to the ports (GO returned) and until the
// first and the last arrive; every message is checked byte for byte.
//
// Needs the servers of scripts/test-servers ("source scripts/test-servers;
// start_test_servers bench" runs JACK as a show would); without JACK the
// benchmark is skipped.

#include "api/iclist.h"
#include "api/imidiout.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/register.h"
#include "cues/showbuilder.h"
#include "midi/midicontrolregister.h"
#include "midi/midievents.h"
#include "midi/register.h"
#include "platform/clock.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/platform.h"
#include "benchprocess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <time.h>

namespace zel {
namespace {

using namespace zel::midi::test;
using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// The calling thread's processor time: on a loaded machine the part of a
// call's time that is its own work rather than waiting for a core.
double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Whether both inputs have received this many messages within 2 s.
bool sinkWait(const MidiSink& sink, std::size_t each) {
    const Steady::time_point start = Steady::now();
    while ((sink.count(0) < each || sink.count(1) < each) && msSince(start) < 2000)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return sink.count(0) >= each && sink.count(1) >= each;
}

// The platform's ports on the JACK server with the show's port A and B on the
// recording client's two inputs, opened as a show opens them; null (the
// benchmark skipped) when something is missing.
std::unique_ptr<MidiSink> openOnRecorder(benchmark::State& state) {
    auto jack = std::make_unique<midi::JackMidiSystem>(std::make_shared<SteadyClock>());
    midi::JackMidiSystem& midi = *jack;
    platform().setMidi(std::move(jack));
    if (midi.clientName().empty()) {
        state.SkipWithError("no JACK server (start_test_servers bench)");
        return nullptr;
    }
    auto sink = std::make_unique<MidiSink>(uniqueName("bench"), 2);
    if (!sink->ok()) {
        state.SkipWithError("cannot open the recording client");
        return nullptr;
    }
    show().midiOutA = static_cast<int16_t>(deviceId(midi, sink->port(0)) + 2);
    show().midiOutB = static_cast<int16_t>(deviceId(midi, sink->port(1)) + 2);
    win<Imidiout>().OpenMIDI();
    if (!midi.port(midi::PortId::A).isOpen() || !midi.port(midi::PortId::B).isOpen()) {
        state.SkipWithError("the ports did not open on the recording client");
        return nullptr;
    }
    return sink;
}

void everyNoteOffJack(benchmark::State& state) {
    bench::Process process([](WindowRegistry& reg) { registerMidi(reg); });
    const std::unique_ptr<MidiSink> recorder = openOnRecorder(state);
    if (!recorder) return;
    MidiSink& sink = *recorder;
    XrunCounter xruns;

    constexpr std::size_t kPerPort = 2048;
    std::vector<double> returned, returnedCpu, arrived;
    std::size_t expectedEach = 0;
    auto& ports = platform().midi();
    const std::uint64_t wokenBefore = ports.port(midi::PortId::A).wakeUps() + ports.port(midi::PortId::B).wakeUps();
    bool allArrived = true;
    for (auto _ : state) {
        const double cpuStart = threadCpuMs();
        const Steady::time_point start = Steady::now();
        win<Imidiout>().EveryNoteOff();
        const double back = msSince(start);
        returnedCpu.push_back(threadCpuMs() - cpuStart);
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
    const std::uint64_t woken =
        ports.port(midi::PortId::A).wakeUps() + ports.port(midi::PortId::B).wakeUps() - wokenBefore;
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
    std::sort(returnedCpu.begin(), returnedCpu.end());
    state.counters["return_median_ms"] = returned[returned.size() / 2];
    state.counters["return_max_ms"] = returned.back();
    state.counters["return_cpu_median_ms"] = returnedCpu[returnedCpu.size() / 2];
    state.counters["arrive_median_ms"] = arrived[arrived.size() / 2];
    state.counters["arrive_max_ms"] = arrived.back();
    state.counters["wakeups_per_cycle"] = double(woken) / double(returned.size());
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["in_order"] = inOrder ? 1 : 0;
    state.counters["xruns"] = xruns.count();
}
BENCHMARK(everyNoteOffJack)->Iterations(bench::rounds(30))->UseManualTime()->Unit(benchmark::kMillisecond);

// A cue of 16 MIDI events, 8 on each port: notes and controllers.
std::vector<MidiEvent> goCueEvents() {
    std::vector<MidiEvent> out;
    for (int i = 0; i < 16; ++i) {
        MidiEvent e;
        e.action = i % 4 == 3 ? QStringLiteral("Control Change") : QStringLiteral("Note On");
        e.channel = static_cast<int16_t>(i % 16);
        e.val1 = static_cast<int16_t>(40 + i);
        e.val2 = static_cast<int16_t>(100 + i);
        e.port = i % 2 == 0 ? 255 : 0;  // A, B
        out.push_back(e);
    }
    return out;
}

// What each port should receive for one GO, in chain order.
std::vector<Bytes> goCueBytes(const std::vector<MidiEvent>& events, std::uint8_t port) {
    std::vector<Bytes> out;
    for (const MidiEvent& e : events)
        if (e.port == port)
            out.push_back({static_cast<std::uint8_t>((e.action == QLatin1String("Note On") ? 0x90 : 0xB0) + e.channel),
                           static_cast<std::uint8_t>(e.val1), static_cast<std::uint8_t>(e.val2)});
    return out;
}

// GO through the real cue list (its MIDI step through the MIDI Command events
// engine and the output ports) of a cue with 16 events. Measured from the
// press: the GO returned (every event handed to the ports), the first and the
// last message arrived at the recording client. Two periods are 10.7 ms.
void goSixteenEventsJack(benchmark::State& state) {
    bench::Process process([](WindowRegistry& reg) {
        registerCues(reg);
        registerMidi(reg);
        registerMidiControl(reg);
    });
    const std::unique_ptr<MidiSink> recorder = openOnRecorder(state);
    if (!recorder) return;
    MidiSink& sink = *recorder;
    XrunCounter xruns;
    settings().sendCC = false;
    const std::vector<MidiEvent> events = goCueEvents();
    const int16_t cue = test::appendCue(show(), QStringLiteral("1"));
    test::appendCue(show(), QStringLiteral("2"));
    for (const MidiEvent& e : events) midievents::appendEvent(show(), cue, e);
    win<Iclist>().cueadvance();  // the list built and shown before the first measured GO
    const std::size_t perGo = events.size() / 2;
    std::size_t expectedEach = perGo;
    if (!(sinkWait(sink, expectedEach))) state.SkipWithError("the first GO's messages did not arrive");

    std::vector<double> handed, first, last;
    bool allArrived = true;
    for (auto _ : state) {
        cuePositions() = CuePositions{};
        resetCueHistory();
        std::this_thread::sleep_for(std::chrono::microseconds(11000 + 733 * (handed.size() % 16)));
        const std::size_t before = sink.count(0) + sink.count(1);
        const Steady::time_point start = Steady::now();
        win<Iclist>().cueadvance();
        const double back = msSince(start);
        expectedEach += perGo;
        double firstAt = -1;
        while ((sink.count(0) < expectedEach || sink.count(1) < expectedEach) && msSince(start) < 2000) {
            if (firstAt < 0 && sink.count(0) + sink.count(1) > before) firstAt = msSince(start);
            std::this_thread::yield();
        }
        const double lastAt = msSince(start);
        if (firstAt < 0) firstAt = lastAt;
        allArrived = allArrived && sink.count(0) >= expectedEach && sink.count(1) >= expectedEach;
        state.SetIterationTime(back / 1000.0);
        handed.push_back(back);
        first.push_back(firstAt);
        last.push_back(lastAt);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::size_t wrong = 0;
    for (int input = 0; input < 2; ++input) {
        const std::vector<Bytes> once = goCueBytes(events, input == 0 ? 255 : 0);
        const std::vector<Bytes> got = sink.events(input);
        if (got.size() != expectedEach) ++wrong;
        for (std::size_t i = 0; i < std::min(got.size(), expectedEach); ++i) wrong += got[i] != once[i % perGo];
    }
    win<Imidiout>().closeMIDI();
    if (!allArrived || wrong > 0 || cuePositions().currentCue != cue) {
        const std::string why = std::to_string(wrong) + " wrong or missing" +
                                (allArrived ? "" : ", not all within 2 s") + " (port A " +
                                std::to_string(sink.count(0)) + ", port B " + std::to_string(sink.count(1)) + " of " +
                                std::to_string(expectedEach) + " each; " + std::to_string(xruns.count()) + " xruns)";
        state.SkipWithError(why.c_str());
    }
    const double period = 256.0 / 48.0;  // ms
    std::sort(handed.begin(), handed.end());
    std::sort(first.begin(), first.end());
    std::sort(last.begin(), last.end());
    state.counters["handed_median_ms"] = handed[handed.size() / 2];
    state.counters["handed_max_ms"] = handed.back();
    state.counters["first_median_ms"] = first[first.size() / 2];
    state.counters["first_max_ms"] = first.back();
    state.counters["last_max_ms"] = last.back();
    state.counters["handed_over_1ms"] =
        static_cast<double>(std::count_if(handed.begin(), handed.end(), [](double v) { return v > 1.0; }));
    state.counters["first_over_2_periods"] = static_cast<double>(
        std::count_if(first.begin(), first.end(), [&](double v) { return v > 2 * period; }));
    state.counters["xruns"] = xruns.count();
}
BENCHMARK(goSixteenEventsJack)->Iterations(bench::rounds(50))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zel
