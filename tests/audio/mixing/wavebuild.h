/*
 * Assembles a wave file in memory, piece by piece. Calls to fmt, data and chunk append to one byte
 * array in call order and return the builder, so they chain; bytes then puts the RIFF header in
 * front, and write stores the result. Neither order nor completeness is checked, so a test can
 * also build odd files.
 */
#pragma once
// Small wave files for the scan's tests: RIFF chunks around given samples.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

namespace zel::test {

struct WaveBuilder {
    QByteArray chunks;

    static void put16(QByteArray& b, uint32_t v) {
        b.append(char(v & 0xff));
        b.append(char((v >> 8) & 0xff));
    }
    static void put32(QByteArray& b, uint32_t v) {
        put16(b, v & 0xffff);
        put16(b, v >> 16);
    }
    // A chunk, with its pad byte after an odd size.
    WaveBuilder& chunk(const char* id, const QByteArray& content) {
        chunks.append(id, 4);
        put32(chunks, uint32_t(content.size()));
        chunks.append(content);
        // The size field keeps the unpadded length: 3 content bytes give size 3 but take 12 bytes
        // in all.
        if (content.size() & 1) chunks.append('\0');
        return *this;
    }
    WaveBuilder& fmt(int channels, int rate, int bits, int extra = 0) {
        QByteArray f;
        // Bytes per frame: 2 channels of 16 bits give 4, so 44100 Hz gives 176400 bytes a second.
        const int align = channels * bits / 8;
        put16(f, 1);
        put16(f, uint32_t(channels));
        put32(f, uint32_t(rate));
        put32(f, uint32_t(rate * align));
        put16(f, uint32_t(align));
        put16(f, uint32_t(bits));
        f.append(QByteArray(extra, '\0'));
        return chunk("fmt ", f);
    }
    WaveBuilder& data(const QByteArray& bytes) { return chunk("data", bytes); }
    QByteArray bytes() const {
        QByteArray b("RIFF");
        // The 4 counts the WAVE tag, which is not in chunks.
        put32(b, uint32_t(chunks.size() + 4));
        b.append("WAVE");
        b.append(chunks);
        return b;
    }
    bool write(const QString& path) const {
        QFile f(path);
        const QByteArray b = bytes();
        return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
    }
};

// 16-bit samples as little-endian bytes.
inline QByteArray samples16(const std::vector<int16_t>& v) {
    QByteArray b;
    for (int16_t s : v) WaveBuilder::put16(b, uint16_t(s));
    return b;
}

}  // namespace zel::test
