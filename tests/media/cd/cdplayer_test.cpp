// The CD player's engine on the fake drive: discs coming and going, the
// transport, track stepping, the held search, and what the three options
// do at the end of a track and of the disc.

#include "media/cd/cdtest.h"

namespace zel::test {
namespace {

using CdPlayerTest = CdTest;

TEST_F(CdPlayerTest, NoDiscShowsDashesUntilADiscIsSeenAndAnEjectedDiscClearsTheTransport) {
    CdPlayer& p = load();
    EXPECT_EQ(p.total, "00");
    EXPECT_EQ(p.tracknum, " --");
    EXPECT_EQ(p.time, "--:--");
    EXPECT_TRUE(p.nodisc);
    commands();
    // Without a disc each tick closes and opens the drive so a new disc is seen.
    time().advance(200);
    EXPECT_EQ(commands(), QStringList({"Close", "Open"}));

    insertDisc();
    time().advance(200);  // the drive was opened before the disc went in
    EXPECT_EQ(p.total, "00");
    time().advance(200);
    EXPECT_EQ(p.total, "03");
    EXPECT_EQ(p.tracknum, "01");
    EXPECT_EQ(p.time, "00:00");
    EXPECT_FALSE(p.nodisc);

    p.play1_Click();
    EXPECT_TRUE(p.playLit);
    time().advance(2000);
    EXPECT_EQ(p.time, "00:02");
    p.pause1_Click();
    drive->ejectDisc();
    time().advance(200);
    EXPECT_EQ(p.total, "00");
    EXPECT_EQ(p.tracknum, " --");
    EXPECT_EQ(p.time, "--:--");
    EXPECT_FALSE(p.cdplay1);
    EXPECT_FALSE(p.cdpause);
    EXPECT_FALSE(p.playLit);
    EXPECT_FALSE(p.pauseLit);
}

TEST_F(CdPlayerTest, TransportPlaysPausesResumesAndStopsBackToTheTrackStart) {
    insertDisc();
    CdPlayer& p = load();
    // Stopped: Stop, Pause and the search do nothing.
    commands();
    p.stop1_Click();
    p.pause1_Click();
    p.searchPress(true);
    p.searchRelease();
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_FALSE(p.cdsearch1);

    p.play1_Click();
    EXPECT_EQ(commands(), QStringList({"Play from 0"}));
    time().advance(2000);
    EXPECT_EQ(p.time, "00:02");

    p.pause1_Click();
    EXPECT_TRUE(p.pauseLit);
    time().advance(3000);
    EXPECT_EQ(p.time, "00:02");
    p.play1_Click();  // refused while paused
    EXPECT_EQ(commands(), QStringList({"Pause"}));
    p.pause1_Click();
    EXPECT_EQ(commands(), QStringList({"Play"}));
    EXPECT_FALSE(p.pauseLit);
    time().advance(1000);
    EXPECT_EQ(p.time, "00:03");

    // The display click shows the time left in the track at once.
    p.time_Click();
    EXPECT_TRUE(p.timeremain);
    EXPECT_EQ(p.time, "00:07");
    p.time_Click();
    EXPECT_EQ(p.time, "00:03");

    p.stop1_Click();
    EXPECT_EQ(commands(), QStringList({"Stop", "Prev"}));
    EXPECT_FALSE(p.cdplay1);
    EXPECT_FALSE(p.playLit);
    EXPECT_EQ(p.time, "00:00");
    time().advance(1000);
    EXPECT_EQ(p.time, "00:00");
}

TEST_F(CdPlayerTest, NextStopsAtTheLastTrackAndReplaysItWhilePlaying) {
    insertDisc();
    CdPlayer& p = load();
    p.next1_Click();
    EXPECT_EQ(p.tracknum, "02");
    p.next1_Click();
    p.next1_Click();
    EXPECT_EQ(p.tracknum, "03");
    EXPECT_EQ(p.currenttrack, 3);
    p.time_Click();
    EXPECT_EQ(p.time, "00:05");  // the last track's length
    p.time_Click();

    p.play1_Click();
    time().advance(2000);
    EXPECT_EQ(p.time, "00:02");
    commands();
    p.next1_Click();
    EXPECT_EQ(commands(), QStringList({"Stop", "Play from 30000"}));
    EXPECT_EQ(p.tracknum, "03");
    EXPECT_TRUE(p.cdplay1);
    time().advance(200);
    EXPECT_EQ(p.time, "00:00");
}

TEST_F(CdPlayerTest, PreviousRestartsTheTrackThenGoesBackWithinTwoAndAHalfSeconds) {
    insertDisc();
    CdPlayer& p = load();
    playTrack(2);
    time().advance(5000);
    p.prev1_Click();
    EXPECT_EQ(commands(), QStringList({"Stop", "Play from 10000"}));
    EXPECT_EQ(p.tracknum, "02");
    time().advance(2400);
    p.prev1_Click();  // inside the window: back a track, still playing
    EXPECT_EQ(commands(), QStringList({"Stop", "Play from 0"}));
    EXPECT_EQ(p.tracknum, "01");
    EXPECT_TRUE(p.cdplay1);
    time().advance(2400);  // each press opens the window afresh
    p.prev1_Click();
    EXPECT_EQ(p.tracknum, "01");  // not below the first track
    EXPECT_EQ(commands(), QStringList({"Stop", "Play from 0"}));

    // Once the window has passed, a press restarts the track again.
    p.next1_Click();
    p.next1_Click();
    commands();
    time().advance(2600);
    p.prev1_Click();
    EXPECT_EQ(commands(), QStringList({"Stop", "Play from 30000"}));
    EXPECT_EQ(p.tracknum, "03");

    // Stopped, a press goes straight back.
    p.stop1_Click();
    time().advance(3000);
    commands();
    p.prev1_Click();
    EXPECT_EQ(p.tracknum, "02");
    EXPECT_EQ(commands(), QStringList({"Stop"}));
    EXPECT_FALSE(p.cdplay1);
}

TEST_F(CdPlayerTest, HeldSearchStaysInsideTheTrackAndPlaysOnFromWhereItWasReleased) {
    struct Case {
        const char* what;
        int track;
        int64_t played;  // ms into the track at the press
        bool forward;
        int64_t held;    // ms held
        const char* shown;
        const char* from;
    };
    const Case cases[] = {
        {"rewind near the start stops at the track start", 2, 400, false, 300, "00:00", "Play from 10000"},
        {"a forward press near the end stops at the track end", 2, 19600, true, 0, "00:20", "Play from 30000"},
        {"forward ticks stop at the track end", 2, 18000, true, 300, "00:20", "Play from 30000"},
        {"rewind ticks step 2 % of the track", 1, 6000, false, 200, "00:05", "Play from 4600"},
    };
    insertDisc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player.reset();
        CdPlayer& p = load();
        playTrack(c.track);
        time().advance(c.played);
        p.searchPress(c.forward);
        EXPECT_TRUE(p.cdsearch1);
        time().advance(c.held);
        EXPECT_EQ(p.time, c.shown);
        p.searchRelease();
        EXPECT_EQ(commands(), QStringList({"Stop", c.from}));
        EXPECT_FALSE(p.cdsearch1);
        p.unload();
    }
}

TEST_F(CdPlayerTest, ASearchReleasedWhilePausedStaysPausedAndFrozenUntilPauseIsPressed) {
    insertDisc();
    CdPlayer& p = load();
    playTrack(1);
    time().advance(4000);
    p.pause1_Click();
    p.searchPress(true);
    time().advance(100);  // 5000 + one step of 200
    p.searchRelease();
    EXPECT_EQ(commands(), QStringList({"Pause", "Stop"}));
    EXPECT_TRUE(p.cdsearch1);
    EXPECT_FALSE(p.searchTimerRunning());
    time().advance(2000);
    EXPECT_EQ(p.time, "00:05");
    p.pause1_Click();
    EXPECT_EQ(commands(), QStringList({"Play from 5200"}));
    EXPECT_FALSE(p.cdsearch1);
}

TEST_F(CdPlayerTest, TheOptionsAtTheEndOfATrackAndOfTheDisc) {
    struct Case {
        const char* what;
        bool looptrack, loopcd, playall;
        int track;
        int64_t played;
        QStringList commands;
        const char* tracknum;
        bool playing;
        bool lit;  // the Play button (a stop at a track's end leaves it lit)
    };
    // Track 1 ends at 10 s: the tick at 10.2 s sees it. The last track's
    // display stops changing at 4.6 s ("00:05"); 3 s later the disc has ended.
    const Case cases[] = {
        {"Continuous plays on into the next track", false, false, true, 1, 10200, {}, "02", true, true},
        {"Loop CD does nothing at a track's end", false, true, true, 1, 10200, {}, "02", true, true},
        {"without Continuous the drive stops at the next track", false, false, false, 1, 10200, {"Stop"}, "02",
         false, true},
        {"Loop Track repeats the track", true, false, true, 1, 10200, {"Stop", "Play from 0"}, "01", true, true},
        {"Loop Track repeats it without Continuous too", true, false, false, 1, 10200,
         {"Stop", "Stop", "Play from 0"}, "01", true, true},
        {"at the disc's end Loop Track repeats the last track", true, false, true, 3, 7600,
         {"Stop", "Play from 30000"}, "03", true, true},
        {"at the disc's end Loop CD plays track 1", false, true, true, 3, 7600,
         {"Stop", "Play from 0", "Play from 0"}, "01", true, true},
        {"at the disc's end, neither: stopped at the track's start", false, false, true, 3, 7600,
         {"Stop", "Prev"}, "03", false, false},
        {"nothing before 3 s of a still display", true, true, true, 3, 7400, {}, "03", true, true},
    };
    insertDisc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player.reset();
        CdPlayer& p = load();
        p.looptrack = c.looptrack;
        p.loopcd = c.loopcd;
        p.playall = c.playall;
        playTrack(c.track);
        time().advance(c.played);
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(p.tracknum, c.tracknum);
        EXPECT_EQ(p.cdplay1, c.playing);
        EXPECT_EQ(p.playLit, c.lit);
        p.unload();
    }
}

TEST_F(CdPlayerTest, APauseOnTheLastTrackDoesNotEndTheDisc) {
    insertDisc();
    CdPlayer& p = load();
    playTrack(3);
    time().advance(2000);
    p.pause1_Click();
    time().advance(10000);
    EXPECT_EQ(commands(), QStringList({"Pause"}));
    EXPECT_TRUE(p.cdplay1);
    EXPECT_EQ(p.time, "00:02");
    p.pause1_Click();
    time().advance(2400);  // the display runs again, then stands at the end
    EXPECT_EQ(p.time, "00:04");
    time().advance(2800);
    EXPECT_EQ(commands(), QStringList({"Play"}));
    time().advance(400);
    EXPECT_EQ(commands(), QStringList({"Stop", "Prev"}));
}

TEST_F(CdPlayerTest, ALoadTheDriveRefusesShowsItsBoxAndLeavesThePlayerUnloaded) {
    drive->failOn("open");
    expectSkipped(1);
    CdPlayer& p = load();
    EXPECT_FALSE(p.loaded);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text, "Unable to Load CD Player!");
    EXPECT_EQ(prompter().boxes()[0].title, "Zel");
}

TEST_F(CdPlayerTest, TimeTextRoundsToWholeSecondsHalvesToEven) {
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},     {1500, "00:02"},   {2500, "00:02"},   {59499, "00:59"},
        {59500, "01:00"}, {600000, "10:00"}, {6000000, "100:00"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(CdPlayer::timeText(ms), text) << ms;
}

}  // namespace
}  // namespace zel::test
