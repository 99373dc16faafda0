#pragma once
// Cues fired on the wave engine on the offline devices: the fixture of the
// engine's own tests, and of the tests in tests/ui where the real cue list
// runs the GOs.

#include "audio/engine/showplayers.h"
#include "core/show.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <vector>

namespace zel::test {

// A constant on every frame (left, right): tells players apart when mixed.
inline Bytes constant(int64_t frames, int16_t l, int16_t r) {
    Bytes b;
    for (int64_t f = 0; f < frames; ++f) put16(b, uint16_t(l)), put16(b, uint16_t(r));
    return b;
}

class CuePlayTest : public ShowPlayersTest {
protected:
    void SetUp() override {
        ShowPlayersTest::SetUp();
        ASSERT_TRUE(ZelDSound::dsAvailable());
    }
};

// A show on three busses whose second and third devices go away and come
// back, as a sound server that dies and is restarted.
class LostDeviceTest : public CuePlayTest {
protected:
    void SetUp() override {
        CuePlayTest::SetUp();
        show().newBussTable = bussTable({device("Desk Left", 1), device("Desk Right", 2), device("Booth", 3)});
        ASSERT_EQ(ZelDSound::reInitSoundDevices(), -1);
        show().bussTable = show().newBussTable;
    }
    // Renders both busses' devices (buss 2 into rec2) while time passes,
    // and runs what the ticks posted.
    void play2(int64_t ms) {
        for (int64_t t = 0; t < ms; t += 30) {
            for (float v : out(2).render(48 * 30)) rec2.push_back(int32_t(std::lround(v * 32768.0)));
            run(30);
            QCoreApplication::processEvents();
        }
    }
    static bool heard(const std::vector<int32_t>& r, std::size_t lastFrames) {
        const std::size_t from = r.size() > lastFrames * 2 ? r.size() - lastFrames * 2 : 0;
        return std::any_of(r.begin() + std::ptrdiff_t(from), r.end(), [](int32_t v) { return v != 0; });
    }
    // A cue of a steady four seconds on buss 2, fired and playing.
    void playOnBuss2() {
        const int16_t c = addCue("1.00");
        play(c, 1, file("t.wav", wav(Fmt{}, constant(48000 * 4, 1000, 1000)))).output = 1;
        fire(c);
        play2(60);
    }
    void restoreDevices() {
        offline().setDevices({{"Desk Left", "desk_left", 48000}, {"Desk Right", "desk_right", 48000},
                              {"Booth", "booth", 44100}});
    }
    std::vector<int32_t> rec2;
};

}  // namespace zel::test
