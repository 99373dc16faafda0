// As an operator would: a show of three cues with wave files, GO three
// times, and the sound taken from the PulseAudio null sink's monitor.

#include "audio/engine/showsound.h"
#include "audio/engine/wavestream.h"
#include "core/positions.h"
#include "cues/clist.h"
#include "cues/showbuilder.h"
#include "platform/sound/pulsesound.h"
#include "platform/sound/servertest.h"
#include "platform/sound/soundtest.h"

#include <QProcess>
#include <cstring>

namespace zel::test {
namespace {

using namespace zel::sound::test;

class PulseShowTest : public ShowSoundTest {};

TEST_F(PulseShowTest, ThreeCuesOfWaveFilesAreHeardOnTheDevice) {
    auto pulse = std::make_unique<sound::PulseSystem>();
    ZEL_REQUIRE_SERVER(!pulse->enumerate().empty(), "the PulseAudio test server");
    platform().setSound(std::move(pulse));
    ZelDSound::initDirectSound();
    ASSERT_TRUE(ZelDSound::dsAvailable());
    const std::string sink = ZelDSound::state().dsDevices.at(1)->info().identity;

    QTemporaryDir dir;
    Show& s = show();
    const int16_t c1 = appendCue(s, "1.00", "Birds");
    const int16_t c2 = appendCue(s, "2.00", "Bell");
    const int16_t c3 = appendCue(s, "3.00", "Silence");
    for (int16_t c : {c1, c2, c3}) cue(s, c).wavRow = takeWavRow(s);
    WavEvent& birds = s.wavEvents(1, cue(s, c1).wavRow);
    birds.title = "birds.wav", birds.path = toneFile(dir, "birds.wav", 440, 3);
    WavEvent& bell = s.wavEvents(2, cue(s, c2).wavRow);
    bell.title = "bell.wav", bell.path = toneFile(dir, "bell.wav", 1000, 3);
    s.wavEvents(1, cue(s, c3).wavRow).action = kWavStop;
    s.wavEvents(2, cue(s, c3).wavRow).action = kWavStop;
    auto* list = reg().get<clist>(WindowId::clist);
    waveEngine();

    QProcess parec;
    parec.start("parec", {"-d", QString::fromStdString(sink) + ".monitor", "--raw", "--format=float32le",
                          "--rate=48000", "--channels=2", "--latency-msec=20"});
    ASSERT_TRUE(parec.waitForStarted(10000));
    // An idle null sink renders far ahead in one block, and a new recorder
    // only hears the sink once that block is through: wait until it delivers.
    QElapsedTimer waited;
    waited.start();
    while (parec.bytesAvailable() < 48000 * 8 / 10 && waited.elapsed() < 5000) live(50);
    ASSERT_GE(parec.bytesAvailable(), 48000 * 8 / 10) << "the recorder delivered nothing";
    live(200);
    list->cueadvance();  // birds
    live(1200);
    list->cueadvance();  // and the bell
    live(1200);
    list->cueadvance();  // both stop
    EXPECT_EQ(cuePositions().currentCue, c3);
    EXPECT_FALSE(wavePlayers().playerActive[1]);
    EXPECT_FALSE(wavePlayers().playerActive[2]);
    live(600);
    parec.terminate();
    ASSERT_TRUE(parec.waitForFinished(10000));
    const QByteArray raw = parec.readAllStandardOutput();
    std::vector<float> rec(std::size_t(raw.size()) / sizeof(float));
    std::memcpy(rec.data(), raw.constData(), rec.size() * sizeof(float));
    const std::size_t frames = rec.size() / 2;
    ASSERT_GT(frames, 48000u);

    // Windows of 100 ms: the loudest holds both tones, a quieter run holds
    // one, and the end is silent once the third cue has stopped them.
    std::vector<double> levels;
    for (std::size_t f = 0; f + 4800 <= frames; f += 4800) levels.push_back(rms(rec, 0, f, f + 4800));
    const double one = 0.3 / std::sqrt(2.0), both = 0.3;
    const double loudest = *std::max_element(levels.begin(), levels.end());
    EXPECT_NEAR(dB(loudest / both), 0.0, 1.0);
    const auto alone = std::count_if(levels.begin(), levels.end(),
                                     [&](double l) { return std::fabs(dB(l / one)) < 1.0; });
    QStringList shown;
    for (double l : levels) shown << QString::number(dB(l / one), 'f', 1);
    EXPECT_GE(alone, 5) << "levels (dB against one tone): " << shown.join(' ').toStdString();
    EXPECT_LT(levels.back(), 1e-4);
    EXPECT_LT(levels[levels.size() - 2], 1e-4);
}

}  // namespace
}  // namespace zel::test
