#include "audio/engine/wavestream.h"

#include "audio/engine/playerstate.h"
#include "audio/engine/zeldsound.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/show.h"
#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace zel::ZelDSound {

PlayerWave::PlayerWave() = default;
PlayerWave::~PlayerWave() = default;
PlayerWave::PlayerWave(PlayerWave&&) noexcept = default;
PlayerWave& PlayerWave::operator=(PlayerWave&&) noexcept = default;

namespace {

void box(const char* text) {
    declarations::msgBox(QString::fromLatin1(text), MsgIcon::Critical, MsgButtons::OK,
                         QString::fromLatin1(kDSoundTitle));
}

// A stream failure shows its box, and goes to the log, once per player
// until the player is started again: a fault that repeats would otherwise
// open a box and write a line every tick. Called while the failure is
// being handled; the box is left for the caller of the tick to post.
void streamFailure(int player, const char* text, std::source_location where = std::source_location::current()) {
    PlayerWave& w = wave(player);
    if (w.failureShown) return;
    w.failureShown = true;
    logSkipped(where);
    w.failureBox = text;
}

QFile& openFile(PlayerWave& w) {
    if (!w.file || !w.file->isOpen()) throw std::runtime_error("the player has no open file");
    return *w.file;
}

// Every read goes through a freshly sized (so zeroed) transfer block; bytes
// past the end of the file stay zero.
std::vector<uint8_t> readBytes(QFile& f, int64_t n) {
    std::vector<uint8_t> transferBytes(static_cast<std::size_t>(std::max<int64_t>(n, 0)));
    if (n > 0 && f.read(reinterpret_cast<char*>(transferBytes.data()), n) < 0)
        throw std::runtime_error("reading the wave file failed");
    return transferBytes;
}

void seekFile(QFile& f, int64_t pos) {
    if (!f.seek(pos)) throw std::runtime_error("seeking in the wave file failed");
}

// Silence of the file's format: 128 for 8-bit samples, 0 for 16-bit.
std::vector<uint8_t> silence(const PlayerWave& w, int32_t n) {
    return std::vector<uint8_t>(static_cast<std::size_t>(n), w.wavBits == 8 ? uint8_t(128) : uint8_t(0));
}

void writeAt(sound::SoundBuffer& b, int32_t offset, const std::vector<uint8_t>& bytes, std::size_t n) {
    b.write(static_cast<std::size_t>(offset), bytes.data(), n);
}

int32_t secondHalfBytes(const PlayerWave& w) { return w.bufferBytes - w.halfBytes; }

int64_t dataEndPos(const PlayerWave& w) { return int64_t(w.wavDataStart) + w.wavDataSize; }

// x / B to the nearest whole number, halves to even.
int32_t roundedBlocks(int64_t x, int32_t b) {
    return b > 0 ? static_cast<int32_t>(std::nearbyint(double(x) / double(b))) : 0;
}

void setBlocksFromFile(PlayerWave& w, int64_t subtract) {
    w.blocksPlayed = roundedBlocks(openFile(w).pos() - subtract - w.wavDataStart, w.bufferBytes);
}

// Refills one half (n bytes at offset) from the file position; a looping
// file whose data run out inside the half continues at once with its start.
void refillHalf(PlayerWave& w, sound::SoundBuffer& b, int32_t offset, int32_t n, int64_t remaining, bool loop) {
    QFile& f = openFile(w);
    writeAt(b, offset, readBytes(f, n), std::size_t(n));
    // Measured against the data left before the read: a read that meets the
    // end of the file stops there, yet the half still needs the data's start.
    if (loop && remaining < n) {
        const int64_t r = std::max<int64_t>(remaining, 0);
        seekFile(f, w.wavDataStart);
        const auto wrap = readBytes(f, n - r);
        writeAt(b, offset + int32_t(r), wrap, wrap.size());
    }
}

int32_t cursorOf(sound::SoundBuffer& b) { return static_cast<int32_t>(b.position()); }

// The cursor has left the first half (second half) far enough for it to be
// rewritten: the mixer reads no more of it.
bool leftFirstHalf(const PlayerWave& w, int32_t c) { return c > w.halfBytes + w.readBehindBytes; }
bool leftSecondHalf(const PlayerWave& w, int32_t c) { return c < w.halfBytes && c >= w.readBehindBytes; }

void closeFile(PlayerWave& w) { w.file.reset(); }

struct OpenedWave {
    WaveHeader header;
    int64_t fileSize = 0;
};

// Opens the file as the player's file and walks it; nullopt (file closed)
// when it is not a wave file.
std::optional<OpenedWave> openAndWalk(PlayerWave& w, const QString& path) {
    w.file = std::make_unique<QFile>(path);
    if (!w.file->open(QIODevice::ReadOnly)) {
        closeFile(w);
        return std::nullopt;
    }
    auto h = walkWaveChunks(*w.file);
    if (!h) {
        closeFile(w);
        return std::nullopt;
    }
    return OpenedWave{*h, w.file->size()};
}

bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

}  // namespace

std::vector<PlayerWave>& playerWaves() {
    static std::vector<PlayerWave> table(kPlayerCount + 1);
    return table;
}

PlayerWave& wave(int player) {
    auto& t = playerWaves();
    if (player < 0 || std::size_t(player) >= t.size()) throw std::out_of_range("no such player");
    return t[std::size_t(player)];
}

WaveValues& waveValues() {
    static WaveValues v;
    return v;
}

void initEngineArrays(int count) {
    auto& t = playerWaves();
    t.clear();
    t.resize(static_cast<std::size_t>(std::max(count, 0)) + 1);
}

void loadWaveToBuffer(const QString& path, int player, int16_t& buss, int32_t startOffset) {
    if (!fileExists(path)) return;
    PlayerWave& w = wave(player);
    EngineState& st = state();
    WaveValues& v = waveValues();
    if (bussLost(buss)) {
        // The device's loss is reported once, by the wave engine, not at
        // every play: the player stays as it was and makes no sound.
        v.bufferReady = false;
        return;
    }
    closeFile(w);
    st.playerBuffers.at(std::size_t(player)).reset();
    v.bufferReady = false;

    const auto opened = openAndWalk(w, path);
    if (!opened) return;
    const WaveHeader& h = opened->header;
    w.wavDataSize = static_cast<int32_t>(h.dataSize);
    w.wavDataStart = static_cast<int32_t>(h.dataStart);
    w.wavDataEnd = w.wavDataStart + w.wavDataSize + 1;
    PlayerStatus& ps = wavePlayers().playerStatus.at(std::size_t(player));
    ps.dataSize = w.wavDataSize;
    ps.dataStart = w.wavDataStart;
    ps.dataEnd = w.wavDataEnd;

    const WaveVerdict verdict = judgeWave(h, opened->fileSize);
    if (verdict != WaveVerdict::Accepted) {
        box(verdictText(verdict));
        closeFile(w);
        return;
    }

    // One second of sound as it plays, from the format; the header's average
    // rate may be wrong.
    const int32_t avg = static_cast<int32_t>(bytesPerSecond(h));
    st.bufferDesc.format = sound::PcmFormat{h.channels, int(h.samplesPerSec), h.bitsPerSample};
    w.wavBits = h.bitsPerSample;
    w.blockAlign = std::max(1, st.bufferDesc.format.blockAlign());
    w.bufferBytes = avg;
    const bool streaming = avg > 0 && w.wavDataSize > avg;
    // A whole-file buffer is one byte shorter than the data.
    st.bufferDesc.lBufferBytes = streaming ? std::size_t(avg) : std::size_t(int64_t(w.wavDataSize) - 1);

    try {
        const auto& table = show().bussTable;
        if (buss >= 1 && std::size_t(buss) < table.size() && table[std::size_t(buss)].isVirtual)
            buss = table[std::size_t(buss)].deviceIndex;
        if (buss < 1 || std::size_t(buss) >= st.dsDevices.size() || !st.dsDevices[std::size_t(buss)])
            throw std::runtime_error("the buss has no device");
        if (int64_t(w.wavDataSize) - 1 < 0 && !streaming) throw std::runtime_error("no sound data");
        sound::SoundDevice& device = *st.dsDevices[std::size_t(buss)];
        st.playerBuffers[std::size_t(player)] = device.createBuffer(st.bufferDesc.lBufferBytes, st.bufferDesc.format);
        w.readBehindBytes = sound::SincKernel::framesBefore(int(h.samplesPerSec), device.sampleRate()) * w.blockAlign;
        v.bufferReady = true;
        v.waveSeconds = wholeSeconds(w.wavDataSize, avg);
        sound::SoundBuffer& b = *st.playerBuffers[std::size_t(player)];
        QFile& f = openFile(w);

        // A start point outside the data (a stale one kept from another
        // file) plays from the beginning; inside, it starts on a whole frame.
        int32_t start = (startOffset < 0 || startOffset >= w.wavDataSize) ? 0 : startOffset;
        start -= start % w.blockAlign;
        if (streaming) {
            // Halves of whole frames; an odd second count of bytes leaves
            // the second half the larger.
            w.halfBytes = (avg / 2) - (avg / 2) % w.blockAlign;
            // Priming needs a whole second of data: a start within the last
            // second starts one second before the end.
            const int32_t lastStart = (w.wavDataSize - avg) - (w.wavDataSize - avg) % w.blockAlign;
            start = std::min(start, lastStart);
            seekFile(f, int64_t(w.wavDataStart) + start);
            writeAt(b, 0, readBytes(f, avg), std::size_t(avg));
        } else {
            // The whole data sit in the buffer; a start point is where its
            // cursor begins, so positions stay data offsets.
            w.bufferBytes = kWholeFileBuffer;
            w.halfBytes = kWholeFileBuffer / 2;
            seekFile(f, w.wavDataStart);
            writeAt(b, 0, readBytes(f, w.wavDataSize), b.size());
            if (start > 0 && std::size_t(start) < b.size()) b.setPosition(std::size_t(start));
        }
        w.firstHalfFilled = false;
        w.secondHalfFilled = true;
        w.streamEndOffset = -1;
        w.streamStopCursor = -1;
        w.blocksPlayed = 0;
        w.playLengthBytes = float(w.wavDataSize);
    } catch (...) {
        logSkipped();
        box(kNotCapable);
    }
}

void verifyWaveFile(const QString& path, int player) {
    WaveValues& v = waveValues();
    v.waveVerified = false;
    PlayerWave* w = nullptr;
    try {
        w = &wave(player);
        closeFile(*w);
        if (!fileExists(path)) return;
        const auto opened = openAndWalk(*w, path);
        if (!opened) return;
        const WaveHeader& h = opened->header;
        w->wavDataSize = static_cast<int32_t>(h.dataSize);
        const WaveVerdict verdict = judgeWave(h, opened->fileSize);
        if (verdict != WaveVerdict::Accepted) {
            closeFile(*w);
            box(verdictText(verdict));
            return;
        }
        v.waveSeconds = wholeSeconds(h.dataSize, bytesPerSecond(h));
        closeFile(*w);
        v.waveVerified = true;
    } catch (...) {
        logSkipped();
        v.waveVerified = false;
        if (w) closeFile(*w);
        try {
            box(kUnableToVerify);
        } catch (...) {
            logSkipped();
        }
    }
}

namespace {

// The scratch walk of the media checks: a handle of its own, closed after.
std::optional<OpenedWave> scratchWalk(const QString& path) {
    if (!fileExists(path)) return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    auto h = walkWaveChunks(f);
    if (!h) return std::nullopt;
    return OpenedWave{*h, f.size()};
}

}  // namespace

bool isPlayableWave(const QString& path) {
    const auto w = scratchWalk(path);
    return w && judgeWave(w->header, w->fileSize) == WaveVerdict::Accepted;
}

QString getWaveSampleRate(const QString& path) {
    const auto w = scratchWalk(path);
    if (!w || w->header.formatTag != 1) return QStringLiteral("0");
    return QString::number(w->header.samplesPerSec);
}

const char* takeStreamFailure(int player) {
    PlayerWave& w = wave(player);
    return std::exchange(w.failureBox, nullptr);
}

void showStreamFailure(const char* text) {
    attempt([text] { box(text); });
}

bool serviceStream(int player, bool loop) {
    try {
        PlayerWave& w = wave(player);
        sound::SoundBuffer& b = playerBuffer(player);
        const int32_t c = cursorOf(b);
        if (w.bufferBytes == kWholeFileBuffer) {
            if (wavePlayers().playerStatus.at(std::size_t(player)).paused) return false;
            if (b.status() != 0) {
                w.playPosBytes = float(c);
                return false;
            }
            w.playPosBytes = 0;
            return true;
        }
        if (w.streamEndOffset != -1) return streamEndWatch(player, c);

        QFile& f = openFile(w);
        const int64_t remaining = dataEndPos(w) - f.pos();
        if (!loop && remaining < secondHalfBytes(w)) return streamFinalBlock(player, c);
        const int32_t h = w.halfBytes;
        if (leftFirstHalf(w, c) && !w.firstHalfFilled) {
            refillHalf(w, b, 0, h, remaining, loop);
            w.firstHalfFilled = true;
            w.secondHalfFilled = false;
        }
        if (leftSecondHalf(w, c) && !w.secondHalfFilled) {
            setBlocksFromFile(w, h);
            refillHalf(w, b, h, secondHalfBytes(w), remaining, loop);
            w.secondHalfFilled = true;
            w.firstHalfFilled = false;
        }
        if (loop) w.playPosBytes = w.playLengthBytes;
        else updatePlayPosition(player);
    } catch (...) {
        streamFailure(player, "DirectSound Error! [Errorcode 1]");
    }
    return false;
}

bool streamFinalBlock(int player, int32_t c) {
    try {
        PlayerWave& w = wave(player);
        sound::SoundBuffer& b = playerBuffer(player);
        QFile& f = openFile(w);
        const int64_t remaining = std::max<int64_t>(dataEndPos(w) - f.pos(), 0);
        const int32_t h = w.halfBytes;
        w.streamLastCursor = 0;
        if (leftFirstHalf(w, c) && !w.firstHalfFilled) {
            w.streamStopCursor = c;
            writeAt(b, 0, silence(w, h), std::size_t(h));
            setBlocksFromFile(w, h);
            const auto rest = readBytes(f, remaining);
            if (remaining != 0) writeAt(b, 0, rest, rest.size());
            w.streamEndOffset = int32_t(remaining);
            w.firstHalfFilled = true;
            w.secondHalfFilled = false;
        } else if (leftSecondHalf(w, c) && !w.secondHalfFilled) {
            w.streamStopCursor = w.bufferBytes;
            writeAt(b, h, silence(w, secondHalfBytes(w)), std::size_t(secondHalfBytes(w)));
            setBlocksFromFile(w, h);
            const auto rest = readBytes(f, remaining);
            if (remaining != 0) writeAt(b, h, rest, rest.size());
            w.streamEndOffset = h + int32_t(remaining);
            w.secondHalfFilled = true;
            w.firstHalfFilled = false;
        }
        if (w.streamEndOffset == -1) updateStreamPosition(player);
        else updateEndPosition(player);
    } catch (...) {
        streamFailure(player, "DirectSound Error! [Errcode 2]");
    }
    return false;
}

bool streamEndWatch(int player, int32_t c) {
    try {
        PlayerWave& w = wave(player);
        sound::SoundBuffer& b = playerBuffer(player);
        const int32_t h = w.halfBytes;
        if (c < w.streamLastCursor) {
            if (w.streamEndOffset < h) w.streamStopCursor = w.bufferBytes;
            else w.streamEndOffset = 0;
        }
        w.streamLastCursor = c;
        setBlocksFromFile(w, h);
        if (leftFirstHalf(w, c) && !w.firstHalfFilled) {
            writeAt(b, 0, silence(w, h), std::size_t(h));
            w.firstHalfFilled = true;
        }
        if (leftSecondHalf(w, c) && !w.secondHalfFilled) {
            writeAt(b, h, silence(w, secondHalfBytes(w)), std::size_t(secondHalfBytes(w)));
            w.secondHalfFilled = true;
        }
        if (c >= w.streamStopCursor || c <= w.streamEndOffset) {
            updateEndPosition(player);
            return false;
        }
        w.playPosBytes = float(w.wavDataSize);
        b.stop();
        closeFile(w);
        return true;
    } catch (...) {
        streamFailure(player, "DirectSound Error! [Errorcode 3]");
    }
    return false;
}

void updatePlayPosition(int player) {
    try {
        PlayerWave& w = wave(player);
        const int64_t c = cursorOf(playerBuffer(player));
        const int64_t p = openFile(w).pos();
        const int64_t base = p + c - w.bufferBytes - w.wavDataStart;
        w.playPosBytes = float(c <= w.halfBytes ? base : base - w.halfBytes);
    } catch (...) {
        logSkipped();
    }
}

void updateStreamPosition(int player) { updatePlayPosition(player); }

void updateEndPosition(int player) {
    try {
        PlayerWave& w = wave(player);
        const int64_t c = cursorOf(playerBuffer(player));
        const int64_t e = w.streamEndOffset;
        w.playPosBytes = float(c > e ? w.wavDataSize - (w.bufferBytes - c + e) : w.wavDataSize - (e - c));
    } catch (...) {
        logSkipped();
    }
}

void updateBlockCount(int player) {
    try {
        PlayerWave& w = wave(player);
        setBlocksFromFile(w, w.bufferBytes);
    } catch (...) {
        logSkipped();
    }
}

bool startPlayerBuffer(int player, bool loop) {
    try {
        PlayerWave& w = wave(player);
        w.failureShown = false;
        w.failureBox = nullptr;
        playerBuffer(player).play(w.bufferBytes == kWholeFileBuffer ? loop : true);
        return true;
    } catch (...) {
        logSkipped();
        return false;
    }
}

void pauseResumePlayer(int player, bool resume) {
    try {
        if (!resume) {
            playerBuffer(player).stop();
            return;
        }
        resumePlayer(player);
    } catch (...) {
        logSkipped();
    }
}

void resumePlayer(int player) {
    try {
        const PlayerWave& w = wave(player);
        const bool loop = wavePlayers().playerStatus.at(std::size_t(player)).loop != 0;
        playerBuffer(player).play(w.bufferBytes == kWholeFileBuffer ? loop : true);
    } catch (...) {
        logSkipped();
    }
}

void seekPlayer(int player, int32_t& offset, bool paused) {
    try {
        PlayerWave& w = wave(player);
        // To a multiple of 4 and of whole frames, so channels stay in place.
        const int32_t step = std::lcm(4, std::max(1, w.blockAlign));
        if (offset % step != 0) offset += step - ((offset % step) + step) % step;
        sound::SoundBuffer& b = playerBuffer(player);
        if (w.bufferBytes == kWholeFileBuffer) {
            b.stop();
            b.setPosition(std::size_t(offset));
            if (!paused) b.play(wavePlayers().playerStatus.at(std::size_t(player)).loop != 0);
        } else {
            if (int64_t(w.wavDataStart) + offset + w.bufferBytes >= w.wavDataEnd) return;
            b.stop();
            QFile& f = openFile(w);
            seekFile(f, int64_t(w.wavDataStart) + offset);
            const auto bytes = readBytes(f, w.bufferBytes);
            setBlocksFromFile(w, w.bufferBytes);
            writeAt(b, 0, bytes, bytes.size());
            b.setPosition(0);
            if (!paused) b.play(true);
            w.streamEndOffset = -1;
            w.streamStopCursor = -1;
        }
        w.firstHalfFilled = false;
        w.secondHalfFilled = true;
    } catch (...) {
        logSkipped();
    }
}

void stopPlayerStream(int player) {
    try {
        playerBuffer(player).stop();
    } catch (...) {
        logSkipped();
    }
    try {
        closeFile(wave(player));
    } catch (...) {
        logSkipped();
    }
}

}  // namespace zel::ZelDSound
