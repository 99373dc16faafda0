#pragma once
// Plain types shared by the sound layer: PCM formats, device descriptions
// and the error every failing sound call throws.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zel::sound {

// A PCM format as a wave file describes it. Samples are 8-bit unsigned or
// 16-bit signed little-endian, channels interleaved. An all-zero format is
// allowed for placeholder buffers, which hold bytes but never sound.
struct PcmFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;

    bool isZero() const { return channels == 0 && sampleRate == 0 && bitsPerSample == 0; }
    // Bytes per frame (one sample of every channel).
    int blockAlign() const { return channels * (bitsPerSample / 8); }
    int bytesPerSecond() const { return blockAlign() * sampleRate; }
};

// One output device as the enumeration reports it.
struct DeviceInfo {
    std::string description;  // stable across runs and unique within one enumeration
    std::string identity;     // what the backend opens the device by
};

class SoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An open that failed because the server did not answer it: none was there,
// the connection to it broke as the device opened, or it was lost while the
// device was being set up. Not a device that failed: the server is waited
// for, as one that has not answered yet.
class ServerUnanswered : public SoundError {
public:
    using SoundError::SoundError;
};

// Volume and pan limits in hundredths of a decibel.
inline constexpr int kVolumeMin = -10000;
inline constexpr int kVolumeMax = 0;
inline constexpr int kPanLeft = -10000;
inline constexpr int kPanRight = 10000;

// Status bits of a buffer: 0 when stopped.
inline constexpr int kStatusPlaying = 1;
inline constexpr int kStatusLooping = 4;

}  // namespace zel::sound
