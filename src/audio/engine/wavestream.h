#pragma once
// Wave files in the players' buffers and the stream that keeps them fed.
//
// A file of more than one second plays through a streaming buffer of one
// second (B bytes, the file's average bytes per second), primed from the
// start offset; a stream tick every 30 ms refills the half the play cursor
// has just left, wraps looping files from their end to their start, writes
// the last data followed by silence and stops the player once the cursor has
// passed the end. A file of one second or less sits whole in its buffer.
//
// Nothing here counts ticks: every decision comes from the buffer's play
// cursor (the heard one) and the file position. A half is refilled once the
// cursor has left it, and the device's mixer reads the buffer up to its
// queue ahead of the cursor: it comes back to that half half a second minus
// the queue after the cursor left it (at least 100 ms, the deepest queue a
// backend allows being 400 ms). Late or lost ticks change nothing as long as
// one comes round within that.

#include "audio/engine/wavefile.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QFile;

namespace zel::ZelDSound {

// bufferBytes of a whole-file buffer.
inline constexpr int32_t kWholeFileBuffer = 999999;

// One player's file and stream state (element 0 of the table stays empty).
struct PlayerWave {
    PlayerWave();
    ~PlayerWave();
    PlayerWave(PlayerWave&&) noexcept;
    PlayerWave& operator=(PlayerWave&&) noexcept;

    int32_t wavDataStart = 0;  // bytes of the file before the sound data
    int32_t wavDataSize = 0;
    int32_t wavDataEnd = 0;    // wavDataStart + wavDataSize + 1
    int32_t wavBits = 0;
    int32_t blockAlign = 0;    // bytes per frame of the loaded file
    int32_t bufferBytes = 0;   // B, or kWholeFileBuffer
    int32_t halfBytes = 0;     // H: where the second half starts (whole frames)
    // Bytes the device's mixer reads before the cursor (a file at another
    // rate than the device's): a half counts as left once the cursor is that
    // far past it.
    int32_t readBehindBytes = 0;
    bool firstHalfFilled = false;
    bool secondHalfFilled = false;
    int32_t streamEndOffset = 0;
    int32_t streamStopCursor = 0;
    int32_t streamLastCursor = 0;
    float playPosBytes = 0;
    int32_t blocksPlayed = 0;
    float playLengthBytes = 0;
    // A stream failure box was shown for this player since it was last started.
    bool failureShown = false;
    // The box of a failure the stream tick met, waiting to be posted.
    const char* failureBox = nullptr;
    // The player's own file handle, open while it streams.
    std::unique_ptr<QFile> file;
};

// Values the last load or check left behind.
struct WaveValues {
    bool bufferReady = false;   // the last load created the player's buffer
    bool waveVerified = false;  // the last verification accepted the file
    int32_t waveSeconds = 0;    // whole seconds of the last file loaded or verified
};

std::vector<PlayerWave>& playerWaves();
PlayerWave& wave(int player);
WaveValues& waveValues();

// Sizes the table to 0..count with every player empty.
void initEngineArrays(int count);

// Loads a file into the player's buffer on the buss's device (1-based; a
// virtual buss plays on the device of the buss it names, which the caller's
// variable receives). Sets bufferReady and waveSeconds; the buffer is left
// stopped. startOffset is a byte offset into the sound data; one outside the
// data counts as 0. On a buss whose device is lost it does nothing but clear
// bufferReady: the player keeps its buffer and file, and no box shows.
void loadWaveToBuffer(const QString& path, int player, int16_t& buss, int32_t startOffset);
// Checks a file as the file choice does: sets waveVerified, waveSeconds and
// the player's wavDataSize; refusals show their box.
void verifyWaveFile(const QString& path, int player);
// A wave file the engine plays: tag 1, at most 16 bits, a sane header.
bool isPlayableWave(const QString& path);
// The samples per second as text when the format tag is 1, else "0".
QString getWaveSampleRate(const QString& path);

// Services one player for one tick. True when it has played to its end and
// must be stopped (DSplayer.stopfile). A failure opens no box here, inside
// the tick: its box waits for takeStreamFailure, once until the player is
// started again.
bool serviceStream(int player, bool loop);
// The box of the failure the player's stream met (nullptr: none), handed
// out once; the caller posts showStreamFailure with it.
const char* takeStreamFailure(int player);
void showStreamFailure(const char* text);
bool streamFinalBlock(int player, int32_t cursor);
bool streamEndWatch(int player, int32_t cursor);
void updatePlayPosition(int player);
void updateStreamPosition(int player);
void updateEndPosition(int player);
void updateBlockCount(int player);

// Starts a freshly loaded buffer: a streaming buffer always loops, a
// whole-file buffer loops only when loop is true. A failing start is
// skipped; the result tells whether the buffer was started.
bool startPlayerBuffer(int player, bool loop);
// Resume plays from where the buffer stands, pause stops it there.
void pauseResumePlayer(int player, bool resume);
void resumePlayer(int player);
// Moves the player to a data offset, raised to a multiple of 4 (the caller's
// variable receives it). Failures end it silently.
void seekPlayer(int player, int32_t& offset, bool paused);
// Stops the buffer and closes the player's file; each step on its own.
void stopPlayerStream(int player);

}  // namespace zel::ZelDSound
