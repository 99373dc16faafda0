/*
 * Stores the peaks of a wave file, four arrays of equal length behind a descriptive header, in a
 * binary file and reads them back. Saving encodes everything in memory and then replaces the file
 * in one step; loading limits the size, reads the whole file and decodes it. The encoder and the
 * decoder must keep the same order of fields, including one array count without a tag. Decoding
 * checks the header and the sizes before it allocates the arrays, and hands over a result only
 * when all of it has passed. peaksMatchWave then tells whether stored peaks still belong to a
 * wave.
 */
#include "audio/mixing/peakfile.h"

#include "core/binarycodec.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <limits>

namespace zel {

namespace {

constexpr int16_t kLongTag = 3;
constexpr int kMaxRow = 360;  // the zoomed view's last row

// Writes the upper bound, not the length: three elements are stored as 2. The bound takes 4 bytes,
// its tag 2 more.
void writeArray(BinaryWriter& w, const std::vector<int16_t>& a, bool tagged) {
    if (tagged) w.writeInteger(kLongTag);
    w.writeLong(static_cast<int32_t>(a.size()) - 1);
    for (int16_t v : a) w.writeInteger(v);
}

// Bytes after the header's strings up to the first array's elements, and
// each later array's count.
constexpr std::size_t kFixedAfterStrings = 4 + 2 + 4 + 4;  // reserved .. bytesPerFrame
// The last peak, then the first array's tag and bound.
constexpr std::size_t kLastPeakAndFirstCount = 4 + 6;
// The second, third and fourth arrays' counts; the third has no tag and so takes 4 bytes instead
// of 6.
constexpr std::size_t kLaterCounts = 6 + 4 + 6;

}  // namespace

// The bound is inclusive: 99 gives 100 zeros in each array, -1 empties them. Earlier contents are
// lost.
void Peaks::resize(int32_t upperBound) {
    const auto n = static_cast<std::size_t>(upperBound) + 1;
    for (auto* a : {&peakMin1, &peakMax1, &peakMin2, &peakMax2}) a->assign(n, 0);
}

// Replaces the last three characters and keeps the dot, so "kick.wav" becomes "kick.zpf". It
// counts on an extension of three letters.
QString peakPath(const QString& wavePath) { return wavePath.left(std::max<qsizetype>(0, wavePath.size() - 3)) + "zpf"; }

// Samples in 10 ms, with halves rounded to the even number: 44100 gives 441, 22050 gives 220
// (220.5 rounds down to even), 150 gives 2. A rate of 0 or less gives 0, which headerConsistent
// refuses.
int32_t samplesPerPeakOf(int32_t sampleRate) {
    if (sampleRate <= 0) return 0;
    const int32_t whole = sampleRate / 100;
    const int32_t rest = sampleRate % 100;
    return whole + ((rest > 50 || (rest == 50 && (whole & 1))) ? 1 : 0);
}

QString waveDateText(const QDateTime& modified) {
    const QLocale locale;
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // Seconds are added where the locale's short format lacks them, so "HH:mm" becomes "HH:mm:ss"
    // and two changes within a minute differ. The text follows the locale and is compared as it
    // stands, so peaks saved under another date format no longer match.
    if (!time.contains(QLatin1String("ss"))) time.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return locale.toString(modified, locale.dateFormat(QLocale::ShortFormat) + ' ' + time);
}

bool headerConsistent(const PeakFileHeader& h) {
    if (h.magic != "ZELP" || h.reserved != 0 || h.msPerPeak != 10) return false;
    if ((h.bitsPerSample != 8 && h.bitsPerSample != 16) || h.channels <= 0) return false;
    if (h.samplesPerPeak <= 0 || h.samplesPerPeak != samplesPerPeakOf(h.sampleRate)) return false;
    // Multiplied in 64 bits so that the product cannot overflow before it is held against the
    // 16-bit field. For 44100 Hz, 16-bit stereo: 441 samples per peak, 882 in blockInts and 4
    // bytes per frame.
    const int64_t blockInts = int64_t(h.samplesPerPeak) * h.channels;
    if (blockInts > std::numeric_limits<int16_t>::max() || h.blockInts != blockInts) return false;
    return h.bytesPerFrame == h.bitsPerSample / 8 * h.channels && h.totalFrames >= 0;
}

QByteArray encodePeakFile(const Peaks& p) {
    const std::size_t n = p.peakMin1.size();
    // The arrays share one bound in the file, and an empty set has none that the decoder accepts.
    // savePeakFile turns the exception into an error text.
    if (n == 0 || p.peakMax1.size() != n || p.peakMin2.size() != n || p.peakMax2.size() != n)
        throw BinaryFormatError("peak arrays without one shared bound");
    const PeakFileHeader& h = p.header;
    BinaryWriter w;
    // Four arrays of 2-byte values make 8 bytes per peak; the 128 is for the header.
    w.reserve(128 + 8 * n);
    QByteArray magic = h.magic.left(4);
    // Exactly four bytes are written: a longer magic is cut, a shorter one filled with spaces.
    magic.append(QByteArray(4 - magic.size(), ' '));
    w.writeBytes(reinterpret_cast<const uint8_t*>(magic.constData()), 4);
    w.writeLong(h.sampleRate);
    w.writeInteger(h.bitsPerSample);
    w.writeInteger(h.channels);
    w.writeLong(h.avgBytesPerSec);
    w.writeInteger(h.blockInts);
    w.writeLong(h.totalFrames);
    w.writeString(h.wavePath);
    w.writeString(h.waveTitle);
    w.writeString(h.waveDate);
    w.writeLong(h.reserved);
    w.writeInteger(h.msPerPeak);
    w.writeLong(h.samplesPerPeak);
    w.writeLong(h.bytesPerFrame);
    w.writeLong(p.lastPeak);
    writeArray(w, p.peakMin1, true);
    writeArray(w, p.peakMax1, true);
    writeArray(w, p.peakMin2, false);  // this one count is stored without its tag
    writeArray(w, p.peakMax2, true);
    return w.take();
}

// Reads into a local Peaks, so out keeps its old contents whenever false is returned. The error
// pointer may be null.
bool decodePeakFile(const QByteArray& bytes, Peaks& out, QString* error) {
    auto refuse = [error](const char* why) {
        if (error) *error = QString::fromLatin1(why);
        return false;
    };
    try {
        BinaryReader r(bytes);
        Peaks p;
        PeakFileHeader& h = p.header;
        uint8_t magic[4];
        r.readBytes(magic, 4);
        h.magic = QByteArray(reinterpret_cast<const char*>(magic), 4);
        if (h.magic != "ZELP") return refuse("not a peak file");
        h.sampleRate = r.readLong();
        h.bitsPerSample = r.readInteger();
        h.channels = r.readInteger();
        h.avgBytesPerSec = r.readLong();
        h.blockInts = r.readInteger();
        h.totalFrames = r.readLong();
        h.wavePath = r.readString();
        h.waveTitle = r.readString();
        h.waveDate = r.readString();
        if (r.remaining() < kFixedAfterStrings) return refuse("cut in its header");
        h.reserved = r.readLong();
        h.msPerPeak = r.readInteger();
        h.samplesPerPeak = r.readLong();
        h.bytesPerFrame = r.readLong();
        // Checked before the arrays, so that a header at odds with itself ends the work early.
        if (!headerConsistent(h)) return refuse("header values that no scan writes");
        if (r.remaining() < kLastPeakAndFirstCount) return refuse("cut before its peaks");
        p.lastPeak = r.readLong();
        // The first bound fixes the size of everything after it: check it
        // against the bytes there are before allocating anything.
        if (r.readInteger() != kLongTag) return refuse("a count without its tag");
        const int32_t bound = r.readLong();
        if (bound < 0) return refuse("a negative bound");
        const std::size_t n = static_cast<std::size_t>(bound) + 1;
        // Exact equality refuses files with extra bytes as well as short ones. With a bound of 99,
        // 816 bytes must follow: 800 of peaks and 16 of counts.
        if (r.remaining() != 8 * n + kLaterCounts) return refuse("a bound that does not fit the file's size");
        if (p.lastPeak < 0 || p.lastPeak > bound) return refuse("a last peak outside the arrays");
        std::vector<int16_t>* arrays[] = {&p.peakMin1, &p.peakMax1, &p.peakMin2, &p.peakMax2};
        for (int a = 0; a < 4; ++a) {
            if (a > 0) {
                // The first array's count has been read already; of the later ones, the third (a
                // == 2) comes without a tag, as encodePeakFile writes it.
                if (a != 2 && r.readInteger() != kLongTag) return refuse("a count without its tag");
                if (r.readLong() != bound) return refuse("arrays of different bounds");
            }
            std::vector<int16_t>& v = *arrays[a];
            v.resize(n);
            for (int16_t& e : v) {
                e = r.readInteger();
                // Peaks are rows of the view, 0 to 360, so a value outside would point beyond it.
                if (e < 0 || e > kMaxRow) return refuse("a peak outside the view");
            }
        }
        out = std::move(p);
        return true;
    } catch (const BinaryFormatError& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
}

bool loadPeakFile(const QString& path, Peaks& out, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    // A peak file is 8 bytes per 10 ms of audio: one of a day's sound is
    // under 70 MB; anything far larger is not one.
    constexpr qint64 kLargest = qint64(1) << 30;
    if (f.size() > kLargest) {
        if (error) *error = QStringLiteral("too large for a peak file");
        return false;
    }
    const QByteArray bytes = f.readAll();
    // A read that fails halfway returns fewer bytes, which is reported as a read error rather than
    // as a bad format.
    if (bytes.size() != f.size()) {
        if (error) *error = f.errorString();
        return false;
    }
    return decodePeakFile(bytes, out, error);
}

bool savePeakFile(const QString& path, const Peaks& peaks, QString* error) {
    QByteArray bytes;
    try {
        bytes = encodePeakFile(peaks);
    } catch (const BinaryFormatError& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves an existing peak file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error) *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    return true;
}

// Path and title are left out, so a wave that was moved or renamed keeps its peaks as long as its
// format, length and date text agree.
bool peaksMatchWave(const PeakFileHeader& s, const PeakFileHeader& w) {
    return s.sampleRate == w.sampleRate && s.bitsPerSample == w.bitsPerSample && s.channels == w.channels &&
           s.avgBytesPerSec == w.avgBytesPerSec && s.blockInts == w.blockInts && s.totalFrames == w.totalFrames &&
           s.samplesPerPeak == w.samplesPerPeak && s.bytesPerFrame == w.bytesPerFrame && s.waveDate == w.waveDate;
}

}  // namespace zel
