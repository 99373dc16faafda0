/*
 * Finds the format and the sound data of a RIFF/WAVE file and decides whether the engine can play
 * it. walkWaveChunks moves through the device chunk by chunk and fills a WaveHeader; judgeWave
 * weighs that header against the file's size, and verdictText turns the verdict into box text.
 * Nothing is kept between calls except the device's position, which a successful walk leaves on
 * the first sound byte.
 */
#include "audio/engine/wavefile.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <limits>

namespace zel::ZelDSound {

namespace {

bool readExact(QIODevice& f, char* to, qint64 n) { return f.read(to, n) == n; }

// Goes through unsigned char so that a byte of 128 or more is not sign-extended into the higher
// bits.
uint32_t le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}
uint16_t le16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(u[0] | u[1] << 8);
}

struct Chunk {
    char id[4];
    uint32_t size;
};

std::optional<Chunk> readChunkHeader(QIODevice& f) {
    char raw[8];
    if (!readExact(f, raw, 8)) return std::nullopt;
    Chunk c;
    std::memcpy(c.id, raw, 4);
    c.size = le32(raw + 4);
    return c;
}

// Passes over n bytes of content and the pad byte after an odd chunk size.
// Seeking past the end is allowed: the next header read then fails.
bool passOver(QIODevice& f, int64_t n, uint32_t chunkSize) {
    return f.seek(f.pos() + n + (chunkSize & 1));
}

// Bytes of one frame (a sample of every channel) as the data hold them; at
// least 1.
int64_t frameBytes(const WaveHeader& h) { return std::max<int64_t>(int64_t(h.channels) * (h.bitsPerSample / 8), 1); }

}  // namespace

int64_t bytesPerSecond(const WaveHeader& h) {
    // Widened before multiplying, so extreme header values cannot overflow; judgeWave relies on
    // this to compare the true product with the 32-bit limit.
    return int64_t(h.channels) * (h.bitsPerSample / 8) * int64_t(h.samplesPerSec);
}

std::optional<WaveHeader> walkWaveChunks(QIODevice& f) {
    if (!f.seek(0)) return std::nullopt;
    char riff[12];
    if (!readExact(f, riff, 12)) return std::nullopt;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return std::nullopt;

    WaveHeader h;
    for (;;) {
        auto c = readChunkHeader(f);
        if (!c) return std::nullopt;
        if (std::memcmp(c->id, "fmt ", 4) != 0) {
            if (!passOver(f, c->size, c->size)) return std::nullopt;
            continue;
        }
        if (c->size < 16) return std::nullopt;
        char fmt[16];
        if (!readExact(f, fmt, 16)) return std::nullopt;
        h.formatTag = le16(fmt);
        h.channels = le16(fmt + 2);
        h.samplesPerSec = le32(fmt + 4);
        h.avgBytesPerSec = le32(fmt + 8);
        h.blockAlign = le16(fmt + 12);
        h.bitsPerSample = le16(fmt + 14);
        // A longer "fmt " is allowed: with size 18, the 2 bytes left are passed over. The pad byte
        // follows the full chunk size, not the rest.
        if (!passOver(f, int64_t(c->size) - 16, c->size)) return std::nullopt;
        break;
    }
    for (;;) {
        auto c = readChunkHeader(f);
        if (!c) return std::nullopt;
        if (std::memcmp(c->id, "data", 4) == 0) {
            h.dataStart = f.pos();
            h.dataSize = c->size;
            const int64_t present = std::max<int64_t>(f.size() - h.dataStart, 0);
            // With 16-bit stereo (4-byte frames) and 1002 bytes present, 1000 are kept.
            if (int64_t(c->size) > present) h.dataSize = uint32_t(present - present % frameBytes(h));
            return h;
        }
        if (!passOver(f, c->size, c->size)) return std::nullopt;
    }
}

WaveVerdict judgeWave(const WaveHeader& h, int64_t fileSize) {
    if (h.formatTag != 1) return WaveVerdict::NotValid;
    if (h.bitsPerSample > 16) return WaveVerdict::BitDepth;
    constexpr uint32_t kLongMax = uint32_t(std::numeric_limits<int32_t>::max());
    // Keeps the rate within int32_t, to which loadWaveToBuffer narrows it for its one-second
    // buffer.
    if (bytesPerSecond(h) > int64_t(kLongMax)) return WaveVerdict::NotValid;
    if (h.dataSize > kLongMax) return WaveVerdict::NotValid;
    if (h.dataStart + int64_t(h.dataSize) > fileSize) return WaveVerdict::NotValid;
    return WaveVerdict::Accepted;
}

const char* verdictText(WaveVerdict v) {
    switch (v) {
    case WaveVerdict::NotValid: return kNotValidWav;
    case WaveVerdict::BitDepth: return kBitDepth;
    case WaveVerdict::Accepted: break;
    }
    return "";
}

int32_t wholeSeconds(int64_t dataSize, int64_t avg) {
    if (avg <= 0) return 0;
    int64_t q = dataSize / avg;
    const int64_t r2 = (dataSize % avg) * 2;
    // Compares twice the remainder with the divisor, avoiding fractions: 5 / 2 stays 2, while 7 /
    // 2 goes from 3 to 4.
    if (r2 > avg || (r2 == avg && (q & 1))) ++q;
    return static_cast<int32_t>(q);
}

}  // namespace zel::ZelDSound
