#pragma once
// What the benchmarks that listen to a sound server share: waiting with
// events running, and the default sink's monitor read as it arrives
// (PulseAudio's parec, or pw-record when ZEL_SOUND_BACKEND is pipewire).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <functional>

namespace zel::bench {

inline constexpr int kLoud = 2000;

inline bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    return true;
}

inline bool pipewire() { return qEnvironmentVariable("ZEL_SOUND_BACKEND") == QLatin1String("pipewire"); }
inline const char* soundBackend() { return pipewire() ? "pipewire" : "pulse"; }

// The default sink's monitor, read as it arrives (on PipeWire, while the
// program has the graph run).
class Monitor {
public:
    Monitor() {
        if (pipewire()) {
            // Passive, asking for no quantum: the program is alone in the graph, and what it plays is
            // recorded while it has the graph run. An idle program's stream leaves the graph's cycles
            // and the graph stops: a sound after that reaches this pipe only once the recorder has
            // started again too, some 20 ms after the sink played it on this machine (bench_sound
            // times the device's start after idling on the graph's clock instead).
            rec_.start("pw-record", {"-P", "{ stream.capture.sink=true node.passive=true }", "--rate", "48000",
                                     "--channels", "1", "--format", "s16", "-"});
            ok_ = rec_.waitForStarted(5000);
            return;
        }
        QProcess pactl;
        pactl.start("pactl", {"get-default-sink"});
        pactl.waitForFinished(5000);
        const QString sink = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
        rec_.start("parec", {"--raw", "--format=s16le", "--channels=1", "--rate=48000", "--latency-msec=1", "-d",
                             sink + ".monitor"});
        ok_ = !sink.isEmpty() && rec_.waitForStarted(5000);
    }
    ~Monitor() {
        rec_.kill();
        rec_.waitForFinished(5000);
    }
    bool ok() const { return ok_; }
    // True when what arrived since the last call holds a loud sample.
    bool loud() {
        const QByteArray raw = rec_.readAllStandardOutput();
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2) {
            const int level = std::abs(int(int16_t(uint8_t(raw[i]) | (uint8_t(raw[i + 1]) << 8))));
            if (level > kLoud) {
                firstLoud_ = level;
                return true;
            }
        }
        return false;
    }
    // The level of the first loud sample the last loud() found (of 32767):
    // a tone that starts at its peak and arrives with its start cut shows a
    // lower one.
    int firstLoud() const { return firstLoud_; }
    // Forgets what arrived so far.
    void drain() { rec_.readAllStandardOutput(); }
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
    QProcess rec_;
    bool ok_ = false;
    int firstLoud_ = 0;
};

}  // namespace zel::bench
