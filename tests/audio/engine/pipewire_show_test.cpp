// As a theatre would: a show whose two busses are pairs 1-2 and 5-6 of one
// eight-output interface (the private PipeWire's eight-channel null sink),
// a cue playing a file on each, each heard on its own outputs only.

#include "audio/engine/showsound.h"
#include "cues/showbuilder.h"
#include "platform/sound/monitor.h"
#include "platform/sound/pipewiresound.h"

namespace zel::test {
namespace {

using namespace zel::sound::test;

class PipeWireShowTest : public ShowSoundTest {};

TEST_F(PipeWireShowTest, BussesOnPairsOneTwoAndFiveSixOfAnEightOutputSinkAreHeardThere) {
    auto pw = std::make_unique<sound::PipeWireSystem>();
    ZEL_REQUIRE_SERVER(!pw->enumerate().empty(), "the PipeWire test server");
    platform().setSound(std::move(pw));
    ZelDSound::initDirectSound();
    ASSERT_TRUE(ZelDSound::dsAvailable());

    BussEntry front, rear;
    front.deviceName = QStringLiteral("Zel PipeWire Multi");
    rear.deviceName = QStringLiteral("Zel PipeWire Multi 5-6");
    show().newBussTable = bussTable({front, rear});
    ASSERT_EQ(ZelDSound::reInitSoundDevices(), -1);
    show().bussTable = show().newBussTable;  // as opening the show does
    EXPECT_EQ(ZelDSound::state().dsDevices.at(2)->info().identity, "zel_pw_multi#5-6");

    QTemporaryDir dir;
    Show& s = show();
    const int16_t c1 = appendCue(s, "1.00", "Front and rear");
    cue(s, c1).wavRow = takeWavRow(s);
    WavEvent& low = s.wavEvents.edit(1, cue(s, c1).wavRow);
    low.title = "low.wav", low.path = toneFile(dir, "low.wav", 440, 1.5), low.output = 0;
    WavEvent& high = s.wavEvents.edit(2, cue(s, c1).wavRow);
    high.title = "high.wav", high.path = toneFile(dir, "high.wav", 1000, 1.5), high.output = 1;
    waveEngine();

    MonitorRecording monitor = recordPipeWireSink("zel_pw_multi", 8);
    ASSERT_TRUE(monitor.flowing());
    go(c1);
    live(1800);
    // A loaded machine plays some cycles as silence and the files end later:
    // the recording ends once everything played has been heard.
    const std::vector<float> rec = monitor.stopOnceQuiet();

    // Each file, 0.3 peak on both sides, on its buss's pair; nothing elsewhere.
    const double level = 0.3 / std::sqrt(2.0);
    for (int c = 0; c < 8; ++c) {
        if (c == 0 || c == 1 || c == 4 || c == 5)
            expectHeldAt(rec, 8, c, level, 1.0, 1.0);
        else
            EXPECT_LT(loudest(rec, 8, c), level / 1000) << "output " << c + 1;
    }
}

}  // namespace
}  // namespace zel::test
