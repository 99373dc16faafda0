#pragma once
// Multichannel outputs as stereo devices. A theatre's interface has eight or
// more outputs, each pair feeding other speakers; a buss plays on one pair.
// So an output of more than two channels is offered as one device per
// stereo pair: the first pair under the output's own description and
// identity (as an output of one pair always was), the others with the pair
// appended ("Card 3-4", identity "name#3-4"). An odd last channel is not
// offered. Pure C++, shared by the backends.

#include "platform/sound/soundtypes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace zel::sound {

// One output of a sound server, in the order the backend lists them.
struct ServerOutput {
    std::string name;         // what the server knows it by
    std::string description;  // what a user sees; the name when empty
    int channels = 2;
};

// A device the enumeration offers: a stereo pair of one output.
struct OutputPair {
    DeviceInfo info;
    std::string output;    // the server output's name
    int channels = 2;      // the output's channels
    int first = 0;         // the pair's first channel (0-based); the pair is first, first + 1
    // Whether the device feeds the output's channels itself rather than
    // leaving a stereo signal to the server to place.
    bool placed() const { return channels > 2; }
};

// Every output's pairs, outputs in the given order. Descriptions are unique:
// a repeated output description gets " (2)", " (3)", ... in that order.
std::vector<OutputPair> outputPairs(const std::vector<ServerOutput>& outputs);

// The pair a device identity names, or nullptr.
const OutputPair* findPair(const std::vector<OutputPair>& pairs, const std::string& identity);

// Spreads interleaved stereo frames onto interleaved frames of channels
// channels: left on first, right on first + 1, silence on the others.
inline void placePair(const float* stereo, float* out, int frames, int channels, int first) {
    std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    for (int f = 0; f < frames; ++f) {
        out[f * channels + first] = stereo[2 * f];
        out[f * channels + first + 1] = stereo[2 * f + 1];
    }
}

// The frames a device renders for a wider output's pair at a time, through
// a stereo buffer of twice as many floats sized before it plays.
inline constexpr int kPairBlockFrames = 1024;

// Fills frames of a device's output with render(stereo, n), which writes n
// interleaved stereo frames: straight into out for a stereo output, else
// block by block through scratch (2 * kPairBlockFrames floats), placed on
// the pair's channels.
template <class Render>
void renderOntoPair(const OutputPair& pair, std::vector<float>& scratch, float* out, int frames, Render render) {
    if (!pair.placed()) {
        render(out, frames);
        return;
    }
    const int block = static_cast<int>(scratch.size() / 2);
    if (block == 0) {  // no buffer: silence rather than a loop that never ends
        std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames) * static_cast<std::size_t>(pair.channels));
        return;
    }
    for (int done = 0; done < frames;) {
        const int now = std::min(block, frames - done);
        render(scratch.data(), now);
        placePair(scratch.data(), out + static_cast<std::ptrdiff_t>(done) * pair.channels, now, pair.channels, pair.first);
        done += now;
    }
}

}  // namespace zel::sound
