// The media player's controls (GStreamer decoding into our mixer) on the
// servers of scripts/test-servers ("start_test_servers bench"), on the
// backend ZEL_SOUND_BACKEND names (pulse or pipewire): the time from Play to
// the first sound at the default sink's monitor.
//   Preloaded: the file was opened and has loaded, as the media player's
//   preload leaves the next cue's file; compare with the wave player's GO
//   (a buffer of the same sound started on the same sink) measured here too.
//   Cold: Open and Play at once on a new control.
//   Memory: two controls prerolled on 5-minute MP3s, resident memory above
//   what the process held before.
#include "platform/media/gstmedia.h"
#include "platform/sound/soundsystem.h"
#include "platform/timers.h"
#include "soundmonitor.h"
#include "benchshort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

// GStreamer and glib keep blocks of their own to the end (see the media tests).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using zel::bench::Monitor;
using zel::bench::waitFor;

constexpr int kPlays = 100;
// How long a preloaded file sits loaded before its Play.
constexpr int kSitsLoadedMs = 300;

struct Rig {
    QTemporaryDir dir;
    QString wav;
    // The backend the monitor listens to: left to choose, the sound system
    // takes PipeWire wherever it answers, and the monitor would hear nothing.
    std::unique_ptr<zel::sound::SoundSystem> sound = zel::sound::createSoundSystem(zel::bench::soundBackend());
    zel::SteadyClock clock;
    zel::QtTimerFactory timers{clock};
    std::unique_ptr<zel::media::MediaSystem> media =
        zel::media::createGstMediaSystem([this]() -> zel::sound::SoundSystem& { return *sound; }, timers);
    Monitor monitor;
    bool ok = false;

    Rig() {
        wav = dir.filePath("tone.wav");
        QProcess sox;
        sox.start("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440", "vol", "0.5"});
        ok = sox.waitForFinished(20000) && sox.exitCode() == 0 && monitor.ok() && !sound->enumerate().empty();
    }
    // Starts the sound, then events until the monitor hears it; the time in
    // seconds, negative when nothing was heard.
    double toSound(const std::function<void()>& start) {
        QElapsedTimer t;
        t.start();
        start();
        if (!waitFor([&] { return monitor.loud(); }, 3000)) return -1;
        return double(t.nsecsElapsed()) / 1e9;
    }
};

void report(benchmark::State& state, std::vector<double> s) {
    if (s.empty()) return;
    std::sort(s.begin(), s.end());
    state.counters["median_ms"] = s[s.size() / 2] * 1000;
    state.counters["p90_ms"] = s[s.size() * 9 / 10] * 1000;
    state.counters["p99_ms"] = s[std::min(s.size() - 1, s.size() * 99 / 100)] * 1000;
    state.counters["max_ms"] = s.back() * 1000;
}

// Each iteration: `prepare` readies a play (untimed; false when it failed),
// the monitor falls silent, then `timed` returns the seconds to the first
// sound (negative when nothing was heard) and `done` cleans up.
void measure(benchmark::State& state, const std::function<bool(Rig&)>& prepare,
             const std::function<double(Rig&)>& timed, const std::function<void(Rig&)>& done) {
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("no sox, recorder or sound server (start_test_servers bench)");
        return;
    }
    std::vector<double> s;
    for (auto _ : state) {
        if (!prepare(rig)) {
            state.SkipWithError("the file did not load");
            break;
        }
        if (!rig.monitor.settle()) {
            state.SkipWithError("the monitor never fell silent");
            break;
        }
        const double t = timed(rig);
        done(rig);
        if (t < 0) {
            state.SkipWithError(("nothing was heard after " + std::to_string(s.size()) + " plays").c_str());
            break;
        }
        state.SetIterationTime(t);
        s.push_back(t);
    }
    report(state, s);
}

std::unique_ptr<zel::media::MediaControl> control;

void BM_MediaPreloadedPlayToSound(benchmark::State& state) {
    measure(
        state,
        [](Rig& rig) {
            // Opened as the preload opens the next cue's file, without
            // waiting, then given its time while the current cue plays.
            control = rig.media->createControl();
            control->setFileName(rig.wav);
            control->open();
            if (!waitFor([] { return control->length() == 1000; }, 5000)) return false;
            waitFor([] { return false; }, kSitsLoadedMs);
            return true;
        },
        [](Rig& rig) { return rig.toSound([] { control->play(); }); },
        [](Rig&) { control.reset(); });
}
BENCHMARK(BM_MediaPreloadedPlayToSound)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::rounds(kPlays));

std::unique_ptr<zel::sound::SoundDevice> device;
std::unique_ptr<zel::sound::SoundBuffer> buffer;

void BM_WaveGoToSound(benchmark::State& state) {
    measure(
        state,
        [](Rig& rig) {
            if (!device) device = rig.sound->createDevice(rig.sound->enumerate().front().identity);
            QFile f(rig.wav);
            if (!f.open(QIODevice::ReadOnly)) return false;
            const QByteArray data = f.readAll().mid(44);
            buffer = device->createBuffer(std::size_t(data.size()), zel::sound::PcmFormat{2, 48000, 16});
            buffer->write(0, data.constData(), std::size_t(data.size()));
            return true;
        },
        [](Rig& rig) { return rig.toSound([] { buffer->play(false); }); },
        [](Rig&) {
            buffer.reset();
        });
    device.reset();
}
BENCHMARK(BM_WaveGoToSound)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::rounds(kPlays));

void BM_MediaColdOpenAndPlayToSound(benchmark::State& state) {
    measure(
        state,
        [](Rig& rig) {
            control = rig.media->createControl();
            return true;
        },
        [](Rig& rig) {
            return rig.toSound([&] {
                control->setFileName(rig.wav);
                control->open();
                control->play();
            });
        },
        [](Rig&) { control.reset(); });
}
BENCHMARK(BM_MediaColdOpenAndPlayToSound)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::rounds(kPlays));

double residentMiB() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

void BM_MediaTwoPrerolledFiveMinuteMp3s(benchmark::State& state) {
    Rig rig;
    const QString mp3 = rig.dir.filePath("long.mp3");
    QProcess gst;
    gst.start("gst-launch-1.0", {"-q", "audiotestsrc", "num-buffers=15000", "samplesperbuffer=960", "!",
                                 "audio/x-raw,rate=48000,channels=2", "!", "audioconvert", "!", "lamemp3enc", "!",
                                 "filesink", "location=" + mp3});
    if (!rig.ok || !gst.waitForFinished(120000) || gst.exitCode() != 0) {
        state.SkipWithError("no sound server, or no 5-minute MP3");
        return;
    }
    // Idle: the media system, its device and GStreamer already up.
    {
        auto warm = rig.media->createControl();
        warm->setFileName(rig.wav);
        warm->setWait(true);
        warm->open();
    }
    waitFor([] { return false; }, 500);
    const double idle = residentMiB();
    double above = 0;
    for (auto _ : state) {
        auto a = rig.media->createControl();
        auto b = rig.media->createControl();
        for (auto* c : {a.get(), b.get()}) {
            c->setFileName(mp3);
            c->setWait(true);
            c->open();
        }
        waitFor([] { return false; }, 1000);
        above = residentMiB() - idle;
    }
    state.counters["rss_mib_above_idle"] = above;
}
BENCHMARK(BM_MediaTwoPrerolledFiveMinuteMp3s)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
