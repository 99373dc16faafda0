#pragma once
// Wave files built by the tests, and a fixture that runs the wave engine on
// the offline device: render the sound and let virtual time tick in step.

#include "audio/engine/enginetest.h"
#include "audio/engine/wavestream.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::test {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
inline void putId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// One chunk with its pad byte after an odd size.
inline void chunk(Bytes& b, const char* id, const Bytes& content, int64_t statedSize = -1) {
    putId(b, id);
    put32(b, statedSize < 0 ? uint32_t(content.size()) : uint32_t(statedSize));
    b.insert(b.end(), content.begin(), content.end());
    if (content.size() & 1) b.push_back(0);
}

struct Fmt {
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 48000;
    int64_t avg = -1;         // -1: rate x block align
    int64_t blockAlign = -1;  // -1: channels x bytes per sample
    uint16_t bits = 16;
    int extra = 0;            // bytes after the first 16

    Bytes bytes() const {
        Bytes f;
        const uint32_t ba = blockAlign < 0 ? uint32_t(channels * (bits / 8)) : uint32_t(blockAlign);
        put16(f, tag);
        put16(f, channels);
        put32(f, rate);
        put32(f, avg < 0 ? rate * ba : uint32_t(avg));
        put16(f, uint16_t(ba));
        put16(f, bits);
        f.insert(f.end(), std::size_t(extra), uint8_t(0));
        return f;
    }
};

// "RIFF" size "WAVE" followed by the chunks.
inline Bytes riff(const Bytes& chunks) {
    Bytes b;
    putId(b, "RIFF");
    put32(b, uint32_t(chunks.size() + 4));
    putId(b, "WAVE");
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

inline Bytes wav(const Fmt& fmt, const Bytes& data) {
    Bytes c;
    chunk(c, "fmt ", fmt.bytes());
    chunk(c, "data", data);
    return riff(c);
}

// Distinct 16-bit stereo samples: frame f, channel c.
inline int16_t pattern(int64_t f, int c) { return int16_t((f * 7 + c * 12345 + (f >> 9) * 3) & 0xffff); }

// Written through a pointer: a file of a few seconds is a million samples,
// and a push_back each, unoptimised and sanitized, was most of the time of
// the tests that use it.
inline Bytes stereo16(int64_t frames, int64_t from = 0) {
    Bytes b(std::size_t(frames * 4));
    uint8_t* p = b.data();
    for (int64_t f = from; f < from + frames; ++f)
        for (int c = 0; c < 2; ++c) {
            const auto v = uint16_t(pattern(f, c));
            *p++ = uint8_t(v);
            *p++ = uint8_t(v >> 8);
        }
    return b;
}

class WaveTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        ZelDSound::initDirectSound();
        ASSERT_TRUE(ZelDSound::dsAvailable());
        engine_ = &waveEngine();
    }

    WaveEngine& engine() { return *engine_; }
    sound::OfflineDevice& out(int buss = 1) {
        return dynamic_cast<sound::OfflineDevice&>(*ZelDSound::state().dsDevices.at(std::size_t(buss)));
    }

    QString file(const std::string& name, const Bytes& bytes) {
        const QString path = dir_.filePath(QString::fromStdString(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }

    // Renders ms of sound (48 kHz) then lets virtual time pass the same, so
    // the stream tick sees the cursor where the sound has got to. Appends
    // the sound as 16-bit values (left, right) to rec.
    void run(int64_t ms, int step = 30, bool late = false) {
        for (int64_t t = 0; t < ms; t += step) {
            const auto block = out().render(48 * step);
            for (float v : block) rec.push_back(int32_t(std::lround(v * 32768.0)));
            if (late) time().advanceLate(step);
            else time().advance(step);
        }
    }

    // The recording from frame `from` equals the frames first..first+n of a
    // file of stereo16().
    void expectFile(int64_t from, int64_t first, int64_t n) {
        ASSERT_LE(std::size_t((from + n) * 2), rec.size());
        for (int64_t f = 0; f < n; ++f)
            for (int c = 0; c < 2; ++c)
                if (rec[std::size_t((from + f) * 2 + c)] != pattern(first + f, c)) {
                    FAIL() << "frame " << from + f << " channel " << c << ": heard "
                           << rec[std::size_t((from + f) * 2 + c)] << ", the file has " << pattern(first + f, c);
                }
    }
    void expectSilence(int64_t from, int64_t to) {
        for (int64_t i = from * 2; i < to * 2 && std::size_t(i) < rec.size(); ++i)
            ASSERT_EQ(rec[std::size_t(i)], 0) << "frame " << i / 2;
    }

    std::vector<int32_t> rec;  // interleaved stereo, 16-bit units

private:
    QTemporaryDir dir_;
    WaveEngine* engine_ = nullptr;
};

}  // namespace zel::test
