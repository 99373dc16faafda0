#pragma once
// Helpers for sound tests: PCM byte builders and level measurements.

#include "platform/sound/soundsystem.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace zel::sound::test {

inline constexpr PcmFormat kStereo48{2, 48000, 16};

// Interleaved 16-bit little-endian PCM: value(frame, channel). Written
// through a pointer: unoptimised and sanitized, a push_back a byte cost
// more than the sound tests' own work.
inline std::vector<std::uint8_t> pcm16(int frames, int channels, const std::function<int(int, int)>& value) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(frames * channels * 2));
    std::uint8_t* p = out.data();
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value(f, c)));
            *p++ = static_cast<std::uint8_t>(v & 0xff);
            *p++ = static_cast<std::uint8_t>(v >> 8);
        }
    return out;
}

// A sine of the given peak (0..1) and frequency, as 16-bit PCM on every channel.
inline std::vector<std::uint8_t> sine16(int frames, int channels, int rate, double hz, double peak) {
    return pcm16(frames, channels, [&](int f, int) {
        return static_cast<int>(std::lround(peak * 32767.0 * std::sin(2.0 * M_PI * hz * f / rate)));
    });
}

inline std::unique_ptr<SoundBuffer> loaded(SoundDevice& d, const std::vector<std::uint8_t>& bytes, PcmFormat f) {
    auto b = d.createBuffer(bytes.size(), f);
    b->write(0, bytes.data(), bytes.size());
    return b;
}

// RMS of one channel (0 left, 1 right) of interleaved stereo frames [from, to).
inline double rms(const std::vector<float>& stereo, int channel, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t f = from; f < to; ++f) sum += double(stereo[2 * f + channel]) * stereo[2 * f + channel];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// The loudest window of `window` frames of one channel, tried every `step`
// frames: its RMS and its first frame.
struct Loudest {
    double rms = 0;
    std::size_t at = 0;
};
inline Loudest loudestWindow(const std::vector<float>& stereo, int channel, std::size_t window, std::size_t step) {
    Loudest best;
    for (std::size_t f = 0; f + window <= stereo.size() / 2; f += step) {
        const double r = rms(stereo, channel, f, f + window);
        if (r > best.rms) best = {r, f};
    }
    return best;
}

inline double dB(double ratio) { return 20.0 * std::log10(ratio); }

}  // namespace zel::sound::test
