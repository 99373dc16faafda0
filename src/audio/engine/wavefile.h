#pragma once
// Reading PCM RIFF/WAVE files: the one chunk walk every reader of wave files
// in the program uses, and the checks that accept or refuse a file.
//
// The walk: "RIFF", a size (ignored), "WAVE", then chunks of a 4-byte
// identifier, a 32-bit little-endian size, the content and one pad byte after
// an odd size. Chunks before the first "fmt " are passed over, then the first
// "data" after it ends the walk. Identifiers are compared exactly.

#include <QString>
#include <cstdint>
#include <optional>

class QIODevice;

namespace zel::ZelDSound {

// The boxes of the wave readers (error icon, title "Zel DirectSound").
inline constexpr char kDSoundTitle[] = "Zel DirectSound";
inline constexpr char kNotValidWav[] = "Not valid WAV data or unsupported format!";
inline constexpr char kBitDepth[] = "Unsupported Format: Check Bit Depth!";
inline constexpr char kNotCapable[] = "The specified system is not capable of playing this file";
inline constexpr char kUnableToVerify[] = "Unable to Verify File!";

// What the walk found: the first 16 bytes of "fmt " and where "data" lies.
struct WaveHeader {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    int64_t dataStart = 0;  // bytes of the file before the first sound byte
    // The "data" chunk's size as the file states it, or, when the file was
    // cut short and holds less, the whole frames it holds.
    uint32_t dataSize = 0;
};

// Bytes of sound per second as the data are played: frames per second times
// the bytes of a frame. The header's average bytes per second is not used:
// a wrong one must not make a player that never ends.
int64_t bytesPerSecond(const WaveHeader& h);

// Walks the chunks from the start of an open file. nullopt when the file is
// not a wave file: no "RIFF"/"WAVE", a "fmt " shorter than 16 bytes, or the
// file ends before a whole chunk header (so no "data" after "fmt "). A data
// chunk stating more than the file holds (a recording or a copy cut short)
// is taken as the whole frames present.
std::optional<WaveHeader> walkWaveChunks(QIODevice& file);

enum class WaveVerdict {
    Accepted,
    NotValid,  // kNotValidWav
    BitDepth,  // kBitDepth
};

// Whether the engine plays a file with this header. Besides format tag 1 and
// at most 16 bits, the sizes must fit a 32-bit signed count and the sound
// data the file (fileSize bytes); otherwise the file is refused as not valid.
WaveVerdict judgeWave(const WaveHeader& h, int64_t fileSize);

// The box text of a refusal ("" when accepted).
const char* verdictText(WaveVerdict v);

// Whole seconds of sound: data size / bytes per second, rounded to the
// nearest, halves to even. 0 for a rate of 0.
int32_t wholeSeconds(int64_t dataSize, int64_t avgBytesPerSec);

}  // namespace zel::ZelDSound
