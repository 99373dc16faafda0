// The media player's controls (Qt Multimedia on GStreamer) on the
// PulseAudio server of scripts/test-servers ("start_test_servers bench"):
// the time from Play to the first sound at the default sink's monitor.
// Preloaded: the file was opened and has loaded, as the media player's
// preload leaves the next cue's file; the median must stay within 50 ms.
// Cold: Open and Play at once on a new control, which the preload must
// clearly beat.
#include "platform/media/mediacontrol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kLoud = 2000;
// How long a preloaded file sits loaded before its Play.
constexpr int kSitsLoadedMs = 2000;

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    return true;
}

// The default sink's monitor, read as it arrives.
class Monitor {
public:
    Monitor() {
        QProcess pactl;
        pactl.start("pactl", {"get-default-sink"});
        pactl.waitForFinished(5000);
        const QString sink = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
        parec_.start("parec", {"--raw", "--format=s16le", "--channels=1", "--rate=48000", "--latency-msec=1", "-d",
                               sink + ".monitor"});
        ok_ = !sink.isEmpty() && parec_.waitForStarted(5000);
    }
    ~Monitor() {
        parec_.kill();
        parec_.waitForFinished(5000);
    }
    bool ok() const { return ok_; }
    // True when what arrived since the last call holds a loud sample.
    bool loud() {
        const QByteArray raw = parec_.readAllStandardOutput();
        bool found = false;
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
            if (std::abs(int(int16_t(uint8_t(raw[i]) | (uint8_t(raw[i + 1]) << 8)))) > kLoud) found = true;
        return found;
    }
    // Until 100 ms in a row were silent.
    bool settle() {
        QElapsedTimer quiet;
        quiet.start();
        return waitFor(
            [&] {
                if (loud()) quiet.restart();
                return quiet.elapsed() >= 100;
            },
            5000);
    }

private:
    QProcess parec_;
    bool ok_ = false;
};

struct Rig {
    QTemporaryDir dir;
    QString wav;
    std::unique_ptr<zel::media::MediaSystem> system;
    Monitor monitor;
    bool ok = false;

    Rig() {
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
        wav = dir.filePath("tone.wav");
        QProcess sox;
        sox.start("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine", "440"});
        ok = sox.waitForFinished(20000) && sox.exitCode() == 0 && monitor.ok();
        system = zel::media::createQtMediaSystem();
    }
    // Play, then events until the monitor hears it; the time in seconds,
    // negative when nothing was heard.
    double playToSound(zel::media::MediaControl& c) {
        QElapsedTimer t;
        t.start();
        c.play();
        if (!waitFor([&] { return monitor.loud(); }, 3000)) return -1;
        return double(t.nsecsElapsed()) / 1e9;
    }
};

// Each iteration: `prepare` makes a control (untimed, null when it failed),
// the monitor falls silent, then `timed` plays it and returns the seconds to
// the first sound (negative when nothing was heard).
template <class Prepare, class Timed>
void measure(benchmark::State& state, Prepare prepare, Timed timed) {
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("no sox, parec or PulseAudio server (start_test_servers bench)");
        return;
    }
    std::vector<double> s;
    for (auto _ : state) {
        std::unique_ptr<zel::media::MediaControl> c = prepare(rig);
        if (!c) {
            state.SkipWithError("the file did not load");
            break;
        }
        if (!rig.monitor.settle()) {
            state.SkipWithError("the monitor never fell silent");
            break;
        }
        const double t = timed(rig, *c);
        if (t < 0) {
            state.SkipWithError(("nothing was heard after " + std::to_string(s.size()) + " plays").c_str());
            break;
        }
        state.SetIterationTime(t);
        s.push_back(t);
        c->close();
    }
    if (s.empty()) return;
    std::sort(s.begin(), s.end());
    state.counters["median_ms"] = s[s.size() / 2] * 1000;
    state.counters["p90_ms"] = s[s.size() * 9 / 10] * 1000;
    state.counters["max_ms"] = s.back() * 1000;
}

void BM_PlayPreloadedToSound(benchmark::State& state) {
    measure(
        state,
        [](Rig& rig) {
            // Opened as the preload opens the next cue's file: without
            // waiting, then given its time while the current cue plays (the
            // control's muted run on loading is over well within it).
            auto c = rig.system->createControl();
            c->setFileName(rig.wav);
            c->open();
            if (!waitFor([&] { return c->length() > 0; }, 3000) || c->length() != 3000) c.reset();
            else waitFor([] { return false; }, kSitsLoadedMs);
            return c;
        },
        [](Rig& rig, zel::media::MediaControl& c) { return rig.playToSound(c); });
}
BENCHMARK(BM_PlayPreloadedToSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_OpenAndPlayColdToSound(benchmark::State& state) {
    measure(
        state, [](Rig& rig) { return rig.system->createControl(); },
        [](Rig& rig, zel::media::MediaControl& c) {
            QElapsedTimer t;
            t.start();
            c.setFileName(rig.wav);
            c.open();
            if (rig.playToSound(c) < 0) return -1.0;
            return double(t.nsecsElapsed()) / 1e9;
        });
}
BENCHMARK(BM_OpenAndPlayColdToSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
