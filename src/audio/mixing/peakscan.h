#pragma once
// The scan of a PCM wave file into peaks: for each block of samplesPerPeak
// frames (10 ms), the extremes of each channel over every 32nd value of the
// block, as rows of the viewer's zoomed view.
//
// The scan runs in slices (step) so that its caller can let the show go on
// between them; the file is read in large pieces, not a block at a time.
// 16-bit files are read as they are; 8-bit files are read unsigned and
// scaled to 16 bits. Any other depth, no channels, a rate too low for one
// frame per peak, or a block too large for its 16-bit count gives no peaks.

#include "audio/mixing/peakfile.h"

#include <QFile>
#include <QString>
#include <functional>
#include <memory>

namespace zel {

class PeakScanner {
public:
    // Walks the file's chunks and fills the header; false when the file is
    // missing, not RIFF/WAVE, ends before "fmt " or "data", or has a format
    // the scan refuses (reason()).
    bool open(const QString& path);
    // The header as the walk filled it (valid after open succeeded).
    const PeakFileHeader& header() const { return peaks_.header; }
    // Scans up to maxBlocks more blocks; true once the scan has ended.
    bool step(int maxBlocks);
    bool done() const { return done_; }
    // The progress bar's maximum (the number of whole blocks, at least 1).
    int32_t maximum() const { return std::max<int32_t>(1, peaks_.bound()); }
    int32_t lastPeak() const { return peaks_.lastPeak; }
    // "Scanning Wave... n%" as the progress shows it.
    QString progressText() const;
    const QString& reason() const { return reason_; }
    // The result, once done (the scanner is emptied).
    Peaks take();

private:
    bool refuse(const QString& why);
    void scanBlock(const char* block);

    std::unique_ptr<QFile> file_;
    Peaks peaks_;
    int64_t dataStart_ = 0;
    int64_t dataSize_ = 0;
    int64_t blockBytes_ = 0;
    int64_t blocksToRead_ = 0;  // blocks before the end of the data
    int64_t blocksRead_ = 0;
    bool done_ = false;
    QString reason_;
};

// The whole scan at once. progress runs every 100 peaks (0 included) with
// the peak index and the maximum; when it returns false the scan stops and
// gives no peaks. Empty peaks for a file the scan refuses.
Peaks scanWaveFile(const QString& path, const std::function<bool(int32_t, int32_t)>& progress = {});

// The header a scan of the wave file would write, without scanning it
// (false when it would give no peaks).
bool readWaveHeader(const QString& path, PeakFileHeader& out);

}  // namespace zel
