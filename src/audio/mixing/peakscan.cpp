/*
 * Turns a RIFF/WAVE file into one peak entry per block of audio. open walks the chunks, fills the
 * header and works out where the data lies and how many blocks to read. step then reads those
 * blocks in batches and passes each to scanBlock, which stores its extremes at the next index of
 * peaks_. The scan's position lives in the members, so step can be called in slices of varying
 * size until it returns true, after which take hands the result over. scanWaveFile runs this whole
 * sequence, and readWaveHeader stops after open.
 */
#include "audio/mixing/peakscan.h"

#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zel {

namespace {

// Blocks read from the file in one piece.
constexpr int64_t kBlocksPerRead = 512;

struct ChunkHeader {
    char id[4];
    uint32_t size;
};

// False when fewer than 8 bytes are left. The size is stored little-endian, so it is converted
// instead of copied into the struct.
bool readChunkHeader(QFile& f, ChunkHeader& c) {
    char raw[8];
    if (f.read(raw, 8) != 8) return false;
    std::memcpy(c.id, raw, 4);
    c.size = qFromLittleEndian<uint32_t>(raw + 4);
    return true;
}

bool isId(const ChunkHeader& c, const char* id) { return std::memcmp(c.id, id, 4) == 0; }

// Reads chunk headers until `id`, skipping every other chunk whole with its
// pad byte. False at the end of the file.
bool findChunk(QFile& f, const char* id, ChunkHeader& c) {
    while (readChunkHeader(f, c)) {
        if (isId(c, id)) return true;
        // The sum is made in 64 bits because a chunk size can reach 4 GB. Chunks start on even
        // offsets: one of 5 bytes is followed by a pad byte and moves the position by 6.
        const qint64 next = f.pos() + qint64(c.size) + (c.size & 1);
        if (next >= f.size() || !f.seek(next)) return false;
    }
    return false;
}

// In the default rounding mode nearbyint takes halves to the even neighbour: 5 / 2 gives 2 and 7 /
// 2 gives 4. den must not be 0.
int32_t roundedRatio(int64_t num, int64_t den) {
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(num) / static_cast<double>(den)));
}

}  // namespace

// Setting done_ lets a loop over step end at its next call, and the emptied peaks_ make take
// return no peaks. It returns false so that open and step can refuse in one statement.
bool PeakScanner::refuse(const QString& why) {
    reason_ = why;
    file_.reset();
    done_ = true;
    peaks_ = Peaks{};
    return false;
}

bool PeakScanner::open(const QString& path) {
    *this = PeakScanner{};
    file_ = std::make_unique<QFile>(path);
    if (!file_->open(QIODevice::ReadOnly)) return refuse(file_->errorString());
    QFile& f = *file_;
    ChunkHeader c{};
    char form[4];
    if (!readChunkHeader(f, c) || !isId(c, "RIFF") || f.read(form, 4) != 4 || std::memcmp(form, "WAVE", 4) != 0)
        return refuse(QStringLiteral("not a RIFF/WAVE file"));
    if (!findChunk(f, "fmt ", c)) return refuse(QStringLiteral("no format chunk"));
    if (c.size < 16) return refuse(QStringLiteral("a format chunk shorter than 16 bytes"));
    char fmt[16];
    if (f.read(fmt, 16) != 16) return refuse(QStringLiteral("a cut format chunk"));
    // A format chunk may be longer than the 16 bytes read here. With a size of 18 the next chunk
    // starts 2 bytes further on.
    const qint64 afterFmt = f.pos() + qint64(c.size) - 16 + (c.size & 1);
    PeakFileHeader& h = peaks_.header;
    h.channels = qFromLittleEndian<int16_t>(fmt + 2);
    h.sampleRate = qFromLittleEndian<int32_t>(fmt + 4);
    h.avgBytesPerSec = qFromLittleEndian<int32_t>(fmt + 8);
    h.bitsPerSample = qFromLittleEndian<int16_t>(fmt + 14);
    h.wavePath = path;
    h.waveDate = waveDateText(QFileInfo(path).lastModified());
    h.msPerPeak = 10;
    h.bytesPerFrame = h.bitsPerSample / 8 * h.channels;
    h.samplesPerPeak = samplesPerPeakOf(h.sampleRate);
    const int64_t blockInts = int64_t(h.samplesPerPeak) * h.channels;
    // The clamp only keeps the narrowing from wrapping; the refusal below tests the wide value. At
    // 96000 Hz a block has 960 frames, so 34 channels (32640 values) fit and 35 (33600) do not.
    h.blockInts = static_cast<int16_t>(std::clamp<int64_t>(blockInts, 0, std::numeric_limits<int16_t>::max()));
    // These refusals have to come before the divisions further down, since bytesPerFrame or
    // blockBytes_ would be 0 without them.
    if (h.bitsPerSample != 8 && h.bitsPerSample != 16) return refuse(QStringLiteral("a depth other than 8 or 16 bits"));
    if (h.channels <= 0) return refuse(QStringLiteral("no channels"));
    if (h.samplesPerPeak <= 0) return refuse(QStringLiteral("a rate below one frame per peak"));
    if (blockInts > std::numeric_limits<int16_t>::max()) return refuse(QStringLiteral("a block too large"));
    if (afterFmt > f.size() || !f.seek(afterFmt) || !findChunk(f, "data", c)) return refuse(QStringLiteral("no data chunk"));
    dataStart_ = f.pos();
    // A data chunk that claims more than the file holds counts as far as the
    // file goes: the arrays never outgrow the file.
    dataSize_ = std::min<int64_t>(c.size, f.size() - dataStart_);
    h.totalFrames = roundedRatio(dataSize_, h.bytesPerFrame);
    blockBytes_ = blockInts * (h.bitsPerSample / 8);
    const int64_t blocks = dataSize_ / blockBytes_;
    // The upper bound is the number of whole blocks, which leaves room for a partial one. For
    // 16-bit stereo at 44100 Hz a block is 1764 bytes: 5000 bytes of data give 2 whole blocks,
    // indexes 0 to 2 and 3 blocks to read.
    peaks_.resize(static_cast<int32_t>(blocks));
    peaks_.lastPeak = -1;
    // The first block is read even when the data is shorter; the last one
    // may run past the data into what follows it.
    blocksToRead_ = std::max<int64_t>(1, (dataSize_ + blockBytes_ - 1) / blockBytes_);
    return true;
}

// Stores the rows of one block at the next index. block must hold blockBytes_ bytes, and lastPeak
// is raised before storing, so the first block lands at index 0.
void PeakScanner::scanBlock(const char* block) {
    const PeakFileHeader& h = peaks_.header;
    const int n = h.blockInts;
    const bool eight = h.bitsPerSample == 8;
    auto value = [block, eight](int i) -> int {
        // Unsigned 8-bit silence is 128 and becomes 0; the ends 0 and 255 become -32768 and 32512.
        if (eight) return (int(static_cast<uint8_t>(block[i])) - 128) * 256;
        return qFromLittleEndian<int16_t>(block + 2 * i);
    };
    const auto k = static_cast<std::size_t>(++peaks_.lastPeak);
    if (h.channels == 2) {
        // Starting from 0 keeps a minimum from rising above the lane's centre and a maximum from
        // falling below it.
        int min1 = 0, max1 = 0, min2 = 0, max2 = 0;
        // The step counts interleaved values, not frames. It is even, so i stays on the first
        // channel and i + 1 on the second.
        for (int i = 0; i + 1 < n; i += kScanStep) {
            const int a = value(i), b = value(i + 1);
            min1 = std::min(min1, a);
            max1 = std::max(max1, a);
            min2 = std::min(min2, b);
            max2 = std::max(max2, b);
        }
        // Full scale divided by 400 is 81 either way, so this lane spans rows 9 to 171 and the
        // second one 189 to 351.
        peaks_.peakMin1[k] = int16_t(kLaneCentre1 + min1 / kPeakDivisor);
        peaks_.peakMax1[k] = int16_t(kLaneCentre1 + max1 / kPeakDivisor);
        peaks_.peakMin2[k] = int16_t(kLaneCentre2 + min2 / kPeakDivisor);
        peaks_.peakMax2[k] = int16_t(kLaneCentre2 + max2 / kPeakDivisor);
    } else {
        int lo = 0, hi = 0;
        for (int i = 0; i < n; i += kScanStep) {
            const int a = value(i);
            lo = std::min(lo, a);
            hi = std::max(hi, a);
        }
        // Half the divisor doubles the height: full scale is 163 rows either way, from 17 to 343.
        // The second pair of arrays is not written here.
        peaks_.peakMin1[k] = int16_t(kMonoCentre + lo / (kPeakDivisor / 2));
        peaks_.peakMax1[k] = int16_t(kMonoCentre + hi / (kPeakDivisor / 2));
    }
}

bool PeakScanner::step(int maxBlocks) {
    if (done_) return true;
    std::vector<char> buf;
    int64_t left = std::min<int64_t>(maxBlocks, blocksToRead_ - blocksRead_);
    while (left > 0) {
        const int64_t count = std::min(left, kBlocksPerRead);
        buf.assign(static_cast<std::size_t>(count * blockBytes_), 0);
        // The offset is worked out from blocksRead_ each time, so a slice resumes where the last
        // one ended.
        if (!file_->seek(dataStart_ + blocksRead_ * blockBytes_)) return refuse(file_->errorString());
        const qint64 got = file_->read(buf.data(), qint64(buf.size()));
        if (got < 0) return refuse(file_->errorString());
        // Past the end of the file the values are 0.
        for (int64_t b = 0; b < count; ++b) scanBlock(buf.data() + b * blockBytes_);
        blocksRead_ += count;
        left -= count;
    }
    if (blocksRead_ >= blocksToRead_) {
        file_.reset();
        done_ = true;
    }
    return done_;
}

QString PeakScanner::progressText() const {
    // lastPeak is -1 before the first block, which would show a negative percentage. Peak 45 of
    // 300 shows 15%.
    const int32_t shown = std::max<int32_t>(0, peaks_.lastPeak);
    return QStringLiteral("Scanning Wave... %1%").arg(int64_t(shown) * 100 / maximum());
}

Peaks PeakScanner::take() {
    Peaks out = std::move(peaks_);
    peaks_ = Peaks{};
    return out;
}

Peaks scanWaveFile(const QString& path, const std::function<bool(int32_t, int32_t)>& progress) {
    PeakScanner s;
    if (!s.open(path)) return {};
    // Slices of 100 blocks after the first: progress falls on every peak
    // index that is a multiple of 100.
    while (true) {
        const bool done = s.step(s.lastPeak() < 0 ? 1 : 100);
        // With lastPeak at -1 the remainder is -1, so progress is not called after a failed read.
        // The call comes before the done test, so a false at the very last peak still discards the
        // result.
        if (progress && s.lastPeak() % 100 == 0 && !progress(s.lastPeak(), s.maximum())) return {};
        if (done) break;
    }
    return s.take();
}

bool readWaveHeader(const QString& path, PeakFileHeader& out) {
    PeakScanner s;
    if (!s.open(path)) return false;
    out = s.header();
    return true;
}

}  // namespace zel
