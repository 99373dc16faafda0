// The waveform viewer's costs: scanning a 10-minute 44.1 kHz 16-bit stereo
// file that is in the page cache, drawing both views of it, and one step of
// the playback display.

#include "audio/mixing/peakscan.h"
#include "audio/mixing/waveview.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using namespace zel;

constexpr int kRate = 44100;
constexpr int kSeconds = 600;

// A tone with a slow swell, written once for every benchmark.
const QString& tenMinutes() {
    // Both statics are set up on the first call and last until the program exits, so the file is
    // built once. The directory comes first because the lambda that fills in the path uses it.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("ten.wav");
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly)) return QString();
        // Four bytes a stereo frame: 44100 x 600 x 4 = 105,840,000 bytes of samples.
        const uint32_t data = uint32_t(kRate) * kSeconds * 4;
        QByteArray h("RIFF");
        auto put32 = [&h](uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
        auto put16 = [&h](uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
        // The RIFF size leaves out its own eight bytes: 44 header bytes less 8 give the 36.
        put32(data + 36);
        h.append("WAVEfmt ");
        put32(16);
        put16(1);
        put16(2);
        put32(kRate);
        put32(kRate * 4);
        put16(4);
        put16(16);
        h.append("data");
        put32(data);
        f.write(h);
        std::vector<int16_t> second(std::size_t(kRate) * 2);
        for (int s = 0; s < kSeconds; ++s) {
            for (int i = 0; i < kRate; ++i) {
                const double level = 0.5 + 0.5 * std::sin((s * kRate + i) / 1e6);
                // The phase restarts with each second while the swell runs on through s. The peak
                // of 30000 stays inside int16_t, so the negated right channel fits too.
                const auto v = int16_t(30000 * level * std::sin(i * 0.0627));
                second[std::size_t(2 * i)] = qToLittleEndian(v);
                second[std::size_t(2 * i + 1)] = qToLittleEndian(int16_t(-v));
            }
            f.write(reinterpret_cast<const char*>(second.data()), qint64(second.size() * 2));
        }
        return p;
    }();
    return path;
}

void BM_ScanTenMinutes(benchmark::State& state) {
    const QString& path = tenMinutes();
    // Also has the file written before timing starts.
    scanWaveFile(path);  // into the page cache
    for (auto _ : state) {
        Peaks p = scanWaveFile(path);
        // lastPeak is an index: 100 peaks a second over 600 s make 60,000, the last being 59,999.
        if (p.lastPeak != kSeconds * 100 - 1) state.SkipWithError("wrong peak count");
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_ScanTenMinutes)->Unit(benchmark::kMillisecond);

void BM_DrawBothViews(benchmark::State& state) {
    WaveView v;
    v.setPeaks(scanWaveFile(tenMinutes()));
    v.open(0, 0);
    int32_t scroll = 0;
    for (auto _ : state) {
        // Moves the view on every iteration, so no two successive draws show the same place; the
        // remainder keeps it below scrollMax().
        scroll = (scroll + 7919) % v.scrollMax();
        v.scrollPeak = scroll;
        v.DrawWaveData();
        v.drawOverview();
    }
}
BENCHMARK(BM_DrawBothViews)->Unit(benchmark::kMillisecond);

void BM_PlaybackDisplayTick(benchmark::State& state) {
    WaveView v;
    v.setPeaks(scanWaveFile(tenMinutes()));
    v.open(0, 0);
    v.playbackStarted();
    double bytes = 0;
    for (auto _ : state) {
        // 44100 x 4 / 1000 = 176.4 bytes a millisecond, so a step is 5,292 bytes and the file
        // lasts about 20,000 steps before the position returns to 0.
        bytes += 30 * 176.4;  // 30 ms of sound
        if (bytes > double(kRate) * 4 * kSeconds) bytes = 0;
        benchmark::DoNotOptimize(v.updateposition(bytes));
    }
}
BENCHMARK(BM_PlaybackDisplayTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
