// Pause All, Resume All and the fast wind of every player.

#include "audio/engine/showplayers.h"
#include "fakes/dslist.h"

namespace zel::test {
namespace {

using namespace ZelDSound;

class AllPlayersTest : public ShowPlayersTest {};

// Two Multi Sync groups at different data rates, their members' cursors
// pulled apart by hand: Pause All holds each group at one time, a fade
// stands still through the pause (a single resume leaves it frozen) and
// Resume All starts everything again.
TEST_F(AllPlayersTest, PauseAllAlignsEachGroupAndFreezesFadesUntilResumeAll) {
    const int16_t a = addCue("1.00");
    const int16_t b = addCue("2.00");
    play(a, 1, seconds16("a1.wav", 6)).multiSync = true;
    play(a, 2, seconds16("a2.wav", 6, 44100)).multiSync = true;
    play(b, 3, seconds16("b3.wav", 6, 22050)).multiSync = true;
    play(b, 4, seconds16("b4.wav", 6)).multiSync = true;
    play(b, 5, seconds16("b5.wav", 6));
    fire(a);
    run(300);
    fire(b);
    run(300);
    moveTo(2, 2.25);
    moveTo(4, 1.5);
    engine().autoFadePlayer(4.0, 5);
    run(500);
    const int16_t tickBefore = wavePlayers().fadeTick[5];
    ASSERT_GT(tickBefore, 5);
    const double group1 = seconds(1);
    const double group2 = seconds(3);

    engine().pauseAll();
    for (int p = 1; p <= 5; ++p) EXPECT_TRUE(paused(p)) << p;
    EXPECT_NEAR(seconds(2), seconds(1), 1e-4);
    EXPECT_NEAR(seconds(1), group1, 1e-3);
    EXPECT_NEAR(seconds(4), seconds(3), 1e-4);
    EXPECT_NEAR(seconds(3), group2, 1e-3);
    EXPECT_FALSE(engine().fadetimer->enabled());

    // Frozen time never counts, and resuming one player frees no fade.
    run(1000);
    engine().cueResumePlayer(5);
    run(1000);
    EXPECT_EQ(wavePlayers().fadeTick[5], tickBefore);
    EXPECT_NEAR(seconds(1), group1, 1e-3);

    engine().resumeAll();
    for (int p = 1; p <= 5; ++p) EXPECT_FALSE(paused(p)) << p;
    EXPECT_TRUE(engine().fadetimer->enabled());
    run(500);
    EXPECT_NEAR(wavePlayers().fadeTick[5], tickBefore + 10, 1);
    EXPECT_NEAR(seconds(2), seconds(1), 2e-3);
    EXPECT_NEAR(seconds(1), group1 + 0.5, 0.05);
}

// Steps fall due on the clock since the press: ticks that come late (one
// for many) move the wind as far as ticks on time, by the step table.
TEST_F(AllPlayersTest, WindStepsByElapsedTimeWhateverTheTicks) {
    const int16_t c = addCue("1.00");
    play(c, 1, seconds16("w.wav", 3));
    fire(c);
    run(90);
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "late ticks" : "ticks on time");
        const auto start = roundEven(playPosition(1));
        engine().searchforward();
        ASSERT_TRUE(engine().searchTimer->enabled());
        EXPECT_TRUE(engine().positionHeld);
        // 200 steps: 36 of 2 s, 24 of 4 s, 63 of 6 s, 50 of 10 s, then 20 s each.
        if (late) time().advanceLate(20000);
        else time().advance(20000);
        EXPECT_EQ(engine().windTicks, 180);
        const int64_t expected = int64_t(start) + int64_t(1 + 36 * 2 + 24 * 4 + 63 * 6 + 50 * 10 + 27 * 20) * 192000;
        EXPECT_EQ(engine().windState[1].windPos, expected);
        EXPECT_EQ(engine().windState[1].shownPos, expected);
        // Let go far past the end: the player stops as at its end.
        engine().StopSearch();
        EXPECT_FALSE(engine().searchTimer->enabled());
        EXPECT_FALSE(engine().positionHeld);
        EXPECT_FALSE(active(1));
        fire(c);
        run(90);
    }
}

TEST_F(AllPlayersTest, AWindOverTheWindowShowsTheWoundTimeAndAPressWithNoPlayerDoesNothing) {
    engine().searchforward();
    EXPECT_FALSE(engine().searchTimer->enabled());
    EXPECT_FALSE(engine().positionHeld);

    const int16_t c = addCue("1.00");
    play(c, 1, seconds16("w.wav", 30));
    fire(c);
    run(60);
    engine().searchforward();
    time().advance(300);  // 1 s + 3 steps of 2 s
    EXPECT_EQ(engine().display().position, QStringLiteral("00:07 / 00:30"));
    EXPECT_EQ(engine().display().barValue, engine().windState[1].shownPos);
    engine().StopSearch();
    EXPECT_NEAR(seconds(1), 7.0, 0.1);
}

// The release, player by player.
TEST_F(AllPlayersTest, ReleaseTable) {
    struct Row {
        const char* name;
        double start;
        bool forward;
        int ticks;
        bool loop;
        bool paused;
        bool kept;
        double at;  // seconds after the release
    };
    const Row rows[] = {
        {"below 0", 1.0, false, 1, false, false, false, 0},
        {"past the end", 3.5, true, 1, false, false, false, 0},
        {"last second, plays it", 2.5, true, 1, false, false, true, 5.0},
        {"looping wraps", 4.0, true, 1, true, false, true, 1.0},
        {"looping wraps back", 0.5, false, 1, true, false, true, 3.5},
        {"paused stays paused", 1.0, true, 1, false, true, true, 4.0},
        {"a press shorter than a tick", 1.0, false, 0, false, false, true, 0.0},
    };
    const int16_t c = addCue("1.00");
    const QString f = seconds16("six.wav", 6);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        play(c, 1, f).loop = r.loop;
        fire(c);
        moveTo(1, r.start);
        if (r.paused) engine().cuePausePlayer(1);
        if (r.forward) engine().searchforward();
        else engine().searchBack();
        time().advance(r.ticks * 100);
        engine().StopSearch();
        EXPECT_EQ(active(1), r.kept);
        if (r.kept) {
            EXPECT_EQ(paused(1), r.paused);
            EXPECT_NEAR(seconds(1), r.at, 1e-3);
            EXPECT_EQ(playerBuffer(1).status() != 0, !r.paused);
        }
        engine().stopallplayers();
    }
}

// A Multi Sync group comes back at one whole second of its first member;
// a player that a cue started during the wind plays on untouched.
TEST_F(AllPlayersTest, ReleaseRealignsGroupsAndLeavesAPlayerStartedDuringTheWindAlone) {
    const int16_t a = addCue("1.00");
    const int16_t b = addCue("2.00");
    play(a, 1, seconds16("g1.wav", 20)).multiSync = true;
    play(a, 2, seconds16("g2.wav", 20, 44100)).multiSync = true;
    play(b, 3, seconds16("late.wav", 20));
    fire(a);
    run(600);
    engine().searchforward();
    time().advance(200);
    fire(b);
    run(300);  // 0.6 + 1 + 5 steps of 2 s: 11.6 s, 12 s for the group
    const double late = seconds(3);
    engine().StopSearch();
    EXPECT_NEAR(seconds(1), 12.0, 1e-4);
    EXPECT_NEAR(seconds(2), 12.0, 1e-4);
    EXPECT_FALSE(paused(1));
    EXPECT_NE(playerBuffer(2).status(), 0);
    EXPECT_TRUE(active(3));
    EXPECT_NEAR(seconds(3), late, 0.05);
    EXPECT_NE(playerBuffer(3).status(), 0);
}

}  // namespace
}  // namespace zel::test
