// Cue playback: GO plays a cue's wave events on the players. What the real
// cue list adds (its GO, the auto-follow's GO, sends) is tested with it in
// tests/ui.

#include "api/iclist.h"
#include "audio/engine/cueplaytest.h"
#include "audio/engine/dsplayerview.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "cues/showbuilder.h"
#include "fakes/clist.h"

#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <utility>

namespace zel::test {
namespace {

using namespace ZelDSound;

TEST_F(CuePlayTest, MultiSyncPlayersStartTogetherAfterThePass) {
    const int16_t c = addCue("1.00");
    const int16_t selected = addCue("2.00");
    const QString left = file("l.wav", wav(Fmt{}, constant(96000, 1000, 0)));
    const QString right = file("r.wav", wav(Fmt{}, constant(96000, 0, 2000)));
    play(c, 2, left).multiSync = true;
    play(c, 5, right).multiSync = true;
    play(c, 3, file("q.wav", wav(Fmt{}, constant(96000, 0, 0)))).loop = true;
    // The cue handed in plays, whichever cue the operator has selected.
    cuePositions().selectedCue = selected;
    engine().cuePlay(c);

    EXPECT_EQ(engine().syncList, (std::vector<int16_t>{0, 2, 5}));
    for (int p : {2, 3, 5}) {
        EXPECT_TRUE(active(p)) << p;
        const PlayerStatus& ps = wavePlayers().playerStatus[std::size_t(p)];
        EXPECT_EQ(ps.rootCue, c);
        EXPECT_EQ(ps.lastCue, c);
        EXPECT_TRUE(ps.syncPending);
        EXPECT_EQ(ps.multiSync, p != 3);
        EXPECT_EQ(ps.lengthMins * 60 + ps.lengthSecs, 2);
    }
    EXPECT_EQ(wavePlayers().playerStatus[3].loop, -1);
    EXPECT_TRUE(engine().dstr->enabled());
    // Both held players are heard from the very first frame after the GO.
    run(30);
    EXPECT_EQ(rec[0], 1000);
    EXPECT_EQ(rec[1], 2000);
}

// The cue's sound is handed to the device as the players' pass ends, not at
// the next turn of the event loop: whatever the GO does after the wave
// players (the other modules, the list, the next media file) cannot hold it
// back. A player started alone and a Multi Sync pair alike.
TEST_F(CuePlayTest, TheCuesSoundIsHandedToTheDeviceAsThePassEnds) {
    const QString f = file("t.wav", wav(Fmt{}, constant(96000, 1000, 0)));
    for (const bool multiSync : {false, true}) {
        SCOPED_TRACE(multiSync ? "Multi Sync" : "alone");
        const int16_t c = addCue(multiSync ? "2.00" : "1.00");
        play(c, 1, f).multiSync = multiSync;
        play(c, 4, f).multiSync = multiSync;
        const auto before = out().trace().committed;
        fire(c);
        EXPECT_GT(out().trace().committed, before);
    }
}

TEST_F(CuePlayTest, MutedStripsStaySilentUnlessSoloedAndFadeInsStartFrom99dB) {
    const int16_t c = addCue("1.00");
    const QString f = file("t.wav", wav(Fmt{}, stereo16(96000)));
    play(c, 1, f).level = 40;
    play(c, 2, f).level = 40;
    WavEvent& fadeIn = play(c, 3, f);
    fadeIn.level = 10;
    fadeIn.fadeTime = 2;
    // As the live mixer sets them.
    engine().setPlayerMix(1, {.mute = true});
    engine().setPlayerMix(2, {.solo = true, .soloSilenced = true});
    fire(c);
    EXPECT_EQ(playerBuffer(1).volume(), -10000);
    EXPECT_EQ(engine().playerState(1).mix, (PlayerMix{.mute = true, .level = 40}));
    EXPECT_EQ(playerBuffer(2).volume(), -2000);
    EXPECT_EQ(playerBuffer(3).volume(), -9900);
}

TEST_F(CuePlayTest, PlayerStateReadsWhatThePlayerDoes) {
    const int16_t c = addCue("1.00");
    WavEvent& e = play(c, 3, seconds16("a.wav", 2));
    e.level = 20;
    e.pan = -30;
    fire(c);
    run(600);
    PlayerState s = engine().playerState(3);
    EXPECT_TRUE(s.active);
    EXPECT_FALSE(s.paused);
    EXPECT_FALSE(s.fading);
    EXPECT_EQ(s.title, "a.wav");
    EXPECT_EQ(s.lastCue, c);
    EXPECT_TRUE(s.hasOutput);
    EXPECT_DOUBLE_EQ(s.outputLevel, 20);
    EXPECT_FLOAT_EQ(s.outputPan, -30);
    EXPECT_EQ(s.playLengthBytes, 2 * 48000 * 4);
    EXPECT_GT(s.playPosBytes, 0);
    EXPECT_LT(s.playPosBytes, s.playLengthBytes);

    engine().autoFadePlayer(7.0, 3);
    s = engine().playerState(3);
    EXPECT_TRUE(s.fading);
    EXPECT_GT(s.fadeSteps, 0);
    EXPECT_FALSE(engine().playerState(4).active);
    for (int16_t outside : {0, 17}) EXPECT_EQ(engine().playerState(outside).title, "") << outside;
}

TEST_F(CuePlayTest, StopPauseResumeAndFadeActOnlyOnActivePlayers) {
    const int16_t c1 = addCue("1.00");
    const int16_t c2 = addCue("2.00");
    const int16_t c3 = addCue("3.00");
    const QString f = file("t.wav", wav(Fmt{}, stereo16(240000)));
    play(c1, 1, f);
    play(c1, 2, f);
    event(c2, 1).action = kWavPause;
    event(c2, 2).action = kWavStop;
    event(c2, 4).action = kWavStop;    // idle: only its title changes
    event(c2, 5).action = kWavPause;   // idle: nothing
    event(c3, 1).action = kWavResume;
    fire(c1);
    run(300);
    wavePlayers().playerStatus[4].title = "something";
    fire(c2);
    EXPECT_TRUE(wavePlayers().playerStatus[1].paused);
    EXPECT_EQ(playerBuffer(1).status(), 0);
    EXPECT_FALSE(active(2));
    EXPECT_FALSE(active(4));
    EXPECT_EQ(wavePlayers().playerStatus[4].title, "<No File Playing>");
    EXPECT_FALSE(wavePlayers().playerStatus[5].paused);
    fire(c3);
    EXPECT_FALSE(wavePlayers().playerStatus[1].paused);
    EXPECT_NE(playerBuffer(1).status(), 0);
}

TEST_F(CuePlayTest, PlayersThatCannotSoundAreStoppedNotLeftMarkedPlaying) {
    const int16_t c1 = addCue("1.00");
    const int16_t c2 = addCue("2.00");
    const QString f = file("t.wav", wav(Fmt{}, stereo16(240000)));
    play(c1, 1, f);
    play(c2, 1, f).output = 3;  // buss 4: not in use
    play(c2, 2, f).output = 3;
    WavEvent& missing = play(c2, 3, QStringLiteral("/nonexistent/x.wav"));
    missing.autoFollow = true;
    play(c2, 4, f).startPoint = 123;
    fire(c1);
    fire(c2);
    EXPECT_FALSE(active(1));
    EXPECT_EQ(wavePlayers().playerStatus[1].title, "<No File Playing>");
    EXPECT_FALSE(active(2));
    EXPECT_FALSE(active(3));
    // The pass went on after the missing file.
    EXPECT_TRUE(active(4));
}

// A cue list that counts its GOs.
class CountingClist : public test::SilentClist {
public:
    int gos = 0;
    void cueadvance() override { ++gos; }
};

// A GO whose sound the device has not started 2 s later (its server stands
// still, nothing renders): the player is stopped, not shown playing at
// 00:00, and the sound never comes late once the device renders again; the
// log names the cue and the player, one notice names the cue, and an armed
// auto-follow fires no GO.
TEST_F(CuePlayTest, AStartTheDeviceHeldBackTooLongIsStoppedAndReportedNotPlayedLate) {
    for (const double secs : {0.5, 3.0}) {
        SCOPED_TRACE(secs < 1 ? "a whole-file buffer" : "a streaming buffer");
        TearDown();
        SetUp();
        rec.clear();
        auto clist = std::make_shared<CountingClist>();
        reg().setComponent(WindowId::clist, [clist] { return clist; });
        out().setClock(&time());
        const int16_t c = addCue("7.50");
        cue(show(), c).description = QStringLiteral("Thunder");
        play(c, 1, file("thunder.wav", wav(Fmt{}, stereo16(int64_t(secs * 48000))))).autoFollow = true;
        run(60);  // the device has been running

        fire(c);
        ASSERT_TRUE(active(1));
        time().advance(2100);  // nothing renders meanwhile
        QCoreApplication::processEvents();

        EXPECT_FALSE(active(1));
        EXPECT_EQ(engine().display().transport, TransportState::Stopped);
        EXPECT_EQ(engine().display().title, "<No File Playing>");
        expectStartRefusedAndNamed(QStringLiteral("Cue 7.50 (\"Thunder\")"), QStringLiteral("Cue 7.50 (\"Thunder\"), player 1 "));

        // The device renders again: the sound does not come late.
        run(600);
        expectSilence(60 * 48, int64_t(rec.size() / 2));
        EXPECT_EQ(clist->gos, 0);
        EXPECT_EQ(prompter().notices().size(), 1u);

        // The next GO, rendered in time, plays.
        rec.clear();
        fire(c);
        run(90);
        EXPECT_TRUE(active(1));
        expectFile(0, 0, 60 * 48);
    }
}

// "Use Software Sync Buffer": the keep-alive buffers start like a player,
// so a server that stands still as the devices open has their start
// refused. Once the device runs again they are started again, or the
// setting would do nothing from then on.
TEST_F(CuePlayTest, AKeepAliveBufferRefusedAsLateIsStartedAgainOnceItsDeviceRuns) {
    settings().softwareSync = true;
    out().setClock(&time());
    ZelDSound::initDirectSound();  // takes the same device again
    ZelDSound::commitDevices();
    const auto& keepAlive = ZelDSound::state().keepAliveBuffers[1];
    ASSERT_NE(keepAlive, nullptr);
    time().advance(2100);  // nothing renders meanwhile
    QCoreApplication::processEvents();
    out().render(48);  // the device comes to the start: too late
    EXPECT_TRUE(keepAlive->startRefusedLate());

    run(600);
    EXPECT_FALSE(keepAlive->startRefusedLate());
    EXPECT_EQ(keepAlive->status(), sound::kStatusPlaying | sound::kStatusLooping);
    EXPECT_TRUE(prompter().notices().empty());
}

// A cue list whose GO opens a box, as a GO with a failing module does.
class GoWithABox : public test::SilentClist {
public:
    int gos = 0;
    void cueadvance() override {
        ++gos;
        declarations::msgBox(QStringLiteral("Send Next Cue: Module Failed. "), MsgIcon::Critical, MsgButtons::OK,
                             QStringLiteral("Cuelist"));
    }
};

// An auto-follow that falls due in the stream or the fade tick is posted:
// its GO runs once the tick has returned, so a box it opens holds up neither
// another player's stream nor another player's fade.
TEST_F(CuePlayTest, AnAutoFollowGoFromATickStallsNoOtherPlayer) {
    for (const bool fromFade : {false, true}) {
        SCOPED_TRACE(fromFade ? "a fade ends" : "a file ends");
        TearDown();
        SetUp();
        rec.clear();
        auto go = std::make_shared<GoWithABox>();
        reg().setComponent(WindowId::clist, [go] { return go; });
        const int16_t c = addCue("1.00");
        const Bytes silence(std::size_t(5 * 48000 * 4), 0);
        // Players 1 and 4 arm auto-follows that fall due in the same tick:
        // silent files of 0.3 s, or fade-ins of 0.3 s on longer ones.
        for (int p : {1, 4}) {
            WavEvent& e = play(c, p, file("armed.wav", wav(Fmt{}, fromFade ? silence : Bytes(14400 * 4, 0))));
            e.autoFollow = true;
            if (fromFade) e.fadeTime = 0.3f;
        }
        play(c, 2, file("heard.wav", wav(Fmt{}, stereo16(5 * 48000))));  // streams on, heard alone
        WavEvent& slow = play(c, 3, file("fading.wav", wav(Fmt{}, silence)));
        slow.fadeTime = 5;  // fades on
        slow.level = 50;
        int opened = 0;
        prompter().whileOpen = [&](const PromptRecord&) {
            if (++opened > 1) return;
            const int32_t blocks = wave(2).blocksPlayed;
            const int16_t steps = wavePlayers().fadeTick[3];
            run(2000);
            EXPECT_EQ(wave(2).blocksPlayed, blocks + 2);
            EXPECT_GE(wavePlayers().fadeTick[3] - steps, 39);
        };
        fire(c);
        run(600);

        EXPECT_EQ(go->gos, 2);
        EXPECT_EQ(opened, 2);
        expectFile(0, 0, 2600 * 48);
    }
}


TEST_F(CuePlayTest, KillcueEmptiesTheRowButKeepsItsPointsAndFreesIt) {
    const int16_t c = addCue("1.00");
    WavEvent& e = play(c, 7, QStringLiteral("/x.wav"));
    e.level = 20;
    e.fadeTime = 3;
    e.startPoint = 400;
    e.endPoint = 800;
    e.multiSync = true;
    e.autoFollow = true;
    int16_t row = cue(show(), c).wavRow;
    engine().killcue(row);
    const WavEvent& k = show().wavEvents(7, row);
    EXPECT_TRUE(k.title.isEmpty() && k.path.isEmpty());
    EXPECT_EQ(k.level, 0);
    EXPECT_EQ(k.fadeTime, 0);
    EXPECT_FALSE(k.autoFollow);
    EXPECT_EQ(k.startPoint, 400);
    EXPECT_EQ(k.endPoint, 800);
    EXPECT_TRUE(k.multiSync);
    EXPECT_EQ(show().freeWavRows.back(), row);
}

// The players run without their window; made when first shown, it shows
// what the engine says of the shown player and follows it.
TEST_F(CuePlayTest, TheWindowIsAViewOfTheEngineMadeWhenFirstShown) {
    const int16_t c1 = addCue("1.00");
    const int16_t c2 = addCue("2.00");
    play(c1, 1, file("one.wav", wav(Fmt{}, stereo16(5 * 48000))));
    play(c1, 2, file("two.wav", wav(Fmt{}, stereo16(4 * 48000))));
    event(c2, 2).action = kWavStop;
    fire(c1);
    run(2100);
    EXPECT_FALSE(reg().windowLoaded(WindowId::DSplayer));

    reg().showWindow(WindowId::DSplayer);
    auto* view = reg().get<DSplayer>(WindowId::DSplayer);
    ASSERT_NE(view, nullptr);
    const auto shown = [&] {
        return (view->windowTitle() + " | " + view->fileplaying->text() + " | " + view->position->text())
            .toStdString();
    };
    EXPECT_EQ(shown(), "WavPlayer - Player 1 | one.wav | 00:02 / 00:05");
    run(1000);
    EXPECT_EQ(shown(), "WavPlayer - Player 1 | one.wav | 00:03 / 00:05");
    engine().dslistselect(2);
    run(30);
    EXPECT_EQ(shown(), "WavPlayer - Player 2 | two.wav | 00:03 / 00:04");
    // A stop shows no file and the length the stopping cue's event holds.
    fire(c2);
    EXPECT_EQ(shown(), "WavPlayer - Player 2 | <No File Playing> | 00:00 / 00:00");
}

TEST_F(CuePlayTest, StartUpTwiceLeavesBothTimersStoppedAndEveryPlayerIdle) {
    const int16_t c = addCue("1.00");
    play(c, 1, file("t.wav", wav(Fmt{}, stereo16(240000)))).autoFollow = true;
    fire(c);
    engine().dsplayerload();
    engine().dsplayerload();
    EXPECT_FALSE(engine().dstr->enabled());
    EXPECT_EQ(engine().dstr->interval(), 30);
    EXPECT_FALSE(engine().fadetimer->enabled());
    EXPECT_EQ(engine().fadetimer->interval(), 50);
    EXPECT_FALSE(active(1));
    EXPECT_EQ(engine().autoArm[1], 0);
}

TEST_F(LostDeviceTest, ADeviceThatStillFailsToOpenIsTriedLessAndLessOftenUntilItOpens) {
    playOnBuss2();
    offline().setCreateFails("desk_right", true);
    offline().loseDevice("desk_right");
    restoreDevices();  // listed again at once, yet it will not open
    const auto attempts = [&] { return int(log().skips().size()); };
    play2(90);
    ASSERT_EQ(prompter().notices().size(), 1u);
    // Tried after 0.25 s, then 0.5 and 1 s apart, and every second from then on.
    play2(3900);
    EXPECT_GE(attempts(), 4);
    EXPECT_LE(attempts(), 5);
    const int before = attempts();
    play2(10020);
    EXPECT_GE(attempts() - before, 9);
    EXPECT_LE(attempts() - before, 11);
    EXPECT_TRUE(bussLost(2));

    offline().setCreateFails("desk_right", false);
    play2(2100);
    EXPECT_FALSE(bussLost(2));
    EXPECT_EQ(prompter().notices().size(), 1u);
    expectSkipped(attempts());
}

// A server that was killed lists nothing until it is started again: its
// devices are looked for every quarter second meanwhile (a look costs a
// refused connection), not at the second the looks have grown to, so they
// play again as soon as it answers.
TEST_F(LostDeviceTest, ADeviceWhoseServerListsNothingIsLookedForEveryQuarterSecond) {
    playOnBuss2();
    offline().loseDevice("desk_right");
    offline().setDevices({});
    play2(3300);  // ends just after a look: a second apart, the next would come after the 0.4 s below
    EXPECT_TRUE(bussLost(2));
    restoreDevices();
    play2(400);
    EXPECT_FALSE(bussLost(2)) << "the server answered 0.4 s ago";
}

}  // namespace
}  // namespace zel::test
