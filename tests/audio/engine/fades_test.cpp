// Fades of the wave players on the offline sound system under virtual time:
// cue fades, fades to silence, the tick's catch-up, completing and stopping
// fades, the auto-follow at a fade's end and the staged stop of the cue list.

#include "audio/engine/enginetest.h"
#include "core/positions.h"
#include "core/processvalues.h"
#include "core/settings.h"
#include "core/show.h"
#include "cues/clist.h"
#include "cues/showbuilder.h"
#include "fakes/dsmixer.h"
#include "fakes/midiout.h"
#include "fakes/operationslog.h"
#include "platform/timers.h"

#include <QDataStream>
#include <QFile>

namespace zel::test {
namespace {

using namespace ZelDSound;

// A mono 16-bit wave file of the given length, a constant non-zero sample.
void writeWave(const QString& path, int seconds) {
    const int rate = 8000;
    const quint32 dataBytes = static_cast<quint32>(rate * 2 * seconds);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QDataStream s(&f);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    s << quint32(36 + dataBytes);
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    s.writeRawData("data", 4);
    s << dataBytes;
    for (quint32 i = 0; i < dataBytes / 2; ++i) s << qint16(1000);
}

// The buffer volume the law gives a fader position at system level 0 dB.
int volumeAt(double level) { return bufferVolume(0, faderToDB(level)); }

class FadeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The live mixer and the operations log watch the fades.
        fakes.use<IDSMixer>();
        fakes.use<IoperationsLog>();
        // The cue list's stop keys also silence the MIDI ports.
        fakes.use<Imidiout>();
        initDirectSound();
        ASSERT_TRUE(dsAvailable());
        path_ = settingsFolder() + QStringLiteral("/tone.wav");
        writeWave(path_, 10);
        for (int i = 1; i <= 4; ++i)
            cues_[i] = appendCue(show(), QStringLiteral("%1.00").arg(i), QStringLiteral("Cue %1").arg(i));
        list = reg().get<clist>(WindowId::clist);
        engine = &waveEngine();
        ASSERT_NE(list, nullptr);
    }

    WavEvent& event(int cue, int player) {
        CueRecord& c = zel::test::cue(show(), cues_[cue]);
        if (c.wavRow == 0) c.wavRow = takeWavRow(show());
        return show().wavEvents(player, c.wavRow);
    }
    WavEvent& play(int cue, int player, int16_t level, int16_t pan, float fadeTime = 0) {
        WavEvent& e = event(cue, player);
        e.title = QStringLiteral("tone");
        e.path = path_;
        e.action = kWavPlay;
        e.level = level;
        e.pan = pan;
        e.fadeTime = fadeTime;
        return e;
    }
    WavEvent& fade(int cue, int player, int16_t level, int16_t pan, float fadeTime) {
        WavEvent& e = event(cue, player);
        e.action = kWavFade;
        e.level = level;
        e.pan = pan;
        e.fadeTime = fadeTime;
        return e;
    }
    // The cue pass of a cue, as a GO runs it.
    void fire(int cue) {
        cuePositions().selectedCue = cues_[cue];
        engine->cuePlay();
    }
    void escape() {
        int16_t key = 27, shift = 0;
        list->cuelistlv_KeyDown(key, shift);
        key = 27, shift = 0;
        list->cuelistlv_KeyUp(key, shift);
    }

    int volume(int p) { return playerBuffer(p).volume(); }
    int pan(int p) { return playerBuffer(p).pan(); }
    bool active(int p) { return wavePlayers().playerActive.at(static_cast<std::size_t>(p)); }
    bool fading(int p) { return wavePlayers().playerFading.at(static_cast<std::size_t>(p)); }
    double level(int p) { return wavePlayers().playerStatus.at(static_cast<std::size_t>(p)).level; }
    int16_t slot(int cue) const { return cues_[cue]; }

    clist* list = nullptr;
    WaveEngine* engine = nullptr;

private:
    QString path_;
    int16_t cues_[5] = {};
};

// Cue 1 plays player 1, cue 2 fades it; the checks count from cue 2.
TEST_F(FadeTest, ACueFadeStepsLevelAndPanEveryTick) {
    struct Check {
        int ms;
        int volume;
        int pan;
        double level;  // PlayerStatus.level
        bool fading;
        bool active;
    };
    struct Case {
        const char* name;
        int16_t fromLevel, fromPan;
        bool muted;
        int16_t toLevel, toPan;
        float fadeTime;
        std::vector<Check> checks;
    };
    const Case cases[] = {
        {"level and pan move together: 20 steps of 2.5 and 2",
         0, 0, false, 50, 40, 1.0f,
         {{50, volumeAt(2.5), 80, 2.5, true, true},
          {500, volumeAt(25), 800, 25, true, true},
          {1000, volumeAt(50), 1600, 50, false, true}}},
        {"a fade to silence stops the player on its last tick",
         0, 0, false, 100, 0, 2.0f,
         {{1950, volumeAt(97.5), 0, 97.5, true, true}, {2000, -10000, 0, 100, false, false}}},
        {"a hard pan that stays is never moved",
         0, -100, false, 50, -100, 1.0f,
         {{50, volumeAt(2.5), -10000, 2.5, true, true},
          {500, volumeAt(25), -10000, 25, true, true},
          {1000, volumeAt(50), -10000, 50, false, true}}},
        {"a muted strip moves its level but its buffer stays silent",
         0, 0, true, 50, 0, 1.0f,
         {{50, -10000, 0, 97.5, true, true},
          {1000, -10000, 0, 50, true, true},  // reached exactly: the next step ends it
          {1050, -10000, 0, 50, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        wavePlayers().playerStatus[1].mute = c.muted;
        play(1, 1, c.fromLevel, c.fromPan);
        fade(2, 1, c.toLevel, c.toPan, c.fadeTime);
        fire(1);
        ASSERT_TRUE(active(1));
        fire(2);
        EXPECT_EQ(wavePlayers().fadeSteps[1], static_cast<int16_t>(c.fadeTime * 20));
        EXPECT_EQ(wavePlayers().playerStatus[1].lastCue, slot(2));
        int now = 0;
        for (const Check& k : c.checks) {
            SCOPED_TRACE(k.ms);
            time().advance(k.ms - now);
            now = k.ms;
            EXPECT_EQ(volume(1), k.volume);
            EXPECT_EQ(pan(1), k.pan);
            EXPECT_NEAR(level(1), k.level, 1e-9);
            EXPECT_EQ(fading(1), k.fading);
            EXPECT_EQ(active(1), k.active);
        }
    }
}

TEST_F(FadeTest, ALiveMixerShownFollowsTheFade) {
    play(1, 1, 0, 0);
    fade(2, 1, 50, 40, 1.0f);
    fire(1);
    reg().showWindow(WindowId::DSMixer);
    calls().clear();
    fire(2);
    time().advance(50);
    EXPECT_EQ(calls(), (QStringList{"DSMixer.changeFader(1,2.5)", "DSMixer.changePan(1,2)"}));
}

TEST_F(FadeTest, APlayWithAFadeTimeFadesInFromSilence) {
    play(1, 1, 0, 30, 2.0f);
    fire(1);
    // It starts at 99 dB below the system level, at the event's pan.
    EXPECT_EQ(volume(1), -9900);
    EXPECT_EQ(pan(1), 1200);
    EXPECT_TRUE(fading(1));
    EXPECT_EQ(wavePlayers().fadeSteps[1], 40);
    const double start = dbToFader(99);
    time().advance(1000);
    EXPECT_NEAR(volume(1), volumeAt(start / 2), 1);
    EXPECT_EQ(pan(1), 1200);
    // The step that would pass full level ends the fade at exactly 0.
    time().advance(1050);
    EXPECT_EQ(volume(1), 0);
    EXPECT_EQ(level(1), 0);
    EXPECT_FALSE(fading(1));
    EXPECT_TRUE(active(1));
}

TEST_F(FadeTest, ANothingToDoFadeSetsAtOnce) {
    struct Case {
        const char* name;
        int16_t toLevel;
        float fadeTime;
        bool active;
    };
    const Case cases[] = {{"fade time 0", 30, 0.0f, true},
                          {"fade time 0 to silence stops the player", 100, 0.0f, false},
                          {"level and pan already there", 20, 3.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        play(1, 1, 20, -100);
        fade(2, 1, c.toLevel, -100, c.fadeTime);
        fire(1);
        fire(2);
        EXPECT_FALSE(fading(1));
        EXPECT_EQ(active(1), c.active);
        if (c.active) {
            EXPECT_EQ(volume(1), volumeAt(c.toLevel));
        }
        EXPECT_EQ(pan(1), -10000);
    }
}

TEST_F(FadeTest, TheAutoFollowFiresOnceWhenTheFadeStopsThePlayer) {
    play(1, 1, 0, 0);
    fade(2, 1, 100, 0, 2.0f).autoFollow = true;
    play(3, 2, 10, 0);
    play(4, 3, 10, 0);
    list->cueadvance();
    list->cueadvance();
    ASSERT_EQ(cuePositions().currentCue, slot(2));
    EXPECT_NE(engine->autoArm[1], 0);
    time().advance(1950);
    EXPECT_TRUE(active(1));
    EXPECT_FALSE(active(2));
    time().advance(50);
    EXPECT_FALSE(active(1));
    EXPECT_TRUE(active(2));
    EXPECT_EQ(cuePositions().currentCue, slot(3));
    time().advance(1000);
    EXPECT_FALSE(active(3));
    EXPECT_EQ(cuePositions().currentCue, slot(3));
}

// An auto-follow that plays a new fade-in on the player whose fade just
// stopped it: the new fade is the player's, the old one touches it no more.
TEST_F(FadeTest, AnAutoFollowMayFadeTheSamePlayerBackIn) {
    play(1, 1, 0, 0);
    fade(2, 1, 100, 0, 1.0f).autoFollow = true;
    play(3, 1, 0, 0, 1.0f);
    list->cueadvance();
    list->cueadvance();
    time().advance(1000);
    EXPECT_EQ(cuePositions().currentCue, slot(3));
    EXPECT_TRUE(active(1));
    EXPECT_TRUE(fading(1));
    EXPECT_EQ(volume(1), -9900);
    time().advance(1050);
    EXPECT_EQ(volume(1), 0);
    EXPECT_FALSE(fading(1));
}

TEST_F(FadeTest, CompleteFadesPutsEveryFadeAtItsTargetAndStopsTheTimer) {
    play(1, 1, 0, 0);
    play(1, 2, 0, 0);
    fade(2, 1, 100, 0, 5.0f).autoFollow = true;
    fade(2, 2, 30, -50, 5.0f);
    play(3, 3, 0, 0);
    list->cueadvance();
    list->cueadvance();
    time().advance(500);
    engine->completeFades();
    EXPECT_FALSE(active(1));
    EXPECT_FALSE(fading(1));
    EXPECT_EQ(volume(2), volumeAt(30));
    EXPECT_EQ(pan(2), -2000);
    EXPECT_FALSE(fading(2));
    // The level the mixer reads back is the one the fade ended at.
    EXPECT_EQ(level(2), 30);
    EXPECT_FALSE(engine->fadetimer->enabled());
    // The stop fired player 1's auto-follow, once.
    EXPECT_EQ(cuePositions().currentCue, slot(3));
    EXPECT_TRUE(active(3));
}

TEST_F(FadeTest, StoppedFadesStandWhereTheyAre) {
    play(1, 1, 0, 0);
    play(1, 2, 0, 0);
    fade(2, 1, 100, 0, 2.0f);
    fade(2, 2, 100, 0, 2.0f);
    fire(1);
    EXPECT_FALSE(engine->stopcurrentfade());
    fire(2);
    time().advance(500);
    engine->stopFade(2);
    time().advance(500);
    EXPECT_EQ(volume(1), volumeAt(50));
    EXPECT_EQ(volume(2), volumeAt(25));
    EXPECT_TRUE(engine->stopcurrentfade());
    EXPECT_FALSE(engine->stopcurrentfade());
    time().advance(2000);
    EXPECT_EQ(volume(1), volumeAt(50));
    EXPECT_EQ(volume(2), volumeAt(25));
    EXPECT_TRUE(active(1));
    EXPECT_TRUE(active(2));
    EXPECT_FALSE(engine->fadetimer->enabled());
}

TEST_F(FadeTest, LateTicksCatchUpSoAFadeEndsOnTime) {
    play(1, 1, 0, 0);
    fade(2, 1, 100, 0, 2.0f);
    fire(1);
    fire(2);
    // One tick for twenty: the level is where twenty would have put it.
    time().advanceLate(1000);
    EXPECT_EQ(volume(1), volumeAt(50));
    EXPECT_EQ(wavePlayers().fadeTick[1], 20);
    time().advanceLate(970);
    EXPECT_TRUE(active(1));
    // The next tick, late again, comes 50 ms after that one.
    time().advanceLate(50);
    EXPECT_FALSE(active(1));
    EXPECT_FALSE(fading(1));

    // A single tick long after the end finishes a fade at once.
    play(3, 2, 0, 0);
    fade(4, 2, 60, 20, 1.0f);
    fire(3);
    fire(4);
    time().advanceLate(5000);
    EXPECT_EQ(volume(2), volumeAt(60));
    EXPECT_EQ(pan(2), 800);
    EXPECT_FALSE(fading(2));
}

TEST_F(FadeTest, FadeAllAudioFadesEveryPlayerOutKeepingItsPan) {
    play(1, 1, 0, 40);
    play(1, 2, 50, 0);
    fire(1);
    engine->fadeAllAudio(0.4);
    EXPECT_EQ(wavePlayers().fadeSteps[1], 8);
    time().advance(350);
    EXPECT_TRUE(active(1));
    EXPECT_EQ(pan(1), 1600);
    EXPECT_EQ(volume(1), volumeAt(87.5));
    time().advance(50);
    EXPECT_FALSE(active(1));
    EXPECT_FALSE(active(2));
    EXPECT_EQ(pan(1), 1600);
}

// A player already at silence has nothing to fade: it stops at once, so the
// next Escape is not spent on cancelling a fade that cannot end.
TEST_F(FadeTest, FadingOutASilentPlayerStopsItAtOnce) {
    settings().smoothStop = true;
    processValues().opLogOn = true;
    play(1, 1, 100, 0);
    play(1, 2, 0, 0);
    fire(1);
    calls().clear();
    escape();
    EXPECT_FALSE(active(1));
    EXPECT_FALSE(fading(1));
    EXPECT_TRUE(fading(2));
    time().advance(400);
    EXPECT_FALSE(active(2));
    escape();
    QStringList log = calls().filter(QStringLiteral("operationsLog.opEvent"));
    EXPECT_EQ(log, (QStringList{"operationsLog.opEvent(<STOP PLAYBACK/ALL NOTES OFF>)",
                                "operationsLog.opEvent(<STOP PLAYBACK/ALL NOTES OFF>)"}));

    // The same with the one-player fade.
    play(2, 3, 100, 0);
    fire(2);
    engine->autoFadePlayer(7, 3);
    EXPECT_FALSE(active(3));
    EXPECT_FALSE(fading(3));
}

TEST_F(FadeTest, EscapeCancelsTheFadesThenFadesEverythingOut) {
    settings().smoothStop = true;
    processValues().opLogOn = true;
    play(1, 1, 0, 0);
    fade(2, 1, 100, 0, 10.0f);
    fire(1);
    fire(2);
    time().advance(1000);
    calls().clear();
    escape();
    time().advance(1000);
    EXPECT_EQ(volume(1), volumeAt(10));
    EXPECT_TRUE(active(1));
    escape();
    time().advance(400);
    EXPECT_FALSE(active(1));
    EXPECT_EQ(calls().filter(QStringLiteral("operationsLog.opEvent")),
              (QStringList{"operationsLog.opEvent(<CANCEL FADE>)",
                           "operationsLog.opEvent(<STOP PLAYBACK/ALL NOTES OFF>)"}));
}

// The smooth stop's fade-outs are the stop itself, not fades a further
// Escape freezes: an Escape during them cuts every player at once, while a
// cue's fade running beside them is still the stage it always was.
TEST_F(FadeTest, AnEscapeDuringTheSmoothStopCutsEveryPlayer) {
    settings().smoothStop = true;
    processValues().opLogOn = true;
    play(1, 1, 0, 0);
    play(1, 2, 20, -40);
    fire(1);
    calls().clear();
    escape();
    time().advance(100);
    ASSERT_TRUE(active(1) && fading(1));
    escape();
    for (int p : {1, 2}) {
        EXPECT_FALSE(active(p)) << p;
        EXPECT_FALSE(fading(p)) << p;
    }
    time().advance(1000);
    EXPECT_FALSE(active(1));

    // A cue fade that starts during the smooth stop is cancelled first.
    escape();
    fire(1);
    escape();
    play(2, 3, 0, 0, 5.0f);
    fire(2);
    time().advance(100);
    escape();
    EXPECT_TRUE(active(3));
    EXPECT_FALSE(fading(3));
    EXPECT_TRUE(fading(1));
    escape();
    for (int p : {1, 2, 3}) EXPECT_FALSE(active(p)) << p;
    EXPECT_EQ(calls().filter(QStringLiteral("operationsLog.opEvent")),
              (QStringList{"operationsLog.opEvent(<STOP PLAYBACK/ALL NOTES OFF>)",
                           "operationsLog.opEvent(<STOP PLAYBACK/ALL NOTES OFF>)",
                           "operationsLog.opEvent(<STOP PLAYBACK/ALL NOTES OFF>)",
                           "operationsLog.opEvent(<STOP PLAYBACK/ALL NOTES OFF>)",
                           "operationsLog.opEvent(<CANCEL FADE>)",
                           "operationsLog.opEvent(<STOP PLAYBACK/ALL NOTES OFF>)"}));
}

}  // namespace
}  // namespace zel::test
