// Starting files for the peak file fuzz target's corpus: a stereo file of a
// few peaks and a mono one with a single peak.

#include "audio/mixing/peakfile.h"

#include <QDir>
#include <QFile>

namespace {

// A short write counts as failure too; the file is closed when f goes out of scope.
bool writeSeed(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

zel::Peaks peaksOf(int16_t channels, int32_t bound, int32_t lastPeak) {
    zel::Peaks p;
    zel::PeakFileHeader& h = p.header;
    h.sampleRate = 44100;
    h.bitsPerSample = 16;
    h.channels = channels;
    h.samplesPerPeak = 441;
    h.blockInts = int16_t(441 * channels);
    h.bytesPerFrame = 2 * channels;
    h.avgBytesPerSec = 44100 * h.bytesPerFrame;
    // Peaks count from 0, so lastPeak 4 gives 5 * 441 = 2205 frames.
    h.totalFrames = (lastPeak + 1) * 441;
    h.wavePath = QStringLiteral("/shows/intro.wav");
    h.waveTitle = QStringLiteral("intro");
    h.waveDate = QStringLiteral("13/12/2026 05:00:00");
    // bound is the highest index, not a count: the mono seed passes 0 and still fills element 0.
    // The arrays need their size before the loop writes to them.
    p.resize(bound);
    p.lastPeak = lastPeak;
    for (int32_t i = 0; i <= lastPeak; ++i) {
        p.peakMin1[std::size_t(i)] = int16_t(channels == 2 ? 90 - i : 180 - i);
        p.peakMax1[std::size_t(i)] = int16_t(channels == 2 ? 90 + i : 180 + i);
        // With one channel the second pair keeps what resize left there. In stereo, peak 4 holds
        // 86/94 and 266/274.
        if (channels == 2) {
            p.peakMin2[std::size_t(i)] = int16_t(270 - i);
            p.peakMax2[std::size_t(i)] = int16_t(270 + i);
        }
    }
    return p;
}

}  // namespace

bool writeFuzzSeeds(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    const QDir dir(folder);
    // If the stereo file fails, the mono one is not tried.
    return writeSeed(dir.filePath("stereo.zpf"), zel::encodePeakFile(peaksOf(2, 5, 4))) &&
           writeSeed(dir.filePath("mono.zpf"), zel::encodePeakFile(peaksOf(1, 0, 0)));
}
