// The cue list and the wave engine together: the cue list's GO plays a
// cue's wave events, an auto-follow's GO comes back to the list and fires the
// next cue, sends run their GO after the pass, and the list's staged stop
// (Escape) freezes the fades, then stops every player. The engine alone is
// tested in tests/audio/engine, on the same fixtures.

#include "audio/engine/cueplaytest.h"
#include "audio/engine/fadetest.h"
#include "core/fileoperations.h"
#include "core/lifecycle.h"
#include "core/positions.h"
#include "core/processvalues.h"
#include "core/settings.h"
#include "cues/cuelistwindow.h"

#include <QTemporaryDir>

#include <functional>
#include <utility>

namespace zel::test {
namespace {

using namespace ZelDSound;

// The engine's fixture with the real cue list, whose GO runs the cue pass.
template <class Base>
class WithCueList : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        list = this->reg().template get<clist>(WindowId::clist);
        ASSERT_NE(list, nullptr);
    }
    // The list shows the cues added so far, as a show opened for a GO does.
    void showCues() { list->UpdateCuelist(); }
    // Escape pressed and released on the list: the staged stop.
    void escape() {
        int16_t key = 27, shift = 0;
        list->cuelistlv_KeyDown(key, shift);
        key = 27, shift = 0;
        list->cuelistlv_KeyUp(key, shift);
    }

    clist* list = nullptr;
};

class CueListPlayTest : public WithCueList<CuePlayTest> {};
class CueListLostDeviceTest : public WithCueList<LostDeviceTest> {};
class CueListFadeTest : public WithCueList<FadeTest> {};

TEST_F(CueListPlayTest, AutoFollowAtTheEndOfAFileFiresTheNextCueOnce) {
    const int16_t c1 = addCue("1.00");
    const int16_t c2 = addCue("2.00");
    addCue("3.00");
    play(c1, 4, file("short.wav", wav(Fmt{}, stereo16(14400)))).autoFollow = true;  // 0.3 s
    play(c2, 6, file("long.wav", wav(Fmt{}, stereo16(240000))));

    showCues();
    list->engine().cueadvance();
    EXPECT_EQ(cuePositions().currentCue, c1);
    EXPECT_TRUE(active(4));
    run(270);
    EXPECT_EQ(cuePositions().currentCue, c1);
    run(60);
    EXPECT_FALSE(active(4));
    EXPECT_EQ(cuePositions().currentCue, c2);
    EXPECT_TRUE(active(6));
    run(600);
    EXPECT_EQ(cuePositions().currentCue, c2);
}

TEST_F(CueListPlayTest, AStopActionOnAnArmedPlayerFiresItsAutoFollow) {
    const int16_t c1 = addCue("1.00");
    const int16_t c2 = addCue("2.00");
    const int16_t c3 = addCue("3.00");
    const QString f = file("t.wav", wav(Fmt{}, stereo16(240000)));
    WavEvent& e = play(c1, 1, f);
    e.autoFollow = true;
    e.loop = true;
    event(c2, 1).action = kWavStop;
    play(c3, 2, f);
    settings().cancelAuto = false;
    showCues();
    list->engine().cueadvance();
    list->engine().cueadvance();
    EXPECT_EQ(cuePositions().currentCue, c3);
    EXPECT_TRUE(active(2));
}

// Send only and send current fire a cue as one pass: a GO that an
// auto-follow asks for inside it (a Stop of an armed player) runs once the
// pass has ended, so the pass's Multi Sync players still start together and
// its later events are read from the sent cue.
TEST_F(CueListPlayTest, AnAutoFollowInsideASendRunsAfterThePass) {
    for (const bool current : {false, true}) {
        SCOPED_TRACE(current ? "send current" : "send only");
        TearDown();
        SetUp();
        const int16_t c1 = addCue("1.00");
        const int16_t c2 = addCue("2.00");
        const int16_t sent = addCue("3.00");
        const QString f = file("t.wav", wav(Fmt{}, stereo16(240000)));
        WavEvent& armed = play(c1, 5, f);
        armed.autoFollow = true;
        armed.loop = true;
        play(c1, 6, f).loop = true;
        play(c2, 7, f);  // what the auto-follow's GO plays
        play(sent, 2, f).multiSync = true;
        play(sent, 3, f).multiSync = true;
        event(sent, 5).action = kWavStop;
        WavEvent& fade = event(sent, 6);
        fade.action = kWavFade;
        fade.level = 30;
        settings().cancelAuto = false;
        showCues();
        list->engine().cueadvance();
        ASSERT_EQ(cuePositions().currentCue, c1);

        if (current) {
            cuePositions().selectedCue = sent;
            list->engine().SendCurrent();
        } else {
            list->engine().sendOnly(sent);
        }
        for (int p : {2, 3}) {
            EXPECT_TRUE(active(p)) << p;
            EXPECT_NE(playerBuffer(p).status(), 0) << "held player " << p << " never started";
        }
        EXPECT_EQ(wavePlayers().playerStatus[6].level, 30);
        EXPECT_FALSE(active(5));
        EXPECT_TRUE(active(7));
        EXPECT_EQ(cuePositions().currentCue, c2);
    }
}

// Re-opening the devices (a new or closed show starts the engine afresh, an
// opened show re-opens its busses) replaces every buffer: the players that
// ran are stopped and disarmed first, so none stays marked playing without
// sound and no armed player fires a GO at the next tick.
TEST_F(CueListPlayTest, ReopeningTheDevicesStopsAndDisarmsEveryPlayer) {
    const std::pair<const char*, std::function<void()>> reopenings[] = {
        {"new or closed show", [] { initDirectSound(); }},
        {"show opened", [] {
             show().newBussTable = show().bussTable;
             ASSERT_EQ(reInitSoundDevices(), -1);
         }},
    };
    for (const auto& [name, reopen] : reopenings) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        const int16_t c1 = addCue("1.00");
        const int16_t c2 = addCue("2.00");
        play(c1, 1, file("long.wav", wav(Fmt{}, stereo16(240000)))).autoFollow = true;
        play(c1, 2, file("short.wav", wav(Fmt{}, stereo16(24000)))).autoFollow = true;
        play(c2, 3, file("next.wav", wav(Fmt{}, stereo16(24000))));
        showCues();
        list->engine().cueadvance();
        run(90);
        reopen();
        for (int p : {1, 2}) {
            EXPECT_FALSE(active(p)) << p;
            EXPECT_EQ(engine().autoArm[std::size_t(p)], 0) << p;
            EXPECT_EQ(wavePlayers().playerStatus[std::size_t(p)].title, "<No File Playing>") << p;
        }
        run(1500);
        EXPECT_EQ(cuePositions().currentCue, c1);
        EXPECT_FALSE(active(3));
    }
}

// A playing player's stop reads its cue's event row: a new show, a new cue
// list or a show read from a file stops the players before the rows of the
// show they play are replaced, never after (the stop then read a row that
// is gone).
TEST_F(CueListPlayTest, ReplacingTheShowStopsThePlayersFirst) {
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("empty.zel"));
    const std::pair<const char*, std::function<void()>> replacements[] = {
        {"new show", [] { startup::initNewShow(); }},
        {"new cue list", [] { startup::resetShowArrays(); }},
        {"show read", [&] { ASSERT_TRUE(fileOperations::loadShowFile(saved)); }},
    };
    {
        Show empty;
        startup::initShowArrays(empty);
        ASSERT_TRUE(fileOperations::saveShowFile(saved, empty));
    }
    for (const auto& [name, replace] : replacements) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        const int16_t c1 = addCue("1.00");
        play(c1, 1, file("long.wav", wav(Fmt{}, stereo16(240000)))).autoFollow = true;
        showCues();
        list->engine().cueadvance();
        run(90);
        ASSERT_TRUE(active(1));
        replace();
        EXPECT_FALSE(active(1));
        EXPECT_EQ(engine().autoArm[1], 0);
        run(300);
    }
}

// Mended: clearing a playing, armed player's event (the window's Clear, or
// the show check's) stopped it as its end would, and fired the next cue.
TEST_F(CueListPlayTest, ClearingAnArmedPlayerStopsItWithoutFiringTheNextCue) {
    const QString f = file("t.wav", wav(Fmt{}, stereo16(240000)));
    for (bool fromTheWindow : {true, false}) {
        SCOPED_TRACE(fromTheWindow ? "Clear" : "the show check's clear");
        const int16_t armed = addCue(fromTheWindow ? "1.00" : "3.00");
        const int16_t next = addCue(fromTheWindow ? "2.00" : "4.00");
        WavEvent& e = play(armed, 1, f);
        e.autoFollow = true;
        e.loop = true;
        play(next, 2, f);
        showCues();
        go(armed);
        ASSERT_TRUE(active(1));
        ASSERT_NE(engine().autoArm[1], 0);
        if (fromTheWindow) {
            engine().dslistselect(1);
            engine().Clear_click();
        } else {
            engine().ClearDS(1, armed, false);
        }
        run(60);
        EXPECT_FALSE(active(1));
        EXPECT_EQ(engine().autoArm[1], 0);
        EXPECT_EQ(cuePositions().currentCue, armed);
        EXPECT_FALSE(active(2));
    }
}

TEST_F(CueListPlayTest, StopAllAndBackStepFireNothing) {
    const int16_t c1 = addCue("1.00");
    const int16_t c2 = addCue("2.00");
    addCue("3.00");
    const QString f = file("t.wav", wav(Fmt{}, stereo16(240000)));
    play(c1, 1, f).autoFollow = true;
    play(c2, 2, f).autoFollow = true;
    showCues();
    list->engine().cueadvance();
    engine().stopallplayers();
    EXPECT_FALSE(active(1));
    EXPECT_EQ(engine().autoArm[1], 0);
    EXPECT_EQ(cuePositions().currentCue, c1);

    list->engine().cueadvance();
    ASSERT_TRUE(active(2));
    wavePlayers().playerFading[2] = true;
    engine().backcue(c2);
    EXPECT_FALSE(active(2));
    EXPECT_FALSE(wavePlayers().playerFading[2]);
    EXPECT_EQ(cuePositions().currentCue, c2);
}
TEST_F(CueListLostDeviceTest, IsReportedOnceTheOtherBussPlaysOnAndItsBussPlaysAgainOnceTheDeviceIsBack) {
    const int16_t c1 = addCue("1.00");
    const int16_t c2 = addCue("2.00");
    const int16_t c3 = addCue("3.00");
    const QString tone = file("t.wav", wav(Fmt{}, constant(10 * 48000, 1000, 1000)));
    play(c1, 1, tone).loop = true;
    // A short file sits whole in its buffer, armed to follow on at its end.
    WavEvent& armed = play(c1, 2, file("s.wav", wav(Fmt{}, constant(24000, 700, 700))));
    armed.output = 1, armed.loop = true, armed.autoFollow = true;
    play(c2, 3, tone).output = 1;
    play(c2, 4, tone);
    play(c3, 5, tone).output = 1;
    showCues();
    list->engine().cueadvance();
    play2(300);
    ASSERT_TRUE(active(1) && active(2));
    ASSERT_TRUE(heard(rec2, 4800));

    offline().loseDevice("desk_right");
    offline().loseDevice("booth");
    play2(300);
    // One notice (no box, which would take the show's keys) names the
    // busses and their devices; the player stopped without following on;
    // buss 1 plays on.
    ASSERT_EQ(prompter().notices().size(), 1u);
    EXPECT_TRUE(prompter().boxes().empty());
    EXPECT_EQ(prompter().notices()[0].title, "Zel DirectSound");
    const QString text = prompter().notices()[0].text;
    EXPECT_TRUE(text.contains("Buss 2 (\"Desk Right\")") && text.contains("Buss 3 (\"Booth\")")) << text.toStdString();
    EXPECT_FALSE(active(2));
    EXPECT_EQ(engine().autoArm[2], 0);
    EXPECT_EQ(cuePositions().currentCue, c1);
    EXPECT_TRUE(active(1));
    EXPECT_TRUE(heard(rec, 4800));

    // A GO during the outage plays what it can and opens nothing.
    list->engine().cueadvance();
    play2(600);
    EXPECT_EQ(cuePositions().currentCue, c2);
    EXPECT_FALSE(active(3));
    EXPECT_TRUE(active(4));
    EXPECT_TRUE(active(1));
    EXPECT_EQ(prompter().notices().size(), 1u);
    const auto lostLines = [&] {
        const auto lines = log().lines();
        return std::count_if(lines.begin(), lines.end(), [](const LogRecord& l) {
            return l.level == LogLevel::Warning && l.text.contains("Buss 2 (\"Desk Right\")");
        });
    };
    EXPECT_EQ(lostLines(), 1);

    // The device returns: the buss is opened again by itself, placeholders
    // replace the buffers lost with it, and the next GO is heard there.
    restoreDevices();
    play2(2500);
    ASSERT_FALSE(bussLost(2));
    EXPECT_FALSE(bussLost(3));
    EXPECT_TRUE(state().lostBusses.empty());
    for (int p = 1; p <= 16; ++p) EXPECT_FALSE(playerOnLostDevice(p)) << p;
    if (settings().softwareSync) {
        ASSERT_TRUE(state().keepAliveBuffers[2]);
        EXPECT_FALSE(state().keepAliveBuffers[2]->lost());
    }
    rec2.clear();
    list->engine().cueadvance();
    play2(300);
    EXPECT_TRUE(active(5));
    EXPECT_TRUE(heard(rec2, 4800));
    EXPECT_EQ(prompter().notices().size(), 1u);
    // Its promise kept, the notice is taken down.
    EXPECT_TRUE(prompter().standingNotices().empty());
    EXPECT_EQ(lostLines(), 1);
}

TEST_F(CueListFadeTest, TheAutoFollowFiresOnceWhenTheFadeStopsThePlayer) {
    play(1, 1, 0, 0);
    fade(2, 1, 100, 0, 2.0f).autoFollow = true;
    play(3, 2, 10, 0);
    play(4, 3, 10, 0);
    list->engine().cueadvance();
    list->engine().cueadvance();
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
TEST_F(CueListFadeTest, AnAutoFollowMayFadeTheSamePlayerBackIn) {
    play(1, 1, 0, 0);
    fade(2, 1, 100, 0, 1.0f).autoFollow = true;
    play(3, 1, 0, 0, 1.0f);
    list->engine().cueadvance();
    list->engine().cueadvance();
    time().advance(1000);
    EXPECT_EQ(cuePositions().currentCue, slot(3));
    EXPECT_TRUE(active(1));
    EXPECT_TRUE(fading(1));
    EXPECT_EQ(volume(1), -9900);
    time().advance(1050);
    EXPECT_EQ(volume(1), 0);
    EXPECT_FALSE(fading(1));
}

TEST_F(CueListFadeTest, CompleteFadesPutsEveryFadeAtItsTargetAndStopsTheTimer) {
    play(1, 1, 0, 0);
    play(1, 2, 0, 0);
    fade(2, 1, 100, 0, 5.0f).autoFollow = true;
    fade(2, 2, 30, -50, 5.0f);
    play(3, 3, 0, 0);
    list->engine().cueadvance();
    list->engine().cueadvance();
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
// A player already at silence has nothing to fade: it stops at once, so the
// next Escape is not spent on cancelling a fade that cannot end.
TEST_F(CueListFadeTest, FadingOutASilentPlayerStopsItAtOnce) {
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

TEST_F(CueListFadeTest, EscapeCancelsTheFadesThenFadesEverythingOut) {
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
TEST_F(CueListFadeTest, AnEscapeDuringTheSmoothStopCutsEveryPlayer) {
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
