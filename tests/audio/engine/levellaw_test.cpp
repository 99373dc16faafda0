// The level law and the pan law as tables.

#include "audio/engine/levellaw.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace zel::ZelDSound {
namespace {

TEST(LevelLaw, FaderToDecibelsAndBack) {
    struct Case {
        double fader;
        double db;
    };
    const Case cases[] = {{0, 0}, {1, 0.5}, {50, 25}, {79, 39.5}, {80, 40.96}, {90, 65.61}, {100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fader);
        EXPECT_DOUBLE_EQ(faderToDB(c.fader), c.db);
        EXPECT_DOUBLE_EQ(dbToFader(c.db), c.fader);
    }
    // Every whole fader position comes back as it went in.
    for (int v = 0; v <= 100; ++v) EXPECT_NEAR(dbToFader(faderToDB(v)), v, 1e-9) << v;
}

TEST(LevelLaw, ThePiecesDoNotMeetAt79) {
    // Just above 79 the law falls below its value at 79 and reaches it again at about 79.28.
    EXPECT_NEAR(faderToDB(79.0001), 38.95, 0.01);
    EXPECT_LT(faderToDB(79.27), 39.5);
    EXPECT_GT(faderToDB(79.29), 39.5);
    // Back: up to 39.865 dB the straight line, beyond it the fourth root.
    EXPECT_DOUBLE_EQ(dbToFader(39.865), 79.73);
    EXPECT_NEAR(dbToFader(39.8651), std::pow(39.8651e6, 0.25), 1e-12);
    EXPECT_NEAR(dbToFader(40), 79.527, 0.001);
}

TEST(LevelLaw, BufferVolumeIsTheSystemLevelMinusTheAttenuationFlooredAt100dB) {
    struct Case {
        double master;
        double atten;
        int volume;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, 0, 0},
        {0, 6, -600},
        {-3, 6, -900},
        {0, 3.125, -312},    // -312.5: halves to even
        {0, 0.375, -38},     // -37.5
        {0, 0.625, -62},     // -62.5
        {0, 100, -10000},
        {-10, 100, -10000},  // -110 dB floored
        {0, 1e300, -10000},
        {0, nan, -10000},
        {-100, 0, -10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.master << " " << c.atten);
        EXPECT_EQ(bufferVolume(c.master, c.atten), c.volume);
    }
    // Above 0 dB is out of a buffer's range and stays so, never wrapping.
    EXPECT_GT(bufferVolume(0, -1), 0);
    EXPECT_GT(bufferVolume(0, -1e300), 0);
}

TEST(LevelLaw, PanLaw) {
    struct Case {
        int pan;
        int buffer;
        float readBack;
    };
    const Case cases[] = {{0, 0, 0},           {50, 2000, 50},      {-99, -3960, -99},
                          {99, 3960, 99},      {-100, -10000, -100}, {100, 10000, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        EXPECT_EQ(bufferPan(c.pan), c.buffer);
        // Every pan reads back as it was set, full left and right too, so a
        // fade that keeps a hard pan has nothing to move.
        EXPECT_FLOAT_EQ(panFromBuffer(c.buffer), c.readBack);
    }
}

}  // namespace
}  // namespace zel::ZelDSound
