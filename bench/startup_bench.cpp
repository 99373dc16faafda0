// The program's start as an operator meets it: the real program (the zel
// binary built beside this benchmark, or ZEL_BINARY) started on a show
// named on its command line, under X (DISPLAY, e.g. xvfb-run -a) with the
// PulseAudio server of scripts/test-servers ("start_test_servers bench"), or
// its PipeWire server when ZEL_SOUND_BACKEND is pipewire.
//
// Each run starts the program on a fresh settings folder, waits for its
// main window's caption to name the show (what tells an operator the show
// is open), presses Space through X at 0, 250 or 1000 ms after that, and
// times the key to the first sound at the default sink's monitor. Then it
// presses Space five more times a second apart: the steady state on the
// same run. A GO that is not heard within three seconds is counted lost.
//
// Memory: RSS and PSS of the program (smaps_rollup) two seconds after its
// caption named the show, with the mappings summed by file so the largest
// show what they cost, and the JACK server's shared segments (/dev/shm/jack*)
// apart. BM_StartupMemory runs with and without a JACK server to find
// (JACK_DEFAULT_SERVER as exported, or a server name that does not run).
//
// Key against the floor: the program open on a 40-cue show of wave cues, and
// the C player of cfloor.c in a window of its own on the same sink, Space
// through X to each in turn, timed to its first sound at the same monitor
// (PulseAudio only: the C player is a PulseAudio client).
//
// Idle: the program open on a 40-cue show with nothing playing for a minute,
// the CPU it takes as a share of one core and the threads that took it.
#include "core/fileoperations.h"
#include "core/lifecycle.h"
#include "core/show.h"
#include "core/showformat.h"
#include "platform/sound/soundsystem.h"
#include "floorplayer.h"
#include "soundmonitor.h"
#include "benchshort.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace zel;
using ::bench::FloorPlayer;
using zel::bench::Monitor;
using zel::bench::soundBackend;
using zel::bench::waitFor;

constexpr int kHeardWithinMs = 3000;
constexpr int kSteadyGos = 5;
constexpr int kRate = 48000;

QString runText(const QString& program, const QStringList& args, int ms = 5000) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void writeTone(const QString& path, int ms) {
    const int frames = kRate * ms / 1000;
    QByteArray pcm(frames * 4, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        const auto v = int16_t(12000 * std::sin(2 * M_PI * 440.0 * i / kRate));
        for (int c = 0; c < 2; ++c) {
            pcm[i * 4 + c * 2] = char(v & 0xff);
            pcm[i * 4 + c * 2 + 1] = char((v >> 8) & 0xff);
        }
    }
    auto le32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    QByteArray h = "RIFF" + le32(uint32_t(36 + pcm.size())) + "WAVEfmt " + le32(16);
    const int16_t fmt[] = {1, 2};
    h += QByteArray(reinterpret_cast<const char*>(fmt), 4) + le32(kRate) + le32(kRate * 4);
    const int16_t align[] = {4, 16};
    h += QByteArray(reinterpret_cast<const char*>(align), 4) + "data" + le32(uint32_t(pcm.size()));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(h + pcm);
}

// A show of `cues` cues, each playing a short tone on a wave player on the
// default device's buss; with media, every tenth cue from the second also
// has a media file (the media player preloads it, the validation opens it).
QString writeShow(const QDir& dir, int cues, bool withMedia, const std::string& deviceName,
                  const std::string& identity) {
    const QString tone = dir.filePath("tone.wav");
    writeTone(tone, 150);
    const QString media = dir.filePath("media.wav");
    writeTone(media, 2000);
    Show s;
    startup::initShowArrays(s);
    startup::initShowSettings(s);
    s.bussTable.assign(1, BussEntry{});
    s.bussTable.push_back(BussEntry{QString::fromStdString(identity), QString::fromStdString(deviceName), 1,
                                    QStringLiteral("Buss 1"), false});
    s.bussTable.push_back(BussEntry{});  // the table's closing entry
    s.newBussTable = s.bussTable;
    int16_t prev = 0;
    for (int i = 1; i <= cues; ++i) {
        const int16_t cue = takeCueSlot(s);
        CueRecord& c = s.cueList[cue];
        c.cueNumber = QStringLiteral("%1.00").arg(i);
        c.description = QStringLiteral("Cue %1").arg(i);
        c.prevCue = prev;
        c.nextCue = kEndOfChain;
        c.listRow = int16_t(i);
        s.cueList[prev].nextCue = cue;
        prev = cue;
        const int16_t row = takeWavRow(s);
        WavEvent& w = s.wavEvents.edit(1 + (i - 1) % kPlayerCount, row);
        w.title = QStringLiteral("tone.wav");
        w.path = tone;
        c.wavRow = row;
        if (withMedia && i % 10 == 2) {
            const int16_t m = takeMediaEventSlot(s);
            s.mediaEvents[m] = MediaEvent{QStringLiteral("media.wav"), media, 2000, false, false};
            c.mediaEvent = m;
        }
    }
    const QString path = dir.filePath(QStringLiteral("show%1%2.zel").arg(cues).arg(withMedia ? "media" : ""));
    return fileOperations::saveShowFile(path, s) ? path : QString();
}

struct Memory {
    double rssMiB = 0, pssMiB = 0, jackRssMiB = 0, jackPssMiB = 0;
    QMap<double, QString> largest;  // RSS (MiB, negated for descending order) -> file
};

Memory memoryOf(qint64 pid) {
    Memory m;
    QFile f(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return m;
    QMap<QString, double> byFile;
    QString name;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw);
        const QStringList parts = line.simplified().split(' ');
        if (parts.isEmpty()) continue;
        if (parts[0].contains('-') && !parts[0].endsWith(':')) {
            name = parts.size() >= 6 ? parts.mid(5).join(' ') : QStringLiteral("[anonymous]");
            continue;
        }
        if (parts.size() < 2) continue;
        const double mib = parts[1].toDouble() / 1024.0;
        const bool jack = name.startsWith(QLatin1String("/dev/shm/jack"));
        if (parts[0] == QLatin1String("Rss:")) {
            m.rssMiB += mib;
            if (jack) m.jackRssMiB += mib;
            byFile[jack ? QStringLiteral("/dev/shm/jack*") : name] += mib;
        } else if (parts[0] == QLatin1String("Pss:")) {
            m.pssMiB += mib;
            if (jack) m.jackPssMiB += mib;
        }
    }
    for (auto it = byFile.cbegin(); it != byFile.cend(); ++it) m.largest.insert(-it.value(), it.key());
    return m;
}

QString zelBinary() {
    const QString set = qEnvironmentVariable("ZEL_BINARY");
    if (!set.isEmpty()) return set;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/app/zel"));
}

// One start of the program on a show.
class Run {
public:
    Run(const QString& show, const QProcessEnvironment& extra) : show_(show) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_.path());
        env.insert("XDG_CONFIG_HOME", home_.filePath("config"));
        env.insert("XDG_DATA_HOME", home_.filePath("data"));
        // Caches as on a machine the program has run on before (GStreamer's
        // plug-in registry: without it every start reads every plug-in).
        env.insert("XDG_CACHE_HOME", QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
        // The running-instance lock lives there: a program that other
        // people run on this machine is no reason to refuse this one.
        QDir(home_.path()).mkpath("runtime");
        QFile::setPermissions(home_.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", home_.filePath("runtime"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ZEL_SOUND_BACKEND", soundBackend());
        env.insert("QT_LOGGING_RULES", "zel.*.info=true");
        // The monotonic clock in seconds on each line, to lay the keys beside.
        env.insert("QT_MESSAGE_PATTERN", "%{time boot} %{category} %{message}");
        for (const QString& k : extra.keys()) env.insert(k, extra.value(k));
        zel_.setProcessEnvironment(env);
        zel_.setStandardOutputFile(QProcess::nullDevice());
        started_.start();
        zel_.start(zelBinary(), {show});
    }
    ~Run() {
        // ZEL_BENCH_LOG names a file that collects each run's log, with the
        // benchmark's own marks (ready, keys) at the program's clock.
        if (const QString path = qEnvironmentVariable("ZEL_BENCH_LOG"); !path.isEmpty()) {
            log_ += zel_.readAllStandardError();
            QFile f(path);
            if (f.open(QIODevice::Append)) f.write("---- run on " + show_.toUtf8() + "\n" + marks_ + log_);
        }
        keys_.closeWriteChannel();
        if (!keys_.waitForFinished(2000)) keys_.kill();
        zel_.terminate();
        if (!zel_.waitForFinished(5000)) {
            zel_.kill();
            zel_.waitForFinished(5000);
        }
    }
    qint64 pid() const { return zel_.processId(); }
    // Waits until the main window's caption names the show and no check of
    // the show's files is in front of it; its X window id.
    bool awaitCaption(int ms) {
        const QString pattern = QRegularExpression::escape(QStringLiteral("[") + show_ + QStringLiteral("]"));
        return waitFor(
            [&] {
                if (zel_.state() != QProcess::Running) return false;
                window_ = runText("xdotool", {"search", "--onlyvisible", "--name", pattern}).section('\n', 0, 0);
                if (window_.isEmpty() ||
                    !runText("xdotool", {"search", "--onlyvisible", "--name", "^Validate Show Integrity"}).isEmpty()) {
                    QThread::msleep(5);
                    return false;
                }
                readyMs_ = double(started_.nsecsElapsed()) / 1e6;
                mark("ready: the caption names the show");
                return true;
            },
            ms);
    }
    // What the screen shows, and what the program said, when it did not get there.
    std::string why() {
        QString names;
        for (const QString& w : runText("xdotool", {"search", "--onlyvisible", "--name", "."}).split('\n'))
            if (!w.isEmpty()) names += QStringLiteral("  window: ") + runText("xdotool", {"getwindowname", w}) + '\n';
        log_ += zel_.readAllStandardError();
        return (names + QString::fromLocal8Bit(log_.right(4000))).toStdString();
    }
    // GOs the program said it dropped (its log on stderr) so far.
    int dropped() {
        log_ += zel_.readAllStandardError();
        return int(log_.count("GO dropped"));
    }
    double readyMs() const { return readyMs_; }
    // Space through X (XTEST) to the window that has the focus (focus()).
    // One xdotool, started before, reads its commands from a pipe: the time
    // from here to the key event is the X round trip, not a process start.
    void pressGo() {
        mark("key space");
        keys_.write("key space\n");
        keys_.waitForBytesWritten(1000);
    }
    // `times` presses, `gapMs` apart, through the same xdotool.
    void pressGo(int times, int gapMs) {
        QByteArray line = "key --delay " + QByteArray::number(gapMs);
        for (int i = 0; i < times; ++i) line += " space";
        keys_.write(line + '\n');
        keys_.waitForBytesWritten(1000);
        // xdotool takes the next line once these have been pressed.
        QThread::msleep(static_cast<unsigned long>(times * gapMs));
    }
    bool running() const { return zel_.state() == QProcess::Running; }
    // Gives the show's window the focus, and has the xdotool that presses
    // the keys connected to X before the first key.
    void focus() {
        runText("xdotool", {"windowfocus", "--sync", window_});
        if (keys_.state() != QProcess::Running) {
            keys_.start("xdotool", {"-"});
            keys_.waitForStarted(5000);
        }
        keys_.readAllStandardOutput();
        keys_.write("getmouselocation\n");
        waitFor([&] { return !keys_.readAllStandardOutput().isEmpty() || keys_.state() != QProcess::Running; }, 5000);
    }

    // A line for the log of ZEL_BENCH_LOG, on the clock of the program's lines.
    void mark(const char* what) {
        const double s = double(started_.msecsSinceReference() + started_.elapsed()) / 1e3;
        marks_ += QByteArray::number(s, 'f', 3) + " BENCH " + what + '\n';
    }

private:
    QString show_;
    QByteArray marks_;
    QTemporaryDir home_;
    QProcess zel_;
    QProcess keys_;
    QElapsedTimer started_;
    QString window_;
    QByteArray log_;
    double readyMs_ = 0;
};

struct Rig {
    QTemporaryDir dir;
    Monitor monitor;
    QString keep;
    QMap<std::pair<int, bool>, QString> shows;  // (cues, with media) -> path
    QString skip;

    Rig() {
        // ZEL_BENCH_SHOW_DIR keeps the shows there, to start the program on by hand.
        if (!qEnvironmentVariableIsEmpty("ZEL_BENCH_SHOW_DIR")) {
            dir.setAutoRemove(false);
            keep = qEnvironmentVariable("ZEL_BENCH_SHOW_DIR");
        }
        if (qEnvironmentVariableIsEmpty("DISPLAY")) skip = "no DISPLAY (run under xvfb-run -a)";
        else if (!QFile::exists(zelBinary())) skip = "no zel binary (build the zel target, or set ZEL_BINARY)";
        else if (!monitor.ok()) skip = "no sound server or no recorder for its monitor (start_test_servers bench)";
        if (!skip.isEmpty()) return;
        auto sound = sound::createSoundSystem(soundBackend());
        const auto devices = sound->enumerate();
        if (devices.empty()) {
            skip = "no sound device";
            return;
        }
        for (int cues : {40, 900})
            for (bool media : {false, true}) {
                const QString path = writeShow(keep.isEmpty() ? dir.path() : keep, cues, media,
                                               devices.front().description, devices.front().identity);
                if (path.isEmpty()) skip = "the shows could not be written";
                shows.insert({cues, media}, path);
            }
    }
    QString show(int cues, bool media = true) const { return shows.value({cues, media}); }
    // Seconds from the key to the first sound, or nullopt when not heard.
    std::optional<double> goToSound(Run& run) {
        waitFor([] { return false; }, 50);
        monitor.drain();
        QElapsedTimer t;
        t.start();
        run.pressGo();
        if (!waitFor([&] { return monitor.loud(); }, kHeardWithinMs)) {
            run.mark("not heard");
            return std::nullopt;
        }
        run.mark("heard");
        return double(t.nsecsElapsed()) / 1e9;
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

// The rig, or null when the benchmark cannot run (and says why).
Rig* rigFor(benchmark::State& state) {
    Rig& r = rig();
    if (r.skip.isEmpty()) return &r;
    state.SkipWithError(r.skip.toStdString().c_str());
    return nullptr;
}

// The program's window named the show; else the benchmark says what it saw.
bool shown(Run& run, benchmark::State& state) {
    if (run.awaitCaption(60000)) return true;
    std::fprintf(stderr, "%s\n", run.why().c_str());
    state.SkipWithError("the caption never named the show");
    return false;
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Args: cues in the show, ms from the caption to the first GO, media files
// in the show (1) or wave files alone (0).
void BM_StartupGo(benchmark::State& state) {
    Rig* rp = rigFor(state);
    if (!rp) return;
    Rig& r = *rp;
    const int cues = int(state.range(0));
    const int delayMs = int(state.range(1));
    const bool media = state.range(2) != 0;
    std::vector<double> first, steady, ready;
    int lost = 0, steadyLost = 0, dropped = 0;
    for (auto _ : state) {
        Run run(r.show(cues, media), {});
        if (!shown(run, state)) return;
        ready.push_back(run.readyMs());
        run.focus();
        waitFor([] { return false; }, delayMs);
        const std::optional<double> t = r.goToSound(run);
        if (t) first.push_back(*t);
        else ++lost;
        state.SetIterationTime(t.value_or(kHeardWithinMs / 1000.0));
        for (int i = 0; i < ::bench::rounds(kSteadyGos); ++i) {
            waitFor([] { return false; }, 1000);
            const std::optional<double> s = r.goToSound(run);
            if (s) steady.push_back(*s);
            else ++steadyLost;
        }
        dropped += run.dropped();
    }
    state.counters["dropped"] = dropped;
    state.counters["ready_ms"] = median(ready);
    state.counters["first_go_ms"] = median(first) * 1000;
    state.counters["first_go_max_ms"] = first.empty() ? -1 : *std::max_element(first.begin(), first.end()) * 1000;
    state.counters["lost"] = lost;
    state.counters["steady_go_ms"] = median(steady) * 1000;
    state.counters["steady_lost"] = steadyLost;
    state.counters["first_vs_steady"] = steady.empty() || first.empty() ? -1 : median(first) / median(steady);
}
BENCHMARK(BM_StartupGo)
    ->ArgsProduct({{40, 900}, {0, 250, 1000}, {1, 0}})
    ->ArgNames({"cues", "delay_ms", "media"})
    ->Iterations(::bench::rounds(5))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Args: cues in the show; a JACK server to find (1) or none (0); media files
// in the show (1) or wave files alone (0).
void BM_StartupMemory(benchmark::State& state) {
    Rig* rp = rigFor(state);
    if (!rp) return;
    Rig& r = *rp;
    const int cues = int(state.range(0));
    const bool jack = state.range(1) != 0;
    const bool media = state.range(2) != 0;
    if (jack && qEnvironmentVariableIsEmpty("JACK_DEFAULT_SERVER")) {
        state.SkipWithError("no JACK server (start_test_servers bench)");
        return;
    }
    QProcessEnvironment env;
    if (!jack) env.insert("JACK_DEFAULT_SERVER", "zel-bench-no-such-server");
    Memory m, after;
    int gos = 0;
    for (auto _ : state) {
        Run run(r.show(cues, media), env);
        if (!shown(run, state)) return;
        waitFor([] { return false; }, 2000);
        m = memoryOf(run.pid());
        run.focus();
        // Through the show and round again, as often as a long evening asks
        // (ZEL_BENCH_GOS, 2000 by default, 40 in the short run), each key
        // after the cue list's 100 ms GO debounce so that every one is a GO.
        const int byDefault = ::bench::shortRun() ? 40 : 2000;
        const int wanted =
            qEnvironmentVariableIsSet("ZEL_BENCH_GOS") ? qEnvironmentVariableIntValue("ZEL_BENCH_GOS") : byDefault;
        for (gos = 0; gos < wanted && run.running(); gos += 20) run.pressGo(std::min(20, wanted - gos), 110);
        waitFor([] { return false; }, 2000);
        after = memoryOf(run.pid());
    }
    state.counters["rss_MiB"] = m.rssMiB;
    state.counters["pss_MiB"] = m.pssMiB;
    state.counters["jack_rss_MiB"] = m.jackRssMiB;
    state.counters["jack_pss_MiB"] = m.jackPssMiB;
    state.counters["gos"] = gos;
    state.counters["rss_after_gos_MiB"] = after.rssMiB;
    state.counters["pss_after_gos_MiB"] = after.pssMiB;
    std::string largest;
    int n = 0;
    for (auto it = m.largest.cbegin(); it != m.largest.cend() && n < 12; ++it, ++n)
        largest += QStringLiteral("  %1 MiB  %2\n").arg(-it.key(), 6, 'f', 1).arg(it.value()).toStdString();
    std::fprintf(stderr, "largest mappings by RSS (%d cues%s, %s JACK server):\n%s", cues, media ? " with media" : "",
                 jack ? "with" : "without", largest.c_str());
}
BENCHMARK(BM_StartupMemory)
    ->ArgsProduct({{40, 900}, {0, 1}, {0, 1}})
    ->ArgNames({"cues", "jack", "media"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Space through X, to the program and to the C player of cfloor.c in turn,
// each in its own window with the focus, on the same sink; each key timed to
// its first sound at the same monitor: the ratio of the medians is the
// program's over the C player's. The program opens on a show of wave cues
// alone, once per round. The C player's tone goes into what the sink had
// already rendered, so that the monitor may have passed its start: those
// starts are counted cut.
void BM_KeyVersusFloor(benchmark::State& state) {
    Rig* rp = rigFor(state);
    if (!rp) return;
    Rig& r = *rp;
    const std::string sink = runText("pactl", {"get-default-sink"}).toStdString();
    FloorPlayer floor(sink, true);
    if (sink.empty() || !floor.ok()) {
        state.SkipWithError("the C player did not start on the default sink and display");
        return;
    }
    const int pairs = ::bench::rounds(15);
    std::vector<double> keys, floors;
    int keyLost = 0, floorLost = 0, floorCut = 0;
    // The focus to a window, then after the last sound has ended 100 ms of silence.
    const auto focusAndQuiet = [&](const std::function<void()>& focus) {
        focus();
        waitFor([] { return false; }, 300);
        r.monitor.settle();
    };
    for (auto _ : state) {
        Run run(r.show(40, false), {});
        if (!shown(run, state)) return;
        for (int i = 0; i < pairs; ++i) {
            focusAndQuiet([&] { run.focus(); });
            if (const std::optional<double> t = r.goToSound(run)) keys.push_back(*t);
            else ++keyLost;
            focusAndQuiet([&] { runText("xdotool", {"windowfocus", "--sync", QString::fromStdString(floor.window())}); });
            if (const std::optional<double> t = r.goToSound(run)) {
                floors.push_back(*t);
                // Its tone starts at its peak, half the full scale.
                if (r.monitor.firstLoud() < 16000) ++floorCut;
            } else {
                ++floorLost;
            }
        }
    }
    state.counters["key_median_ms"] = median(keys) * 1000;
    state.counters["floor_median_ms"] = median(floors) * 1000;
    state.counters["ratio"] = keys.empty() || floors.empty() ? -1 : median(keys) / median(floors);
    state.counters["key_lost"] = keyLost;
    state.counters["floor_lost"] = floorLost;
    state.counters["floor_cut_starts"] = floorCut;
}
// The C player is a PulseAudio client: on PipeWire the case is not run.
[[maybe_unused]] const bool keyVersusFloorRegistered =
    !zel::bench::pipewire() &&
    benchmark::RegisterBenchmark("BM_KeyVersusFloor", BM_KeyVersusFloor)
        ->Iterations(::bench::rounds(4))
        ->Unit(benchmark::kMillisecond);

// The CPU time of a process's threads so far, in clock ticks, by thread name.
QMap<QString, long> cpuTicksByThread(qint64 pid) {
    QMap<QString, long> out;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks + QLatin1Char('/') + tid + QStringLiteral("/stat"));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray stat = f.readAll();
        // "tid (name) state ...": the fields after the name, utime and stime
        // the 12th and 13th of them.
        const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 13) continue;
        out[QString::fromUtf8(stat.mid(open + 1, close - open - 1))] += fields[11].toLong() + fields[12].toLong();
    }
    return out;
}

long totalOf(const QMap<QString, long>& ticks) {
    long sum = 0;
    for (long t : ticks) sum += t;
    return sum;
}

// Arg: cues in the show. The program open on its show with nothing playing
// for a minute (a second in the short run), as it sits through most of a
// performance: the CPU it takes as a share of one core, and the threads that
// took it.
void BM_StartupIdleCpu(benchmark::State& state) {
    Rig* rp = rigFor(state);
    if (!rp) return;
    Rig& r = *rp;
    const int cues = int(state.range(0));
    double share = 0;
    QMap<QString, long> byThread;
    for (auto _ : state) {
        Run run(r.show(cues, false), QProcessEnvironment());
        if (!shown(run, state)) return;
        waitFor([] { return false; }, 2000);  // the start's own work done
        const QMap<QString, long> before = cpuTicksByThread(run.pid());
        QElapsedTimer t;
        t.start();
        waitFor([] { return false; }, ::bench::spanMs(60000));
        const QMap<QString, long> after = cpuTicksByThread(run.pid());
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        byThread.clear();
        for (auto it = after.cbegin(); it != after.cend(); ++it) byThread[it.key()] = it.value() - before.value(it.key());
        share = double(totalOf(after) - totalOf(before)) / double(sysconf(_SC_CLK_TCK)) / seconds;
    }
    state.counters["idle_cpu_percent_of_a_core"] = 100.0 * share;
    std::string threads;
    for (auto it = byThread.cbegin(); it != byThread.cend(); ++it)
        if (it.value() > 0) threads += QStringLiteral("  %1 ticks  %2\n").arg(it.value(), 5).arg(it.key()).toStdString();
    std::fprintf(stderr, "idle ticks by thread (%d cues):\n%s", cues, threads.c_str());
}
BENCHMARK(BM_StartupIdleCpu)->Arg(40)->ArgName("cues")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty("ZEL_BENCH_SHOW_DIR")) {
        const QString skip = rig().skip;
        std::fprintf(stderr, "%s\n", skip.isEmpty() ? "shows written" : qPrintable(skip));
        return skip.isEmpty() ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
