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
//   From the key: a Space press on the shown cue list GOes to a media cue
//   (an MP3, preloaded as the list leaves the next cue's file) or to a wave
//   cue of the same samples, in turns, through the program's cue list, wave
//   engine and media player; split at the GO's arrival in the engine, the
//   sound's hand-over to its device, and the first sound.
#include "audio/engine/register.h"
#include "audio/engine/zeldsound.h"
#include "benchprocess.h"
#include "benchstats.h"
#include "core/positions.h"
#include "core/show.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/goengine.h"
#include "media/mediaplayer.h"
#include "media/register.h"
#include "platform/media/gstmedia.h"
#include "platform/media/mediacontrol.h"
#include "platform/platform.h"
#include "platform/sound/soundsystem.h"
#include "platform/timers.h"
#include "platform/virtualtime.h"
#include "soundmonitor.h"
#include "benchshort.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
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

// ---- From the key, a media cue against a wave cue of the same samples ----

using Clock = bench::Clock;
using bench::median;
using bench::msBetween;

// The sound system the program's engines play on, noting each device it
// opens: a device's trace says when a GO handed its sound over.
class NotedSound : public zel::sound::SoundSystem {
public:
    explicit NotedSound(std::unique_ptr<zel::sound::SoundSystem> real) : real_(std::move(real)) {}
    std::string backendName() const override { return real_->backendName(); }
    std::vector<zel::sound::DeviceInfo> enumerate() override { return real_->enumerate(); }
    std::unique_ptr<zel::sound::SoundDevice> createDevice(const std::string& identity) override {
        auto d = real_->createDevice(identity);
        lastOpened = d.get();
        return d;
    }
    bool answered() const override { return real_->answered(); }
    zel::sound::SoundDevice* lastOpened = nullptr;

private:
    std::unique_ptr<zel::sound::SoundSystem> real_;
};

// Runs a tool to its end; false when it failed.
bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The first frame of a 16-bit stereo WAV file's data that the monitor calls
// loud; -1 when none is.
int64_t firstLoudFrame(const QString& wav) {
    QFile f(wav);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray b = f.readAll();
    const qsizetype data = b.indexOf("data");
    if (data < 0) return -1;
    for (qsizetype i = data + 8; i + 1 < b.size(); i += 4)
        if (std::abs(int(int16_t(uint8_t(b[i]) | (uint8_t(b[i + 1]) << 8)))) > zel::bench::kLoud)
            return (i - data - 8) / 4;
    return -1;
}

Clock::time_point goArrived;

void BM_KeyToSoundMediaCueAgainstWaveCue(benchmark::State& state) {
    QTemporaryDir dir;
    const QString tone = dir.filePath("tone.wav"), mp3 = dir.filePath("tone.mp3"), wav = dir.filePath("same.wav");
    // The wave cue plays the MP3's own decoded samples: the encoder's delay
    // at the start of the MP3 is in both, and taken off both figures below.
    const bool files =
        run("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", "1", "sine", "440", "vol", "0.5"}) &&
        run("gst-launch-1.0", {"-q", "filesrc", "location=" + tone, "!", "wavparse", "!", "audioconvert", "!",
                               "lamemp3enc", "!", "filesink", "location=" + mp3}) &&
        run("gst-launch-1.0", {"-q", "filesrc", "location=" + mp3, "!", "decodebin", "!", "audioconvert", "!",
                               "audioresample", "!", "audio/x-raw,format=S16LE,channels=2,rate=48000", "!", "wavenc",
                               "!", "filesink", "location=" + wav});
    const int64_t leadFrames = files ? firstLoudFrame(wav) : -1;
    Monitor monitor;
    if (leadFrames < 0 || !monitor.ok()) {
        state.SkipWithError("no sox, GStreamer tools, recorder or sound server (start_test_servers bench)");
        return;
    }
    const double leadMs = double(leadFrames) * 1000.0 / 48000.0;

    bench::Process process([](zel::WindowRegistry& reg) {
        zel::registerAudioEngine(reg);
        zel::registerMedia(reg);
        reg.setFactory(zel::WindowId::clist, [] {
            auto list = std::make_unique<zel::clist>(nullptr);
            zel::adoptCueList(list.get());
            return list;
        });
    });
    // The program's engines on the sound server; the media controls' stream
    // ticks on real timers, everything else on the benchmarks' virtual time.
    auto noted = std::make_unique<NotedSound>(zel::sound::createSoundSystem(zel::bench::soundBackend()));
    NotedSound& sound = *noted;
    zel::platform().setSound(std::move(noted));
    zel::SteadyClock clock;
    zel::QtTimerFactory timers{clock};
    zel::platform().setMedia(
        zel::media::createGstMediaSystem([]() -> zel::sound::SoundSystem& { return zel::platform().sound(); }, timers));
    struct Release {
        ~Release() {
            zel::GoEngine::onGoArrived = nullptr;
            zel::registry().reset();
            zel::ZelDSound::releaseSoundRoot();
            zel::platform().setMedia(nullptr);
            zel::platform().setSound(nullptr);
        }
    } release;
    // A loaded server can take longer than the engine's second to answer
    // its first listing: it is waited for, as the program waits for it, not
    // taken for a machine without sound.
    QElapsedTimer waited;
    waited.start();
    while (sound.enumerate().empty() && waited.elapsed() < 60000) QThread::msleep(100);
    zel::ZelDSound::initDirectSound();
    zel::sound::SoundDevice* waveDevice =
        zel::ZelDSound::state().dsDevices.size() > 1 ? zel::ZelDSound::state().dsDevices[1].get() : nullptr;
    zel::platform().media().prepare();
    zel::sound::SoundDevice* mediaDevice = sound.lastOpened != waveDevice ? sound.lastOpened : nullptr;
    auto* player = dynamic_cast<zel::MediaPlayer*>(zel::registry().component(zel::WindowId::WavPlayer));
    if (!waveDevice || !mediaDevice || !player) {
        state.SkipWithError("the wave engine or the media player has no device");
        return;
    }

    // The running order: the header cue, the wave cue, the media cue and
    // after it another media cue. The wave cue's GO preloads the media
    // cue's file and the media cue's GO the next one's, as in a show where
    // each cue has a file of its own: copies of the MP3 in turn.
    zel::Show& show = zel::show();
    const auto addCue = [&](zel::CueRecord c) {
        c.prevCue = static_cast<int16_t>(show.cueList.size() - 1);
        c.nextCue = zel::kEndOfChain;
        show.cueList.back().nextCue = static_cast<int16_t>(show.cueList.size());
        show.cueList.push_back(c);
        return static_cast<int16_t>(show.cueList.size() - 1);
    };
    const auto addMedia = [&](const QString& number, const QString& path) {
        zel::CueRecord c;
        c.cueNumber = number;
        c.mediaEvent = zel::takeMediaEventSlot();
        zel::MediaEvent& e = show.mediaEvents.at(static_cast<std::size_t>(c.mediaEvent));
        e.title = path.section(u'/', -1);
        e.path = path;
        e.autoPlay = true;
        return addCue(c);
    };
    zel::CueRecord w;
    w.cueNumber = QStringLiteral("1.00");
    w.wavRow = zel::takeWavRow();
    zel::WavEvent& we = show.wavEvents.edit(1, w.wavRow);
    we.path = wav;
    we.title = QStringLiteral("same.wav");
    addCue(w);
    const int16_t mediaCue = addMedia(QStringLiteral("2.00"), QString());
    const int16_t nextCue = addMedia(QStringLiteral("3.00"), QString());
    zel::MediaEvent& entry = show.mediaEvents.at(static_cast<std::size_t>(show.cueList[mediaCue].mediaEvent));
    zel::MediaEvent& nextEntry = show.mediaEvents.at(static_cast<std::size_t>(show.cueList[nextCue].mediaEvent));
    QStringList copies;
    for (int i = 0; i < 4; ++i) {
        copies << dir.filePath(QStringLiteral("copy%1.mp3").arg(i));
        if (!QFile::copy(mp3, copies.back())) {
            state.SkipWithError("the cues' files could not be written");
            return;
        }
    }

    // The media cue's file, preloaded by the wave cue's GO, loaded and
    // decoded ahead; its length, once measured, is the entry's.
    const auto loaded = [&] {
        zel::media::MediaControl& c = player->control(entry.inControl1 ? 1 : 2);
        if (!waitFor([&] { return c.fileName() == entry.path && !c.loading() && c.length() > 0 && c.decodedAhead(500); },
                     5000))
            return false;
        entry.lengthMs = double(c.length());
        waitFor([] { return false; }, kSitsLoadedMs);
        return true;
    };

    auto* list = zel::registry().get<zel::clist>(zel::WindowId::clist);
    list->UpdateCuelist();
    zel::registry().showWindow(zel::WindowId::WavPlayer);
    list->show();
    QApplication::setActiveWindow(list);
    list->cuelistlv->setFocus();
    QApplication::processEvents();
    zel::GoEngine::onGoArrived = [] { goArrived = Clock::now(); };

    struct Split {
        std::vector<double> engine, handover, sound;
    } waveSplit, mediaSplit;
    // One GO from the key: false when nothing was heard.
    const auto go = [&](Split& split, zel::sound::SoundDevice& device) {
        if (!monitor.settle()) return false;
        goArrived = {};
        const auto t0 = Clock::now();
        QTest::keyPress(list->cuelistlv, Qt::Key_Space);
        // The first hand-over after the key: the wave engine commits as its
        // pass ends; another device at the event loop's next turn.
        Clock::time_point handedOver{};
        const auto noteHandOver = [&] {
            const auto at = Clock::time_point(std::chrono::nanoseconds(device.trace().committed));
            if (handedOver == Clock::time_point{} && at >= t0) handedOver = at;
        };
        noteHandOver();
        const bool heard = waitFor(
            [&] {
                noteHandOver();
                return monitor.loud();
            },
            3000);
        const auto t1 = Clock::now();
        QTest::keyRelease(list->cuelistlv, Qt::Key_Space);
        // The list refuses a GO key within 100 ms of the last one (on the
        // benchmarks' virtual clock).
        dynamic_cast<zel::VirtualTime&>(zel::platform().timers()).advance(110);
        if (!heard || goArrived < t0 || handedOver < t0) return false;
        split.engine.push_back(msBetween(t0, goArrived));
        split.handover.push_back(msBetween(t0, handedOver));
        split.sound.push_back(msBetween(t0, t1) - leadMs);
        return true;
    };

    int round = 0;
    for (auto _ : state) {
        entry.path = copies[(2 * round) % copies.size()];
        nextEntry.path = copies[(2 * round + 1) % copies.size()];
        ++round;
        entry.title = entry.path.section(u'/', -1);
        nextEntry.title = nextEntry.path.section(u'/', -1);
        entry.lengthMs = nextEntry.lengthMs = 0;
        zel::cuePositions() = zel::CuePositions{};
        if (!go(waveSplit, *waveDevice)) {
            state.SkipWithError("the wave cue was not heard");
            break;
        }
        zel::win<zel::IDSplayer>().stopallplayers();
        if (!loaded()) {
            state.SkipWithError("the media cue's file did not load");
            break;
        }
        if (!go(mediaSplit, *mediaDevice)) {
            state.SkipWithError("the media cue was not heard");
            break;
        }
        // Its GO preloaded the next cue's file, as a show's GO does.
        if (player->control(nextEntry.inControl1 ? 1 : 2).fileName() != nextEntry.path) {
            state.SkipWithError("the media cue's GO did not preload the next cue's file");
            break;
        }
        player->stopwave();
    }
    const auto report = [&](const char* name, const Split& s) {
        state.counters[std::string(name) + "_to_engine_go_ms"] = median(s.engine);
        state.counters[std::string(name) + "_to_handover_ms"] = median(s.handover);
        state.counters[std::string(name) + "_to_sound_ms"] = median(s.sound);
    };
    report("wave", waveSplit);
    report("media", mediaSplit);
    if (!waveSplit.sound.empty() && median(waveSplit.sound) > 0)
        state.counters["media_over_wave"] = median(mediaSplit.sound) / median(waveSplit.sound);
}
BENCHMARK(BM_KeyToSoundMediaCueAgainstWaveCue)->Unit(benchmark::kMillisecond)->Iterations(bench::rounds(60));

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
