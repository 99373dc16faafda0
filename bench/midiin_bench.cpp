// MIDI input: the dispatcher's cost per message with the input monitor open
// (its row included), for batches of 3,000 messages of a mixed stream
// (notes, controllers, program changes, quarter frames with their filter
// off, timing clock), a second's worth at 3,000 messages a second; and the
// time from the dispatch of the quarter frame that reaches a timecode
// trigger to its GO. Messages come from the recording backend, stamped as a
// device would stamp them; triggers reach a cue list that only notes the time.

#include "api/iclist.h"
#include "api/imidiin.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "fakes/clist.h"
#include "midi/midiinregister.h"
#include "midi/midimonitor.h"
#include "midi/register.h"
#include "midi/timecode.h"
#include "platform/clock.h"
#include "platform/midi/fakemidi.h"
#include "platform/platform.h"
#include "benchprocess.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace zel {
namespace {

using Steady = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// A cue list whose GO notes when it ran.
class TimedGo : public test::SilentClist {
public:
    std::vector<Steady::time_point> gos;
    void cueadvance() override {
        gos.push_back(Steady::now());
        cuePositions().triggerCue = 0;
    }
    // A trigger fires its cue through the list as a GO does.
    void fireCue(int16_t, FireHow) override { gos.push_back(Steady::now()); }
};

struct Rig {
    midi::FakeMidiSystem* midi = nullptr;
    std::shared_ptr<TimedGo> go = std::make_shared<TimedGo>();
    bench::Process process{[this](WindowRegistry& reg) {
        registerMidi(reg);
        registerMidiIn(reg);
        reg.setComponent(WindowId::clist, [g = go] { return g; });
    }};

    Rig() {
        auto m = std::make_unique<midi::FakeMidiSystem>(std::make_shared<SteadyClock>());
        midi = m.get();
        midi->setInputs({"Keys"});
        platform().setMidi(std::move(m));
        show() = Show{};
        show().cueList.resize(4);
        show().midiInDevice = 1;
        win<Imidiin>().MIDIINOpen();
    }
    Imidiin& in() { return win<Imidiin>(); }
};

double usBetween(Steady::time_point a, Steady::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

void dispatchWithMonitor(benchmark::State& state) {
    Rig rig;
    settings().noteTrig1 = 47;           // note 46: GO
    show().midiTrigMap[52].noteCue = 2;  // note 52: GO to cue 2
    registry().showWindow(WindowId::midiMonitor);
    auto* monitor = registry().get<midiMonitor>(WindowId::midiMonitor);
    monitor->Check2->click();  // quarter frames listed too
    QCoreApplication::processEvents();
    constexpr int kBatch = 3000;
    std::vector<Bytes> stream;
    for (int i = 0; i < kBatch; ++i) {
        switch (i % 6) {
        case 0: stream.push_back({0x90, static_cast<std::uint8_t>(40 + i % 30), 100}); break;
        case 1: stream.push_back({0x90, static_cast<std::uint8_t>(40 + i % 30), 0}); break;
        case 2: stream.push_back({0xB0, 7, static_cast<std::uint8_t>(i % 128)}); break;
        case 3: stream.push_back({0xF1, static_cast<std::uint8_t>(i % 128)}); break;
        case 4: stream.push_back({0xC0, static_cast<std::uint8_t>(i % 128)}); break;
        default: stream.push_back({0xF8}); break;
        }
    }
    std::vector<double> perMessage;
    std::uint32_t stamp = 0;
    int rowsSeen = 0;
    for (auto _ : state) {
        for (const Bytes& m : stream) rig.midi->inject(m, stamp++ / 3);
        const Steady::time_point start = Steady::now();
        rig.in().MIDIInput1_MessagesArrived();
        const Steady::time_point end = Steady::now();
        rowsSeen = std::max(rowsSeen, monitor->ListView1->topLevelItemCount());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        perMessage.push_back(usBetween(start, end) / kBatch);
        QCoreApplication::processEvents();  // the list paints between batches
    }
    std::sort(perMessage.begin(), perMessage.end());
    state.counters["us_per_message_median"] = perMessage[perMessage.size() / 2];
    state.counters["us_per_message_max"] = perMessage.back();
    state.counters["gos"] = static_cast<double>(rig.go->gos.size());
    state.counters["most_rows"] = rowsSeen;
    // The budget: 3,000 messages a second with time to spare, 100 us each.
    state.counters["within_100us"] = perMessage.back() <= 100 ? 1 : 0;
}
BENCHMARK(dispatchWithMonitor)->Iterations(bench::rounds(20))->UseManualTime()->Unit(benchmark::kMillisecond);

void quarterFrameToGo(benchmark::State& state) {
    Rig rig;
    show().tcDict.add(timecodeKey(0, 0, 10, 0), 2);
    std::vector<double> latency;
    bool fired = true;
    for (auto _ : state) {
        // Relocated to 00:00:09:20 at 25 fps, then the stream plays on from
        // there, group by group, until the shown time reaches 00:00:10:00.
        rig.in().checkSysexTimecode(QStringLiteral("F0 7F 7F 01 01 20 00 09 14 F7"));
        const std::size_t before = rig.go->gos.size();
        Steady::time_point start{};
        for (int n = 9 * 25 + 20; n < 9 * 25 + 30 && rig.go->gos.size() == before; n += 2) {
            const int f = n % 25, sec = n / 25;
            const int pieces[8] = {f & 15, 0x10 | f >> 4, 0x20 | (sec & 15), 0x30 | sec >> 4, 0x40, 0x50, 0x60, 0x72};
            for (int d : pieces) {
                rig.midi->inject({0xF1, static_cast<std::uint8_t>(d)}, 0);
                start = Steady::now();
                rig.in().MIDIInput1_MessagesArrived();
                // The trigger's GO runs once the dispatcher has returned.
                QCoreApplication::processEvents();
                if (rig.go->gos.size() > before) break;
            }
        }
        if (rig.go->gos.size() != before + 1) {
            fired = false;
            break;
        }
        latency.push_back(usBetween(start, rig.go->gos.back()));
        state.SetIterationTime(latency.back() / 1e6);
    }
    if (!fired || latency.empty()) return state.SkipWithError("the timecode trigger did not fire once per pass");
    std::sort(latency.begin(), latency.end());
    state.counters["go_after_dispatch_us_median"] = latency[latency.size() / 2];
    state.counters["go_after_dispatch_us_max"] = latency.back();
    state.counters["within_1ms"] = latency.back() <= 1000 ? 1 : 0;
}
BENCHMARK(quarterFrameToGo)->Iterations(bench::rounds(200))->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zel
