#pragma once
// The timecode engine behind the MIDI input on the recording backend, with
// the cue list as a recording fake, and a quarter-frame source.

#include "api/iclist.h"
#include "midi/timecode.h"
#include "midiintest.h"

namespace zel::test {

class Timecode : public MidiInTest {
protected:
    void SetUp() override {
        MidiInTest::SetUp();
        fakes.use<Iclist>();
    }
    TimecodeEngine& engine() { return dynamic_cast<TimecodeEngine&>(win<Itimecode>()); }
    // A quarter-frame stream at 25 fps from `start`, one group of eight
    // pieces every two frames, as a timecode source sends it.
    void play(int startFrame, int frames) {
        for (int k = 0; k < frames; k += 2) {
            const int n = startFrame + k;
            const int f = n % 25, s = n / 25 % 60, m = n / 1500 % 60, h = n / 90000;
            const int data[8] = {f & 15, 0x10 | f >> 4, 0x20 | (s & 15), 0x30 | s >> 4,
                                 0x40 | (m & 15), 0x50 | m >> 4, 0x60 | (h & 15), 0x70 | 2 | h >> 4};
            for (int d : data) send({{0xF1, static_cast<std::uint8_t>(d)}});
        }
    }
    static int frameOf(int h, int m, int s, int f) { return ((h * 60 + m) * 60 + s) * 25 + f; }
};

}  // namespace zel::test
