// Fades of the wave players on the offline sound system under virtual time:
// cue fades, fades to silence, the tick's catch-up and stopping fades. The
// auto-follow at a fade's end and the cue list's staged stop run with the
// real cue list in tests/ui.

#include "audio/engine/fadetest.h"
#include "platform/timers.h"

namespace zel::test {
namespace {

using namespace ZelDSound;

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
        engine->cuePlay(slot(2));  // handed while cue 1 stays selected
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


}  // namespace
}  // namespace zel::test
