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
    uint32_t dataSize = 0;  // the "data" chunk's size as the file states it
};

// Walks the chunks from the start of an open file. nullopt when the file is
// not a wave file: no "RIFF"/"WAVE", a "fmt " shorter than 16 bytes, or the
// file ends before a whole chunk header (so no "data" after "fmt ").
std::optional<WaveHeader> walkWaveChunks(QIODevice& file);

enum class WaveVerdict {
    Accepted,
    NotValid,  // kNotValidWav
    BitDepth,  // kBitDepth
};

// Whether the engine plays a file with this header. Besides format tag 1 and
// at most 16 bits, the fields that size buffers and divide must be sane: an
// average of 0 bytes per second, sizes that do not fit a 32-bit signed count
// or sound data running past the end of the file (fileSize bytes) refuse the
// file as not valid.
WaveVerdict judgeWave(const WaveHeader& h, int64_t fileSize);

// The box text of a refusal ("" when accepted).
const char* verdictText(WaveVerdict v);

// Whole seconds of sound: data size / average bytes per second, rounded to
// the nearest, halves to even. 0 for an average of 0.
int32_t wholeSeconds(int64_t dataSize, int64_t avgBytesPerSec);

}  // namespace zel::ZelDSound
