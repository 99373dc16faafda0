// The sequence players in real time: the program's clock and Qt timers, the
// output ports on a JACK dummy server of its own at 256 frames (48 kHz,
// 5.3 ms a period, run asynchronously as a show would), and a recording client on
// both ports that notes the frame each event arrives at.
//
// sequenceTiming: one 2,000-event sequence on two players, port A and port
// B, events 3 ms apart. The error of each event is the distance of its
// arrival from the frame of its due time (the start of the pass plus its
// timeFromZero, both clocks read side by side). Arg 1 keeps the UI thread
// busy meanwhile: the cue list of a 900-cue show rebuilt, each time 100 ms
// after the last rebuild ended. What the players have not sent by the end
// of the sequence is late, not lost: the arrivals are read once both have
// sent their last event. ui_held_max_ms (the longest the UI thread ran no
// 1 ms timer) and server_gap_max_ms (the longest the server ran no cycle)
// tell why events came late or not at all; a try that lost most of them
// says which it was.
//
// passStarts: the first event of every pass (a loop's seams, and GOs of a
// Play while the UI thread is busy after each) against the other events.
//
// loopDrift: four players looping sequences of different lengths for two
// minutes; how far the last pass's start lies from start + passes x period,
// and where its first note arrived. Only the xruns from just before the last
// passes until their arrivals are read make a try void (over two minutes a
// timer-driven server counts a few); those before are counted
// (xruns_before_last_passes).
//
// recordFromJack: the list editor records 5,000 messages that a JACK client
// sends at 1 kHz into the program's input port, each at the frame it was
// sent at (one period later, as a hardware input). Each row's time is set
// against its message's send time (both from the first message). Arg 1
// keeps the UI thread busy meanwhile (30 ms of work every 100 ms): the rows
// keep the input's stamps, so their times do not move.
//
// firstNote: a sequence's first note against a message sent with the same
// GO. passLength: a 10 s pass's length and end, right after a spell of load
// too.
//
// stretchRows: stretchGlobalTime over 20,000 rows of the editor.
//
// Needs jackd; without it the JACK benchmarks are skipped. A case whose
// server does not take the program's client, even after the retries the
// program makes on a loaded machine, is skipped and says why. ZEL_SEQBENCH_FRAMES
// sets another period (1024 frames, say). A run during which
// the server reported an xrun is run again, a few tries at most (counter
// "tries"); one that saw xruns in every try is void and says so instead of
// giving figures.

#include "benchjack.h"
#include "benchshort.h"
#include "platform/sound/jackturn.h"

#include "api/imidiin.h"
#include "api/imidiout.h"
#include "api/imidiseq.h"
#include "core/positions.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "core/windows.h"
#include "cues/cuelistwindow.h"
#include "midi/midiinregister.h"
#include "midi/register.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/platform.h"
#include "platform/testprompter.h"
#include "sequences/library.h"
#include "sequences/midiseq.h"
#include "sequences/register.h"
#include "sequences/seqedit.h"
#include "sequences/seqfunctions.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace zel {
namespace {

using midi::test::Bytes;
using midi::test::MidiSink;
using midi::test::uniqueName;

std::string serverName() { return "zel-seqbench-" + std::to_string(getpid()); }

constexpr double kRate = 48000.0;
// The server's period in frames (ZEL_SEQBENCH_FRAMES, 256 by default).
int gFrames = 256;
// The benchmark's server took a client once started.
bool gServerUp = false;
// Why the cases after one whose server took no client of the program skip
// at once (a server that did not answer for a minute is not waited for again).
std::string gServerGone;

// The events of a sequence: note on and off by turns, `spacing` ms apart.
std::vector<SeqEvent> events(int count, int spacing, uint8_t note) {
    std::vector<SeqEvent> r(sequences::kHeaderRecords);
    for (int i = 0; i < count; ++i) {
        SeqEvent e;
        e.timeFromZero = i * spacing;
        e.status = i % 2 ? 0x80 : 0x90;
        e.byte1 = note;
        e.byte2 = i % 2 ? 0 : 100;
        r.push_back(e);
    }
    return r;
}

int16_t addToLibrary(const QString& title, std::vector<SeqEvent> records) {
    sequences::SequenceRead read;
    read.records = std::move(records);
    return sequences::addRead(show(), title, "/bench/" + title, std::move(read));
}

// The show's 900 cues, and one more that carries the players' assignments.
int16_t fillShow() {
    Show& s = show();
    s = Show{};
    int16_t last = 0;
    for (int i = 1; i <= 900; ++i) {
        const int16_t slot = takeCueSlot(s);
        CueRecord& c = s.cueList[static_cast<std::size_t>(slot)];
        c = CueRecord{};
        c.cueNumber = QString::number(i) + QStringLiteral(".00");
        c.description = QStringLiteral("Cue description number %1").arg(i);
        c.page = QString::number(i / 4);
        c.prevCue = last;
        c.nextCue = kEndOfChain;
        s.cueList[static_cast<std::size_t>(last)].nextCue = slot;
        last = slot;
    }
    return last;
}

// The machine's JACK turn for one case (see jackturn.h): taken before the
// program's client opens, given back once it has closed again.
class CaseTurn {
public:
    CaseTurn() : lock_(std::make_unique<sound::test::JackTurnLock>()) {
        if (!lock_->take()) std::fprintf(stderr, "cannot take the JACK turn (%s)\n", sound::test::jackTurnPath().c_str());
    }
    CaseTurn(CaseTurn&&) = default;
    CaseTurn& operator=(CaseTurn&&) = default;
    ~CaseTurn() {
        if (lock_) platform().setMidi(nullptr);
    }

private:
    std::unique_ptr<sound::test::JackTurnLock> lock_;
};

struct Rig {
    CaseTurn turn;  // first: given back last
    std::unique_ptr<MidiSink> sink;
    midi::JackMidiSystem* midi = nullptr;
};

Rig makeRig(benchmark::State& state, const std::shared_ptr<const Clock>& clock) {
    Rig rig;
    auto jack = std::make_unique<midi::JackMidiSystem>(clock, serverName());
    rig.midi = jack.get();
    platform().setMidi(std::move(jack));
    if (!gServerUp) {
        // Where the suite promised its servers, jackd is there: a server
        // that never came up is a fault of the run, not a case to skip.
        const char* why = "no JACK server (jackd missing?)";
        if (sound::test::serversPromised()) state.SkipWithError(why);
        else ::bench::skip(state, why);
        return rig;
    }
    // The program gives the server a second to take its client and asks
    // again a little later (a show is never held up for it); a loaded
    // machine's server can take longer than that.
    if (gServerGone.empty() &&
        !sound::test::waitFor([&] { return !rig.midi->clientName().empty(); }, sound::test::kServerPatienceMs))
        gServerGone = "the benchmark's JACK server took no client of the program within " +
                      std::to_string(sound::test::kServerPatienceMs / 1000) + " s";
    if (!gServerGone.empty()) {
        ::bench::skip(state, gServerGone);
        return rig;
    }
    rig.sink = std::make_unique<MidiSink>(uniqueName("seqbench"), 2, serverName());
    if (!rig.sink->ok()) {
        ::bench::skip(state, "the benchmark's JACK server refused the recording client");
        rig.sink.reset();
        return rig;
    }
    try {
        for (auto [port, input] : {std::pair{midi::PortId::A, 0}, std::pair{midi::PortId::B, 1}})
            midi::test::openOn(*rig.midi, port, rig.sink->port(input));
    } catch (const midi::MidiError& e) {
        ::bench::skip(state, std::string("the program's ports did not open on the recording client: ") + e.what());
        rig.sink.reset();
    }
    return rig;
}

// The server frame of a time on the platform clock, both clocks read side by side.
struct FrameClock {
    jack_client_t* client;
    jack_time_t serverNow;
    std::chrono::nanoseconds clockNow;
    double frameOf(std::chrono::nanoseconds at) const {
        const double us = std::chrono::duration<double, std::micro>(at - clockNow).count();
        const jack_nframes_t base = jack_time_to_frames(client, serverNow);
        return static_cast<double>(base) + us * kRate / 1e6;
    }
    // A pass's time: its origin (SeqPlayerView::originNs) plus ms.
    double frameOf(int64_t originNs, int64_t ms) const {
        return frameOf(std::chrono::nanoseconds(originNs) + std::chrono::milliseconds(ms));
    }
    // The server's clock (jack_get_time) at a time on the platform clock.
    jack_time_t serverTimeOf(std::chrono::nanoseconds at) const {
        return serverNow + static_cast<jack_time_t>(std::chrono::duration_cast<std::chrono::microseconds>(at - clockNow).count());
    }
};

void runEventLoop(int ms) {
    QEventLoop loop;
    // Precise: a coarse timer of seconds may end the wait 5 % early, before
    // the end of what the case waits for.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() or ms; returns done().
bool runEventLoopUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        runEventLoop(10);
    }
    return true;
}

// The longest the UI thread went without running a 1 ms timer while this
// lived: how long the sequence players' sender ticks were held up.
class UiHeld {
public:
    UiHeld() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = since_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        since_.start();
        timer_.start(1);
    }
    double longestMs() const { return static_cast<double>(std::max(longest_, since_.nsecsElapsed() - last_)) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 last_ = 0, longest_ = 0;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// A run on a server that reported xruns says nothing of the program: it is
// run again, a few tries at most (one in the short run), each from scratch;
// the figures give the tries it took (counter "tries").
struct Tries {
    int tries = 0;
    int xruns = 0;  // of the last try
};
// before: what each try does first that its xruns do not count (a spell of
// load the case makes on purpose). counted: of a try's xruns, how many its
// figures depend on (all of them unless the case says otherwise).
template <class Once, class Before = void (*)(), class Counted = int (*)(const midi::test::XrunCounter&)>
Tries untilNoXruns(Once once, Before before = [] {},
                   Counted counted = [](const midi::test::XrunCounter& x) { return x.count(); }) {
    const int most = ::bench::shortRun() ? 1 : 4;
    Tries t;
    for (t.tries = 1;; ++t.tries) {
        before();
        midi::test::XrunCounter xruns(serverName());
        once();
        t.xruns = counted(xruns);
        if (t.xruns == 0 || t.tries >= most) return t;
    }
}

// A case whose every try saw xruns is void, and says so. note: what else
// its label says.
bool voidOnXruns(benchmark::State& state, Tries t, const std::string& note = {}) {
    state.counters["tries"] = t.tries;
    if (t.xruns == 0) {
        if (!note.empty()) state.SetLabel(note);
        return false;
    }
    std::string why = "void: the server reported xruns in each of " + std::to_string(t.tries) + " tries (" +
                      std::to_string(t.xruns) + " in the last)";
    if (!note.empty()) why += "; " + note;
    // The short run only shows that the bench still runs: a loaded machine's
    // xruns void its figures, not the run.
    if (::bench::shortRun())
        state.SetLabel(why);
    else
        state.SkipWithError(why.c_str());
    return true;
}

void sequenceTiming(benchmark::State& state) {
    const bool busy = state.range(0) != 0;
    Rig rig = makeRig(state, std::shared_ptr<const Clock>(&platform().clock(), [](const Clock*) {}));
    if (!rig.sink) return registry().reset();
    constexpr int kSpacing = 3;
    const int kEvents = bench::spanMs(6000) / kSpacing;  // 2,000 over six seconds
    std::vector<double> errors, spacingErrors;
    std::size_t lost = 0;
    double uiHeldMs = 0, serverGapMs = 0;
    Tries tries;
    for (auto _ : state) {
        tries = untilNoXruns([&] {
            errors.clear();
            spacingErrors.clear();
            lost = 0;
            const int16_t cue = fillShow();
            const int16_t k = addToLibrary("bench.zms", events(kEvents, kSpacing, 60));
            SeqAssignment a;
            a.sequence = k;
            sequences::assign(show(), cue, 1, a);
            a.port = 1;
            sequences::assign(show(), cue, 2, a);
            clist* list = nullptr;
            // Each rebuild 100 ms after the last one ended: a rebuild that
            // outlasts a fixed interval (the sanitized build's take 100 to
            // 400 ms on a loaded machine) would follow the next at once and
            // leave the sender one tick a rebuild.
            QTimer rebuild;
            rebuild.setSingleShot(true);
            if (busy) {
                list = registry().get<clist>(WindowId::clist);
                list->show();
                QObject::connect(&rebuild, &QTimer::timeout, [list, &rebuild] {
                    list->UpdateCuelist();
                    rebuild.start(100);
                });
                rebuild.start(100);
            }
            const std::size_t before0 = rig.sink->count(0), before1 = rig.sink->count(1);
            rig.sink->resetLongestGap();
            const UiHeld held;
            cuePositions().selectedCue = cue;
            win<ImidiSeq>().cuePlay(cue);
            const int64_t origin = win<ImidiSeq>().playerState(1).originNs;
            runEventLoop(kEvents * kSpacing + 300);
            rebuild.stop();
            // What the players have not sent yet is late, not lost: it goes
            // as their ticks come again. Read once both have sent their last
            // event and the server has run the cycles of the hand-ahead since.
            runEventLoopUntil(
                [] { return !win<ImidiSeq>().playerState(1).playing && !win<ImidiSeq>().playerState(2).playing; },
                sound::test::kServerPatienceMs);
            uiHeldMs = held.longestMs();
            rig.sink->runCycles(
                static_cast<std::uint64_t>(sequences::MidiSeqEngine::kHandAheadMs * kRate / 1000 / gFrames) + 8);
            serverGapMs = static_cast<double>(rig.sink->longestGap().count()) / 1000;
            const FrameClock fc{rig.sink->client(), jack_get_time(), platform().clock().now()};
            for (int input = 0; input < 2; ++input) {
                const std::vector<jack_nframes_t> frames = rig.sink->frames(input);
                const std::size_t from = input == 0 ? before0 : before1;
                lost += kEvents - std::min<std::size_t>(kEvents, frames.size() - from);
                for (std::size_t i = from; i < frames.size() && i - from < std::size_t(kEvents); ++i) {
                    const double due = fc.frameOf(origin, static_cast<int64_t>(i - from) * kSpacing);
                    errors.push_back(std::abs(static_cast<double>(frames[i]) - due) * 1000.0 / kRate);
                    // The same from the first event's arrival: free of where the
                    // two clocks stand against each other at the end, which a
                    // server that falls behind its own cycle moves.
                    const double fromFirst = static_cast<double>(static_cast<std::int32_t>(frames[i] - frames[from])) -
                                             static_cast<double>(i - from) * kSpacing * kRate / 1000.0;
                    spacingErrors.push_back(std::abs(fromFirst) * 1000.0 / kRate);
                }
            }
            if (list) list->hide();
        });
    }
    state.counters["median_ms"] = percentile(errors, 0.5);
    state.counters["p99_ms"] = percentile(errors, 0.99);
    state.counters["max_ms"] = percentile(errors, 1.0);
    state.counters["from_first_median_ms"] = percentile(spacingErrors, 0.5);
    state.counters["from_first_p99_ms"] = percentile(spacingErrors, 0.99);
    state.counters["events"] = static_cast<double>(errors.size());
    state.counters["lost"] = static_cast<double>(lost);
    // Why events come late or not at all: the UI thread held up the
    // sender's ticks, or the server ran no cycle.
    state.counters["ui_held_max_ms"] = uiHeldMs;
    state.counters["server_gap_max_ms"] = serverGapMs;
    for (auto port : {midi::PortId::A, midi::PortId::B}) rig.midi->port(port).close();
    registry().reset();
    std::string note;
    if (uiHeldMs > static_cast<double>(sequences::MidiSeqEngine::kHandAheadMs))
        note = "behind: the UI thread was held up to " + std::to_string(std::lround(uiHeldMs)) +
               " ms, longer than the players hand events ahead";
    const std::size_t sent = 2 * static_cast<std::size_t>(kEvents);
    if (2 * lost > sent) {
        const std::string what = std::to_string(lost) + " of " + std::to_string(sent) + " events never arrived";
        // A server that ran no cycle for a second: the ports gave up on it and
        // dropped what waited, as they must. With xruns, the try is void.
        if (serverGapMs >= static_cast<double>(midi::kGiveUpAfter.count()))
            return ::bench::skip(state, what + ": the server ran no cycle for " +
                                            std::to_string(std::lround(serverGapMs)) +
                                            " ms, and the ports gave up on it");
        if (tries.xruns == 0)
            return state.SkipWithError((what + " while the server ran its cycles (at most " +
                                        std::to_string(std::lround(serverGapMs)) + " ms apart)")
                                           .c_str());
        note += (note.empty() ? "" : "; ") + what;
    }
    voidOnXruns(state, tries, note);
}
BENCHMARK(sequenceTiming)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// passStarts: the first event of each pass against the others. A 101-event
// loop (10 ms apart, a 1,000 ms period) plays five passes on port A, and a
// six-note Play (50 ms apart) is fired by five GOs on port B, each GO while
// the UI thread is busy for 30 ms after it, as a cue's other work keeps it.
// Per event the error is the distance of its frame from its scheduled time
// (the pass's start plus its timeFromZero): the first events of the passes
// and every other event are reported apart.
void passStarts(benchmark::State& state) {
    Rig rig = makeRig(state, std::shared_ptr<const Clock>(&platform().clock(), [](const Clock*) {}));
    if (!rig.sink) return registry().reset();
    constexpr int kLoopEvents = 101, kLoopSpacing = 10;
    constexpr int kNotes = 6, kNoteSpacing = 50;
    const int kPasses = bench::rounds(5), kGos = bench::rounds(5);
    std::vector<double> first, others;
    std::size_t lost = 0;
    Tries tries;
    for (auto _ : state) {
        tries = untilNoXruns([&] {
            first.clear();
            others.clear();
            lost = 0;
            const int16_t cue = fillShow();
            std::vector<SeqEvent> loop(sequences::kHeaderRecords);
            for (int i = 0; i < kLoopEvents; ++i) {
                SeqEvent e;
                e.timeFromZero = i * kLoopSpacing;
                e.status = 0xB0;  // a controller message whose number is the event's index
                e.byte1 = static_cast<uint8_t>(i);
                e.byte2 = 1;
                loop.push_back(e);
            }
            const int16_t k = addToLibrary("loop.zms", std::move(loop));
            const int16_t six = addToLibrary("six.zms", events(kNotes, kNoteSpacing, 64));
            SeqAssignment a;
            a.sequence = k;
            a.action = sequences::kActionLoop;
            sequences::assign(show(), cue, 1, a);
            const std::size_t before0 = rig.sink->count(0), before1 = rig.sink->count(1);
            cuePositions().selectedCue = cue;
            win<ImidiSeq>().cuePlay(cue);
            const int64_t loopStart = win<ImidiSeq>().playerState(1).startMs;
            const int64_t loopOrigin = win<ImidiSeq>().playerState(1).originNs;
            const int64_t period = (kLoopEvents - 1) * kLoopSpacing;
            // The GOs of the six-note Play, on another cue, between the loop's seams.
            const int16_t other = takeCueSlot(show());
            show().cueList[static_cast<std::size_t>(other)] = CueRecord{};
            SeqAssignment b;
            b.sequence = six;
            b.port = 1;
            sequences::assign(show(), other, 2, b);
            std::vector<int64_t> goStarts;
            for (int g = 0; g < kGos; ++g) {
                runEventLoop(g == 0 ? 300 : 700);
                cuePositions().selectedCue = other;
                win<ImidiSeq>().cuePlay(other);
                goStarts.push_back(win<ImidiSeq>().playerState(2).originNs);
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
                while (std::chrono::steady_clock::now() < until) {
                }
            }
            const int64_t end = loopStart + kPasses * period + 200;
            runEventLoop(static_cast<int>(std::max<int64_t>(0, end - platform().clock().now().count() / 1000000)));
            win<ImidiSeq>().stopAllSeq();
            runEventLoop(100);
            const FrameClock fc{rig.sink->client(), jack_get_time(), platform().clock().now()};
            // The loop on input 0: the i-th event of pass n is due at loopStart + n x period + i x spacing.
            {
                const std::vector<Bytes> got = rig.sink->events(0);
                const std::vector<jack_nframes_t> frames = rig.sink->frames(0);
                std::size_t seen = 0;
                int pass = 0;
                int lastIndex = -1;
                for (std::size_t j = before0; j < got.size(); ++j) {
                    if (got[j].size() != 3 || got[j][0] != 0xB0) continue;
                    const int i = got[j][1];
                    if (i == 0 && lastIndex >= 0) ++pass;  // the seam: the next pass's first event
                    lastIndex = i;
                    if (pass >= kPasses) break;
                    const double due = fc.frameOf(loopOrigin, pass * period + i * kLoopSpacing);
                    const double error = std::abs(static_cast<double>(frames[j]) - due) * 1000.0 / kRate;
                    (i == 0 ? first : others).push_back(error);
                    ++seen;
                }
                lost += static_cast<std::size_t>(kPasses * kLoopEvents) - std::min<std::size_t>(seen, kPasses * kLoopEvents);
            }
            // The six notes on input 1, GO by GO.
            {
                const std::vector<jack_nframes_t> frames = rig.sink->frames(1);
                const std::size_t got = frames.size() - before1;
                lost += static_cast<std::size_t>(kGos * kNotes) - std::min<std::size_t>(got, kGos * kNotes);
                for (std::size_t j = 0; j < got && j < std::size_t(kGos * kNotes); ++j) {
                    const std::size_t g = j / kNotes, i = j % kNotes;
                    const double due = fc.frameOf(goStarts[g], static_cast<int64_t>(i) * kNoteSpacing);
                    const double error = std::abs(static_cast<double>(frames[before1 + j]) - due) * 1000.0 / kRate;
                    (i == 0 ? first : others).push_back(error);
                }
            }
        });
    }
    for (auto port : {midi::PortId::A, midi::PortId::B}) rig.midi->port(port).close();
    registry().reset();
    if (voidOnXruns(state, tries)) return;
    state.counters["first_median_ms"] = percentile(first, 0.5);
    state.counters["first_max_ms"] = percentile(first, 1.0);
    state.counters["first_events"] = static_cast<double>(first.size());
    state.counters["others_median_ms"] = percentile(others, 0.5);
    state.counters["others_p99_ms"] = percentile(others, 0.99);
    state.counters["others_max_ms"] = percentile(others, 1.0);
    state.counters["other_events"] = static_cast<double>(others.size());
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(passStarts)->Iterations(1)->Unit(benchmark::kSecond);

void loopDrift(benchmark::State& state) {
    Rig rig = makeRig(state, std::shared_ptr<const Clock>(&platform().clock(), [](const Clock*) {}));
    if (!rig.sink) return registry().reset();
    const int kSeconds = bench::spanMs(120000) / 1000;
    const int periods[] = {997, 1499, 2003, 3001};
    double worst = 0, arrival = 0;
    // From when the earliest of the last passes began to when their arrivals
    // were read, on the server's clock.
    jack_time_t lastPassesFrom = 0, readAt = 0;
    int xrunsBefore = 0;
    Tries tries;
    for (auto _ : state) {
        tries = untilNoXruns([&] {
            worst = 0;
            arrival = 0;
            lastPassesFrom = 0;
            const int16_t cue = fillShow();
            std::vector<int64_t> firstStart(5);
            for (int p = 1; p <= 4; ++p) {
                std::vector<SeqEvent> r = events(2, periods[p - 1], static_cast<uint8_t>(60 + p));
                const int16_t k = addToLibrary(QStringLiteral("loop%1.zms").arg(p), std::move(r));
                SeqAssignment a;
                a.sequence = k;
                a.action = sequences::kActionLoop;
                a.port = p > 2 ? 1 : 0;
                sequences::assign(show(), cue, p, a);
            }
            cuePositions().selectedCue = cue;
            win<ImidiSeq>().cuePlay(cue);
            for (int16_t p = 1; p <= 4; ++p) firstStart[std::size_t(p)] = win<ImidiSeq>().playerState(p).startMs;
            runEventLoop(kSeconds * 1000);
            // The players' own record of the last pass's start against the due
            // one; and where that pass's first note arrived, read once it has
            // had time to (a pass that began just now is still on its way).
            std::int64_t origins[5] = {}, lasts[5] = {};
            for (int16_t p = 1; p <= 4; ++p) {
                origins[p] = win<ImidiSeq>().playerState(p).originNs;
                lasts[p] = win<ImidiSeq>().playerState(p).startMs;
            }
            runEventLoop(static_cast<int>(2 * gFrames * 1000 / kRate) + 50);
            const FrameClock fc{rig.sink->client(), jack_get_time(), platform().clock().now()};
            readAt = fc.serverNow;
            for (int16_t p = 1; p <= 4; ++p) {
                const int input = p > 2 ? 1 : 0;
                const std::vector<Bytes> got = rig.sink->events(input);
                const std::vector<jack_nframes_t> frames = rig.sink->frames(input);
                // The pass's first note: the one that arrived nearest its due frame.
                const double dueFrame = fc.frameOf(origins[p], 0);
                double nearest = INFINITY;
                for (std::size_t i = 0; i < got.size(); ++i)
                    if (got[i] == Bytes{0x90, static_cast<std::uint8_t>(60 + p), 100})
                        nearest = std::min(nearest, std::abs(static_cast<double>(frames[i]) - dueFrame) * 1000.0 / kRate);
                arrival = std::max(arrival, nearest);
                const jack_time_t began = fc.serverTimeOf(std::chrono::nanoseconds(origins[p]));
                lastPassesFrom = lastPassesFrom == 0 ? began : std::min(lastPassesFrom, began);
                const int64_t passes = (lasts[p] - firstStart[std::size_t(p)] + periods[p - 1] / 2) / periods[p - 1];
                const int64_t due = firstStart[std::size_t(p)] + passes * periods[p - 1];
                worst = std::max(worst, static_cast<double>(std::abs(lasts[p] - due)));
                state.counters["passes_" + std::to_string(p)] = static_cast<double>(passes);
            }
            win<ImidiSeq>().stopAllSeq();
        }, [] {}, [&](const midi::test::XrunCounter& x) {
            // The drift is read off the players' own clock, which no xrun
            // moves; the arrivals off the server's frames, read afresh at the
            // end: an xrun matters only from a cycle before the last passes
            // began until the arrivals were read (an xrun is reported a
            // little after its cycle; the stop after the reading does not count).
            const jack_time_t margin = 2 * static_cast<jack_time_t>(gFrames * 1e6 / kRate) + 100000;
            int during = 0, before = 0;
            for (const jack_time_t t : x.times()) {
                if (t + margin < lastPassesFrom) ++before;
                else if (t <= readAt + margin) ++during;
            }
            xrunsBefore = before;
            return during;
        });
    }
    state.counters["drift_max_ms"] = worst;
    state.counters["last_pass_arrival_max_ms"] = arrival;
    state.counters["xruns_before_last_passes"] = xrunsBefore;
    for (auto port : {midi::PortId::A, midi::PortId::B}) rig.midi->port(port).close();
    registry().reset();
    voidOnXruns(state, tries);
}
BENCHMARK(loopDrift)->Iterations(1)->Unit(benchmark::kSecond);

// firstNote: GO -> the first note of a sequence against GO -> a message
// sent with the same GO. GOs of a two-note Play on port A, each with a
// controller message sent at once on port B, at ever other places in the
// period; per GO, how much later than that message the note arrives
// (negative: sooner), and each from the GO on the server's frames.
void firstNote(benchmark::State& state) {
    Rig rig = makeRig(state, std::shared_ptr<const Clock>(&platform().clock(), [](const Clock*) {}));
    if (!rig.sink) return registry().reset();
    const int kGos = bench::rounds(40);
    std::vector<double> behind, note, single;
    Tries tries;
    for (auto _ : state) {
        tries = untilNoXruns([&] {
            behind.clear();
            note.clear();
            single.clear();
            const int16_t cue = fillShow();
            SeqAssignment a;
            a.sequence = addToLibrary("two.zms", events(2, 20, 62));
            sequences::assign(show(), cue, 1, a);
            cuePositions().selectedCue = cue;
            for (int g = 0; g < kGos; ++g) {
                runEventLoop(97);  // no multiple of the period: the GOs fall all over it
                const std::size_t before0 = rig.sink->count(0), before1 = rig.sink->count(1);
                const jack_time_t goAt = jack_get_time();
                win<ImidiSeq>().cuePlay(cue);
                win<Imidiout>().MIDISendNow(0xB0, 7, 1, "B");
                sound::test::waitFor([&] { return rig.sink->count(0) > before0 && rig.sink->count(1) > before1; }, 2000);
                if (rig.sink->count(0) <= before0 || rig.sink->count(1) <= before1) continue;
                const auto goFrame = static_cast<double>(jack_time_to_frames(rig.sink->client(), goAt));
                const auto noteFrame = static_cast<double>(rig.sink->frames(0)[before0]);
                const auto singleFrame = static_cast<double>(rig.sink->frames(1)[before1]);
                behind.push_back((noteFrame - singleFrame) * 1000.0 / kRate);
                note.push_back((noteFrame - goFrame) * 1000.0 / kRate);
                single.push_back((singleFrame - goFrame) * 1000.0 / kRate);
            }
            runEventLoop(50);
        });
    }
    for (auto port : {midi::PortId::A, midi::PortId::B}) rig.midi->port(port).close();
    registry().reset();
    if (voidOnXruns(state, tries)) return;
    state.counters["note_behind_single_median_ms"] = percentile(behind, 0.5);
    state.counters["note_behind_single_max_ms"] = percentile(behind, 1.0);
    state.counters["go_to_note_median_ms"] = percentile(note, 0.5);
    state.counters["go_to_single_median_ms"] = percentile(single, 0.5);
    state.counters["period_ms"] = gFrames * 1000.0 / kRate;
    state.counters["gos"] = static_cast<double>(behind.size());
}
BENCHMARK(firstNote)->Iterations(1)->Unit(benchmark::kSecond);

// passLength: one pass of notes 250 ms apart, 10 s long, on port A: the
// frames between its first and last note against its length, its end against
// its due time (the pass's start plus 10 s, both clocks read side by side at
// the end), and the worst interval. Arg 1 first loads every core for three
// seconds (a spell of load), then runs the pass.
void passLength(benchmark::State& state) {
    const bool loadFirst = state.range(0) != 0;
    Rig rig = makeRig(state, std::shared_ptr<const Clock>(&platform().clock(), [](const Clock*) {}));
    if (!rig.sink) return registry().reset();
    constexpr int kSpacing = 250;
    const int kNotes = bench::spanMs(10000) / kSpacing + 1;
    const double lengthMs = (kNotes - 1) * kSpacing;
    double lengthError = NAN, endError = NAN, worstInterval = NAN;
    std::size_t lost = 0;
    Tries tries;
    for (auto _ : state) {
        const auto load = [&] {
            if (!loadFirst) return;
            std::vector<std::thread> spinners;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(bench::spanMs(3000));
            for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
                spinners.emplace_back([until] {
                    while (std::chrono::steady_clock::now() < until) {
                    }
                });
            for (std::thread& t : spinners) t.join();
        };
        tries = untilNoXruns([&] {
            lengthError = endError = worstInterval = NAN;
            lost = 0;
            const int16_t cue = fillShow();
            SeqAssignment a;
            a.sequence = addToLibrary("pass.zms", events(kNotes, kSpacing, 60));
            sequences::assign(show(), cue, 1, a);
            const std::size_t before = rig.sink->count(0);
            cuePositions().selectedCue = cue;
            win<ImidiSeq>().cuePlay(cue);
            const int64_t origin = win<ImidiSeq>().playerState(1).originNs;
            runEventLoop(static_cast<int>(lengthMs) + 300);
            const FrameClock fc{rig.sink->client(), jack_get_time(), platform().clock().now()};
            const std::vector<jack_nframes_t> frames = rig.sink->frames(0);
            const std::size_t got = frames.size() - before;
            lost = static_cast<std::size_t>(kNotes) - std::min<std::size_t>(got, kNotes);
            if (got < static_cast<std::size_t>(kNotes)) return;
            const auto ms = [&](std::size_t i, std::size_t j) {
                return static_cast<double>(static_cast<std::int32_t>(frames[before + j] - frames[before + i])) * 1000.0 / kRate;
            };
            lengthError = ms(0, kNotes - 1) - lengthMs;
            endError = (static_cast<double>(frames[before + kNotes - 1]) - fc.frameOf(origin, static_cast<int64_t>(lengthMs))) *
                       1000.0 / kRate;
            worstInterval = 0;
            for (int i = 1; i < kNotes; ++i)
                worstInterval = std::max(worstInterval, std::abs(ms(i - 1, i) - kSpacing));
        }, load);
    }
    for (auto port : {midi::PortId::A, midi::PortId::B}) rig.midi->port(port).close();
    registry().reset();
    if (voidOnXruns(state, tries)) return;
    state.counters["length_error_ms"] = lengthError;
    state.counters["end_vs_due_ms"] = endError;
    state.counters["interval_error_max_ms"] = worstInterval;
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(passLength)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

void recordFromJack(benchmark::State& state) {
    const bool busy = state.range(0) != 0;
    Rig rig = makeRig(state, std::shared_ptr<const Clock>(&platform().clock(), [](const Clock*) {}));
    if (!rig.sink) return registry().reset();
    midi::test::MidiSource source(uniqueName("keys"), serverName());
    if (!source.ok()) {
        ::bench::skip(state, "the benchmark's JACK server refused the sending client");
        return registry().reset();
    }
    // The new port is listed once the server has told the program's client,
    // which a loaded machine's server can take seconds to do.
    if (!sound::test::waitFor([&] { return midi::test::inputId(*rig.midi, source.port()) >= 0; },
                              sound::test::kServerPatienceMs)) {
        ::bench::skip(state, "the sending client's port was not listed within " +
                                 std::to_string(sound::test::kServerPatienceMs / 1000) + " s");
        return registry().reset();
    }
    const int kMessages = bench::spanMs(5000);  // one a millisecond
    std::vector<double> errors;
    int rows = 0;
    Tries tries;
    for (auto _ : state) {
        tries = untilNoXruns([&] {
            errors.clear();
            rows = 0;
            show().midiInDevice = static_cast<int16_t>(midi::test::inputId(*rig.midi, source.port()) + 1);
            win<Imidiin>().MIDIINOpen();
            auto& editor = dynamic_cast<sequences::SeqEdit&>(win<ISeqEdit>());
            editor.loadWindow();
            editor.setStartOnInput(true);
            editor.startRecInput();
            QTimer work;
            if (busy) {
                QObject::connect(&work, &QTimer::timeout, [] {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
                    while (std::chrono::steady_clock::now() < until) {
                    }
                });
                work.start(100);
            }
            std::vector<std::chrono::nanoseconds> sentAt(kMessages);
            std::atomic<bool> done{false};
            std::thread keys([&] {
                const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
                for (int i = 0; i < kMessages; ++i) {
                    std::this_thread::sleep_until(start + std::chrono::milliseconds(i));
                    sentAt[static_cast<std::size_t>(i)] = platform().clock().now();
                    // Each message names its index (controller i mod 128, value i div 128),
                    // so a row is set against its own send even when some are lost.
                    // At the frame it is sent at, as a hardware input places
                    // it: the rows show what the program makes of each frame.
                    source.sendAsPlayed({0xB0, static_cast<std::uint8_t>(i % 128), static_cast<std::uint8_t>(i / 128)});
                }
                done = true;
            });
            while (!done) runEventLoop(50);
            keys.join();
            runEventLoop(300);
            work.stop();
            editor.stopPressed();
            rows = editor.rowCount();
            // Times count from the first row's message: its own send is the base.
            const auto indexOf = [&](const sequences::SeqRow& r) {
                return sequences::cellInt(r[sequences::colData1]) + 128 * sequences::cellInt(r[sequences::colData2]);
            };
            const int first = rows > 0 ? indexOf(editor.rows().front()) : 0;
            for (const sequences::SeqRow& r : editor.rows()) {
                const int i = indexOf(r);
                if (i < 0 || i >= kMessages) continue;
                const double due = std::chrono::duration<double, std::milli>(sentAt[static_cast<std::size_t>(i)] -
                                                                             sentAt[static_cast<std::size_t>(first)]).count();
                errors.push_back(std::abs(sequences::cellNumber(r[sequences::colTimeFromZero]) - due));
            }
            editor.unloadWindow();
        });
    }
    state.counters["median_ms"] = percentile(errors, 0.5);
    state.counters["p99_ms"] = percentile(errors, 0.99);
    state.counters["max_ms"] = percentile(errors, 1.0);
    state.counters["rows"] = rows;
    state.counters["lost"] = kMessages - rows;
    const double periodMs = gFrames * 1000.0 / kRate;
    state.counters["period_ms"] = periodMs;
    state.counters["beyond_period"] =
        static_cast<double>(std::count_if(errors.begin(), errors.end(), [&](double e) { return e > periodMs; }));
    win<Imidiin>().midistop();
    for (auto port : {midi::PortId::A, midi::PortId::B}) rig.midi->port(port).close();
    registry().reset();
    voidOnXruns(state, tries);
}
BENCHMARK(recordFromJack)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

void stretchRows(benchmark::State& state) {
    sequences::SeqEditState rows;
    for (int i = 0; i < 20000; ++i) {
        sequences::SeqRow r;
        sequences::setRowTime(r, i * 7);
        r[sequences::colChan] = QString::number(1 + i % 16);
        r[sequences::colEvent] = QStringLiteral("Note On");
        r[sequences::colData1] = QString::number(i % 128);
        r[sequences::colData2] = QStringLiteral("100");
        r[sequences::colMsg] = QString::number(144 + i % 16);
        rows.rows.push_back(r);
    }
    rows.selected = 10000;
    const bool fromSelected = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        sequences::SeqEditState s = rows;
        state.ResumeTiming();
        sequences::seqfn::stretchGlobalTime(s, 1.5, fromSelected);
        benchmark::DoNotOptimize(s.rows.data());
    }
}
BENCHMARK(stretchRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zel

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zel::installWindows(app);
    QTemporaryDir settingsDir;
    auto clock = std::make_shared<zel::SteadyClock>();
    auto timers = std::make_shared<zel::QtTimerFactory>(*clock);
    zel::Platform platform(std::make_unique<zel::TestPrompter>(), clock, timers, settingsDir.path());
    zel::Platform::install(&platform);
    zel::registerMidi(zel::registry());
    zel::registerMidiIn(zel::registry());
    zel::registerSequences(zel::registry());
    zel::registry().setFactory(zel::WindowId::clist, [] {
        auto list = std::make_unique<zel::clist>(nullptr);
        zel::adoptCueList(list.get());
        return list;
    });
    // A server of its own, stopped by its own process at the end. At 256
    // frames by default: a dummy server wakes on a timer, and at 64 frames a
    // virtual machine's timer had it count xruns with no client at all.
    QProcess jackd;
    // ZEL_SEQBENCH_FRAMES sets another period (frames at 48 kHz).
    const int frames = qEnvironmentVariableIsSet("ZEL_SEQBENCH_FRAMES") ? qEnvironmentVariableIntValue("ZEL_SEQBENCH_FRAMES") : zel::gFrames;
    zel::gFrames = frames;
    // Started and stopped holding the machine's JACK turn: a JACK server's
    // stop removes the metadata store every JACK client shares.
    auto turn = std::make_unique<zel::sound::test::JackTurnLock>();
    turn->take();
    zel::gServerUp = ::bench::startBenchJackd(
        jackd,
        {"-R", "-n", QString::fromStdString(zel::serverName()), "-d", "dummy", "-r", "48000", "-p",
         QString::number(frames), "-w", QString::number(frames * 1000000 / 48000)},
        zel::serverName());
    if (!zel::gServerUp) std::fprintf(stderr, "the benchmark's JACK server did not start\n");
    turn.reset();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zel::platform().setMidi(nullptr);
    turn = std::make_unique<zel::sound::test::JackTurnLock>();
    turn->take();
    jackd.terminate();
    if (!jackd.waitForFinished(5000)) jackd.kill();
    zel::Platform::install(nullptr);
    return 0;
}
