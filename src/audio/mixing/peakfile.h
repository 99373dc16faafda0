#pragma once
// Peak files: the cached result of scanning a wave file for the waveform
// viewer, kept beside the wave file. One peak per 10 ms block of audio, each
// already a row of the viewer's 800 x 361 zoomed view, in four arrays
// (minimum and maximum of two lanes).
//
// The reader checks everything it reads before it allocates: a file that is
// cut, foreign, inconsistent or longer than its counts say is refused, and
// the viewer scans the wave file again. A peak file whose format facts,
// length or date no longer match its wave file is refused the same way, so
// start and end points are never set from another file's peaks.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

namespace zel {

struct PeakFileHeader {
    QByteArray magic = "ZELP";  // 4 bytes
    int32_t sampleRate = 0;
    int16_t bitsPerSample = 0;
    int16_t channels = 0;
    int32_t avgBytesPerSec = 0;
    int16_t blockInts = 0;  // values per block: samplesPerPeak x channels
    int32_t totalFrames = 0;
    QString wavePath;
    QString waveTitle;
    QString waveDate;  // the wave file's last-modified time (waveDateText)
    int32_t reserved = 0;
    int16_t msPerPeak = 10;
    int32_t samplesPerPeak = 0;
    int32_t bytesPerFrame = 0;

    bool operator==(const PeakFileHeader&) const = default;
};

// The header, the index of the last peak and the four arrays, which share
// one upper bound.
struct Peaks {
    PeakFileHeader header;
    int32_t lastPeak = -1;  // -1: no peaks
    std::vector<int16_t> peakMin1, peakMax1, peakMin2, peakMax2;

    bool empty() const { return lastPeak < 0; }
    // The arrays' upper bound (-1 when there are none).
    int32_t bound() const { return static_cast<int32_t>(peakMin1.size()) - 1; }
    // Sizes the four arrays to 0..upperBound, all 0.
    void resize(int32_t upperBound);
    bool operator==(const Peaks&) const = default;
};

// Rows of the zoomed view the peaks are stored in.
inline constexpr int kLaneCentre1 = 90;
inline constexpr int kLaneCentre2 = 270;
inline constexpr int kMonoCentre = 180;
inline constexpr int kPeakDivisor = 400;
inline constexpr int kScanStep = 32;

// The wave path with its last three characters replaced by "zpf".
QString peakPath(const QString& wavePath);

// sampleRate / 100, rounded half to even (22050 gives 220).
int32_t samplesPerPeakOf(int32_t sampleRate);

// The wave file's last-modified time as stored: the locale's short date and
// its time with seconds.
QString waveDateText(const QDateTime& modified);

// The header values are ones the scan can have written: a depth of 8 or 16
// bits, channels, a rate giving at least one frame per peak, blockInts and
// bytesPerFrame that follow from them. Anything else would divide by zero
// or never end.
bool headerConsistent(const PeakFileHeader& h);

// The file's bytes. Throws BinaryFormatError when a string is too long for
// its count or the arrays do not share one bound.
QByteArray encodePeakFile(const Peaks& peaks);
// Reads a whole file into `out` only when it is one encodePeakFile can have
// written; otherwise `out` is untouched, and `error` (when given) says why.
bool decodePeakFile(const QByteArray& bytes, Peaks& out, QString* error = nullptr);

// Reads the peak file at `path`; false (with the reason) when it is missing,
// unreadable or refused.
bool loadPeakFile(const QString& path, Peaks& out, QString* error = nullptr);
// Writes through a temporary file in the same folder renamed over `path`:
// a failed write leaves nothing behind. False (with the reason) on failure.
bool savePeakFile(const QString& path, const Peaks& peaks, QString* error = nullptr);

// The peak file describes the wave file as it is now: same format facts,
// length and last-modified time (the wave file's header as a fresh scan
// would fill it).
bool peaksMatchWave(const PeakFileHeader& stored, const PeakFileHeader& wave);

}  // namespace zel
