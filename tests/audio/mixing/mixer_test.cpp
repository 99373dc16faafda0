// The live mixer's strips: level and pan moves, Link mode, Save and
// Restore, mute and solo, the refresh from the players and the remote drive.

#include "audio/mixing/mixertest.h"
#include "core/settings.h"
#include "fakes/clist.h"
#include "fakes/dsplayer.h"
#include "fakes/expandedview.h"

#include <vector>

namespace zel::test {
namespace {

TEST(MixerTextTest, LevelAndPanTexts) {
    const std::pair<double, const char*> levels[] = {{0, "0.0"},     {1, "-0.5"},   {20, "-10.0"}, {79, "-39.5"},
                                                     {80, "-41.0"},  {90, "-65.6"}, {100, "-100.0"}};
    for (auto [v, text] : levels) EXPECT_EQ(mixerLevelText(v), QString::fromLatin1(text)) << v;
    const std::pair<int, const char*> pans[] = {{-100, "L100"}, {-20, "L20"}, {0, "<C>"}, {35, "R35"}, {100, "R100"}};
    for (auto [v, text] : pans) EXPECT_EQ(mixerPanText(v), QString::fromLatin1(text)) << v;
}

TEST_F(MixerTest, FaderMoveGoesToTheOutputOrTheCueByModeStateAndEvent) {
    const int16_t c1 = addCue("1.00");
    const int16_t c2 = addCue("2.00");
    play(c1, 2, 40);
    play(c1, 3, 40);
    play(c1, 9, 40);
    fire(c1);
    play(c2, 4, 50);
    event(c2, 5) = WavEvent{};
    event(c2, 5).action = kWavStop;
    event(c2, 6).action = kWavFade;
    event(c2, 7) = WavEvent{};  // an empty Play
    play(c2, 8, 50);
    for (int p : {5, 6, 7}) event(c2, p).level = 50;
    select(c2);
    // Player 9's strip was drawn while idle and unlinked ("--"), then it
    // started without a refresh of the mixer.
    mixer().open();
    link(false);
    status(9).lastCue = c1;
    wavePlayers().playerActive[9] = false;
    mixer().updateChannel(9);
    wavePlayers().playerActive[9] = true;
    ASSERT_EQ(mixer().strip(8).cueText, "--");

    struct Row {
        int player;
        bool linked;
        int16_t cue;       // whose event may take the level
        int volume;        // buffer volume after the move; 1 = no buffer
        int eventLevel;    // the event's level after the move
    };
    const Row rows[] = {
        {2, false, c1, -1000, 40},  // playing, unlinked: output only
        {3, true, c1, -1000, 20},   // playing, linked: output and its last cue
        {9, true, c1, -2000, 40},   // playing, but its strip names no cue: nothing
        {4, true, c2, 1, 20},       // idle, linked, a Play with a file
        {5, true, c2, 1, 20},       // idle, linked, a Stop
        {6, true, c2, 1, 50},       // idle, linked, a Fade: nothing written
        {7, true, c2, 1, 50},       // idle, linked, an empty Play: nothing written
        {8, false, c2, 1, 50},      // idle, unlinked: only the kept level
    };
    for (const Row& r : rows) {
        link(r.linked);
        mixer().setFader(r.player - 1, 20);
        EXPECT_EQ(status(r.player).level, 20) << r.player;
        EXPECT_EQ(mixer().strip(r.player - 1).dbText, "-10.0") << r.player;
        if (r.volume != 1) {
            EXPECT_EQ(volume(r.player), r.volume) << r.player;
        }
        EXPECT_EQ(event(r.cue, r.player).level, r.eventLevel) << r.player;
        // In Link mode the moved strip always takes the saved-level mark.
        if (r.linked) {
            EXPECT_EQ(mixer().strip(r.player - 1).markStart, 20) << r.player;
        }
    }
}

TEST_F(MixerTest, MovingAFaderStopsOnlyThatPlayersFade) {
    const int16_t c = addCue("1.00");
    play(c, 2);
    play(c, 3);
    fire(c);
    mixer().open();
    link(false);
    engine().autoFadePlayer(7.0, 2);
    engine().autoFadePlayer(7.0, 3);
    run(600);
    mixer().setFader(1, 30);
    EXPECT_FALSE(wavePlayers().playerFading[2]);
    EXPECT_TRUE(wavePlayers().playerFading[3]);
    const int fading = volume(3);
    run(600);
    EXPECT_EQ(volume(2), -1500);  // held where the operator put it
    EXPECT_LT(volume(3), fading);
}

TEST_F(MixerTest, CueRowsAreRedrawnOnce200msAfterTheLastMoveForEachMovedPlayersCue) {
    fakes.use<IExpandedView>();
    const int16_t c1 = addCue("1.00");
    const int16_t c2 = addCue("2.00");
    play(c1, 2);
    play(c1, 3);
    fire(c1);
    play(c2, 4);
    fire(c2);
    mixer().open();
    link(false);
    auto redraws = [&] { return calls().filter(QStringLiteral("editSpecifiedCue")); };

    // Off: no redraw at all.
    mixer().setFader(1, 10);
    time().advance(400);
    EXPECT_TRUE(redraws().isEmpty());

    settings().expandedView = true;
    for (int v = 11; v <= 15; ++v) {  // a drag: every move postpones the redraw
        mixer().setFader(1, v);
        time().advance(60);
    }
    mixer().setFader(2, 40);
    mixer().setFader(3, 40);
    time().advance(180);
    EXPECT_TRUE(redraws().isEmpty());
    time().advance(40);
    EXPECT_EQ(redraws(), (QStringList{QStringLiteral("clist.editSpecifiedCue(%1)").arg(c1),
                                      QStringLiteral("clist.editSpecifiedCue(%1)").arg(c2)}));
    time().advance(400);
    EXPECT_EQ(redraws().size(), 2);
}

TEST_F(MixerTest, SaveAndRestoreSkipStripsWithoutASavedLevel) {
    const int16_t c1 = addCue("1.00");
    const int16_t c2 = addCue("2.00");
    play(c1, 2, 40).pan = 0;
    fire(c1);
    play(c2, 4, 50);
    play(c2, 5, 60);
    select(c2);
    mixer().open();
    link(false);
    mixer().updateMixer();
    ASSERT_EQ(mixer().strip(3).savedText, "--");

    mixer().setFader(1, 20);
    mixer().setPan(1, -30);
    mixer().setFader(3, 10);  // an idle strip showing "--"
    mixer().saveClick();
    EXPECT_EQ(event(c1, 2).level, 20);
    EXPECT_EQ(event(c1, 2).pan, -30);
    EXPECT_EQ(mixer().strip(1).markStart, 20);
    EXPECT_EQ(mixer().strip(1).savedText, "-10.0");
    EXPECT_EQ(event(c2, 4).level, 50);

    event(c1, 2).level = 60;
    mixer().restoreClick();
    EXPECT_EQ(mixer().strip(1).fader, 60);
    EXPECT_EQ(volume(2), -3000);
    EXPECT_EQ(mixer().strip(3).fader, 10);

    // Linked, an idle strip shows the selected cue: Save and Restore work on
    // that cue's event, not on the cue that last played the player.
    status(5).lastCue = c1;
    event(c1, 5).level = 70;
    link(true);
    mixer().updateMixer();
    mixer().setFader(4, 35);  // written into cue 2 by the link
    event(c2, 5).level = 35;
    mixer().saveClick();
    EXPECT_EQ(event(c2, 5).level, 35);
    EXPECT_EQ(event(c1, 5).level, 70);
    event(c2, 5).level = 45;
    mixer().restoreClick();
    EXPECT_EQ(mixer().strip(4).fader, 45);
    EXPECT_EQ(event(c1, 5).level, 70);

    // Mended: linked on a cue without wave events, Save wrote the strips
    // into the hidden row 0 that every such cue reads.
    const int16_t c3 = appendCue(show(), QStringLiteral("3.00"));
    ASSERT_EQ(cue(show(), c3).wavRow, 0);
    select(c3);
    mixer().updateMixer();
    mixer().setFader(5, 30);
    mixer().setPan(5, 40);
    mixer().saveClick();
    EXPECT_EQ(show().wavEvents(6, 0), WavEvent{});
    mixer().restoreClick();
    EXPECT_EQ(mixer().strip(5).fader, 30);
}

// Volume of players 1..4 after each click: 0 sounding, -10000 silent.
struct MuteStep {
    const char* action;  // "m3" mute click, "s3" solo click, "+" add mode, "S" all solo off, "M" all mute off
    std::vector<int> volumes;
};

TEST_F(MixerTest, MuteAndSoloFollowTheirButtonsInBothModes) {
    const int16_t c = addCue("1.00");
    for (int p = 1; p <= 4; ++p) play(c, p);
    fire(c);
    mixer().open();
    const int S = -10000;
    const MuteStep steps[] = {
        {"m2", {0, S, 0, 0}},
        {"s1", {0, S, S, S}},
        {"m2", {0, S, S, S}},  // unmuted, still silenced by the solo
        {"s3", {S, S, 0, S}},  // replace: player 1 loses its solo
        {"m3", {S, S, 0, S}},  // muted but soloed: sounds
        {"s3", {0, 0, S, 0}},  // last solo off: all but the muted sound
        {"+", {0, 0, S, 0}},
        {"s1", {0, S, S, S}},
        {"s2", {0, 0, S, S}},  // add mode: both soloed
        {"s1", {S, 0, S, S}},
        {"S", {0, 0, S, 0}},
        {"M", {0, 0, 0, 0}},
    };
    for (const MuteStep& step : steps) {
        const QString a = QString::fromLatin1(step.action);
        if (a == "+") mixer().soloAddClick();
        else if (a == "S") mixer().soloOffClick();
        else if (a == "M") mixer().muteOffClick();
        else if (a[0] == 'm') mixer().muteClick(a.mid(1).toInt() - 1);
        else mixer().soloClick(a.mid(1).toInt() - 1);
        for (int p = 1; p <= 4; ++p) {
            EXPECT_EQ(volume(p), step.volumes[std::size_t(p - 1)]) << step.action << " player " << p;
            const PlayerStatus& ps = status(p);
            EXPECT_EQ(mixer().strip(p - 1).muteLit, ps.mute) << step.action << " player " << p;
            EXPECT_EQ(mixer().strip(p - 1).soloLit, ps.solo) << step.action << " player " << p;
            EXPECT_FALSE(ps.solo && ps.soloSilenced);
        }
        if (a == "s3" && step.volumes[0] == 0) {
            EXPECT_FALSE(mixer().soloOffLit()) << "no solo left";
        }
    }
    EXPECT_FALSE(mixer().muteOffLit());
    EXPECT_TRUE(mixer().soloAddMode());

    // Closing clears the solos and keeps the mutes, which reopening shows.
    mixer().muteClick(1);
    mixer().soloClick(3);
    mixer().close();
    EXPECT_EQ(volume(1), 0);
    EXPECT_EQ(volume(2), S);
    EXPECT_EQ(volume(3), 0);
    EXPECT_FALSE(status(4).solo);
    mixer().open();
    EXPECT_TRUE(mixer().strip(1).muteLit);
    EXPECT_TRUE(mixer().muteOffLit());
    EXPECT_FALSE(mixer().strip(3).soloLit);
    EXPECT_TRUE(mixer().soloAddMode());  // outlives the window
    EXPECT_TRUE(mixer().linkToOutput());  // on at every opening
    EXPECT_EQ(volume(2), S);
}

TEST_F(MixerTest, FaderOfAMutedPlayerKeepsItsLevelUnlessItIsSoloed) {
    const int16_t c = addCue("1.00");
    play(c, 1);
    play(c, 2);
    fire(c);
    mixer().open();
    mixer().muteClick(0);
    mixer().muteClick(1);
    mixer().soloClick(1);  // muted and soloed: sounds
    for (bool linked : {false, true}) {
        link(linked);
        const int v = linked ? 40 : 20;
        mixer().setFader(0, v);
        mixer().setFader(1, v);
        EXPECT_EQ(volume(1), -10000) << linked;
        EXPECT_EQ(status(1).level, v) << linked;
        EXPECT_EQ(volume(2), -v * 50) << linked;  // the soloed one follows its fader
    }
    mixer().soloOffClick();
    mixer().muteOffClick();
    EXPECT_EQ(volume(1), -2000);  // back at the moved level
}

TEST_F(MixerTest, RefreshShowsEachStripsPlayerOrTheSelectedCue) {
    const int16_t c1 = addCue("1.00");
    const int16_t c2 = addCue("2.00");
    play(c1, 1, 30).pan = 35;
    play(c1, 2, 30);
    play(c1, 3, 30);
    fire(c1);
    play(c2, 4, 40).pan = -20;
    select(c2);
    mixer().open();
    engine().cuePausePlayer(2);
    mixer().muteClick(2);
    ZelDSound::setPlayerLevel(ZelDSound::faderToDB(10), 1);  // the output moved elsewhere
    mixer().setFader(4, 25);  // hand moves: their texts stay through the refresh
    mixer().setPan(4, 5);
    mixer().updateMixer();

    struct Row {
        int player;
        FileLook look;
        const char* file;
        const char* cue;
        int fader;
        int pan;
        const char* saved;
        const char* db;  // the boxes read as the sliders show
        const char* panBox;
    };
    const QString title = QFileInfo(path).fileName();
    const Row rows[] = {
        {1, FileLook::Playing, "t.wav", "1.00", 10, 35, "-15.0", "-5.0", "R35"},
        {2, FileLook::Paused, "t.wav", "1.00", 30, 0, "-15.0", "-15.0", "<C>"},
        {3, FileLook::Playing, "t.wav", "1.00", 30, 0, "-15.0", "-15.0", "<C>"},  // muted: its kept level
        {4, FileLook::Idle, "t.wav", "2.00", 40, -20, "-20.0", "-20.0", "L20"},   // idle, linked: the selected cue
        {5, FileLook::Idle, "<No File Playing>", "2.00", 0, 0, "0.0", "0.0", "<C>"},
    };
    for (const Row& r : rows) {
        const MixerStrip& s = mixer().strip(r.player - 1);
        EXPECT_EQ(s.look, r.look) << r.player;
        EXPECT_EQ(s.fileText, QString::fromLatin1(r.file)) << r.player;
        EXPECT_EQ(s.cueText, QString::fromLatin1(r.cue)) << r.player;
        EXPECT_EQ(s.fader, r.fader) << r.player;
        EXPECT_EQ(s.pan, r.pan) << r.player;
        EXPECT_EQ(s.savedText, QString::fromLatin1(r.saved)) << r.player;
        EXPECT_EQ(s.dbText, QString::fromLatin1(r.db)) << r.player;
        EXPECT_EQ(s.panText, QString::fromLatin1(r.panBox)) << r.player;
        EXPECT_EQ(s.caption, QStringLiteral("Player %1").arg(r.player));
    }
    EXPECT_EQ(mixer().strip(0).markStart, 30);  // the level saved in the cue
    EXPECT_EQ(volume(3), -10000);

    link(false);
    mixer().updateChannel(4);
    EXPECT_EQ(mixer().strip(3).cueText, "--");
    EXPECT_EQ(mixer().strip(3).savedText, "--");
    EXPECT_EQ(mixer().strip(3).fileText, "<No File Playing>");
    EXPECT_EQ(mixer().strip(3).markStart, mixer().strip(3).fader);
}

TEST_F(MixerTest, DrivenMovesWriteNothing) {
    const int16_t c = addCue("1.00");
    play(c, 2, 40);
    fire(c);
    mixer().open();
    engine().autoFadePlayer(7.0, 2);
    const int before = volume(2);
    mixer().changeFader(2, 30.5);
    mixer().changePan(2, -20.5);
    const MixerStrip& s = mixer().strip(1);
    EXPECT_EQ(s.fader, 30);  // halves to even
    EXPECT_EQ(s.dbText, "-15.0");
    EXPECT_EQ(s.pan, -20);
    EXPECT_EQ(s.panText, "L20");
    EXPECT_EQ(volume(2), before);
    EXPECT_EQ(pan(2), 0);
    EXPECT_EQ(event(c, 2).level, 40);
    EXPECT_TRUE(wavePlayers().playerFading[2]);

    mixer().setFaderLinkNP(4, 33);
    mixer().setPanLinkNP(4, 12);
    EXPECT_EQ(mixer().strip(3).fader, 33);
    EXPECT_EQ(mixer().strip(3).markStart, 33);
    EXPECT_EQ(mixer().strip(3).savedText, "-16.5");
    EXPECT_EQ(mixer().strip(3).pan, 12);
    EXPECT_EQ(status(4).level, 0);
}

TEST_F(MixerTest, MidiControllersDriveFadersAsHandMovesWhenSwitchedOn) {
    const int16_t c = addCue("1.00");
    for (int p = 1; p <= 4; ++p) play(c, p, 50);
    fire(c);
    mixer().open();
    link(false);
    struct Row {
        bool on;
        int controller;
        int value;
        int strip;  // 0-based strip that should move, -1: none
        int fader;
    };
    const Row rows[] = {
        {false, 1, 127, -1, 0}, {true, 1, 127, 0, 0},  {true, 2, 0, 1, 100}, {true, 3, 64, 2, 50},
        {true, 4, 1, 3, 99},    {true, 17, 0, -1, 0},  {true, 0, 0, -1, 0},  {true, 4, 128, -1, 0},
        {true, 4, -1, -1, 0},
    };
    for (const Row& r : rows) {
        mixer().setExternalMidi(r.on);
        std::vector<int> before;
        for (int i = 0; i < 16; ++i) before.push_back(mixer().strip(i).fader);
        mixer().midiFader(int16_t(r.controller), int16_t(r.value));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(mixer().strip(i).fader, i == r.strip ? r.fader : before[std::size_t(i)])
                << r.controller << "/" << r.value << " strip " << i;
    }
    EXPECT_EQ(volume(1), 0);
    EXPECT_EQ(volume(2), -10000);
    EXPECT_EQ(status(4).level, 99);
    EXPECT_TRUE(prompter().boxes().empty());

    // Linked, a controller writes the level into the cue as a hand move does.
    link(true);
    mixer().midiFader(3, 127);
    EXPECT_EQ(event(c, 3).level, 0);
    EXPECT_EQ(volume(3), 0);
}

TEST_F(MixerTest, StripClicksReachThePlayerWindowAndTheCueList) {
    fakes.use<Iclist>();
    mixer().open();
    mixer().filePlayingClick(4);
    EXPECT_TRUE(reg().windowShown(WindowId::DSplayer));
    EXPECT_EQ(engine().shownPlayer, 5);
    mixer().escapeKey();
    EXPECT_EQ(calls().filter("clist.press"), QStringList{"clist.pressStop"});
}

// The mixer on recorded players: what a strip shows and what its mute and
// solo set reach the players through their interface alone.
class MixerOnPlayersTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<IDSplayer>();
        cueA = appendCue(show(), QStringLiteral("1.00"));
        cue(show(), cueA).wavRow = takeWavRow(show());
        cuePositions().selectedCue = cueA;
    }
    MixerEngine& mixer() { return dynamic_cast<MixerEngine&>(win<IDSMixer>()); }
    PlayerState& player(int p) { return fakes.of<IDSplayer>().players.at(std::size_t(p)); }
    // Each player's mix in one line: M mute, S solo, s silenced by a solo.
    QString mixes() {
        QStringList out;
        for (int p = 1; p <= 16; ++p) {
            const PlayerMix m = player(p).mix;
            QString f = QString(m.mute ? "M" : "") + (m.solo ? "S" : "") + (m.soloSilenced ? "s" : "");
            out << (f.isEmpty() ? QStringLiteral(".") : f);
        }
        return out.join(' ');
    }
    void link(bool on) {
        if (mixer().linkToOutput() != on) mixer().isolateClick();
    }
    int16_t cueA = 0;
};

TEST_F(MixerOnPlayersTest, StripsShowThePlayersAsTheirInterfaceReportsThem) {
    mixer().open();
    link(false);
    // The strips' own positions first: a player without an output keeps them.
    for (int p = 1; p <= 6; ++p) mixer().setFader(p - 1, 8);
    for (int p = 1; p <= 6; ++p) mixer().setPan(p - 1, 5);
    auto playing = [&](int p, bool paused, bool output, double level, float pan, PlayerMix mix) {
        PlayerState& s = player(p);
        s = PlayerState{};
        s.active = true;
        s.paused = paused;
        s.title = QStringLiteral("p%1.wav").arg(p);
        s.lastCue = cueA;
        s.hasOutput = output;
        s.outputLevel = level;
        s.outputPan = pan;
        s.mix = mix;
    };
    playing(1, false, false, 60, 50, {});            // no output yet: fader and pan kept
    playing(2, true, true, 37.4, -20.5, {});         // the output's level and pan, halves to even
    playing(3, false, true, 10, 100.4, {true, false, false, 55});  // muted: the kept level
    playing(4, false, true, 12, 0, {true, true, false, 55});       // muted but soloed: it sounds
    player(5).mix = {false, false, true, 70};                      // idle, silenced by a solo
    player(6).mix = {false, false, false, 70};                     // idle
    for (int p = 1; p <= 6; ++p) mixer().updateChannel(int16_t(p));

    const struct {
        int player;
        FileLook look;
        const char *file, *cue;
        int fader, pan;
    } rows[] = {
        {1, FileLook::Playing, "p1.wav", "1.00", 8, 5},    {2, FileLook::Paused, "p2.wav", "1.00", 37, -20},
        {3, FileLook::Playing, "p3.wav", "1.00", 55, 100}, {4, FileLook::Playing, "p4.wav", "1.00", 12, 0},
        {5, FileLook::Idle, "<No File Playing>", "--", 70, 5}, {6, FileLook::Idle, "<No File Playing>", "--", 8, 5},
    };
    for (const auto& r : rows) {
        const MixerStrip& s = mixer().strip(r.player - 1);
        EXPECT_EQ(s.look, r.look) << r.player;
        EXPECT_EQ(s.fileText, r.file) << r.player;
        EXPECT_EQ(s.cueText, r.cue) << r.player;
        EXPECT_EQ(s.fader, r.fader) << r.player;
        EXPECT_EQ(s.pan, r.pan) << r.player;
    }
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(MixerOnPlayersTest, MuteSoloAndFaderMovesSetThePlayersMix) {
    mixer().open();
    link(false);
    mixer().setFader(2, 30);
    EXPECT_EQ(player(3).mix.level, 30);
    mixer().muteClick(2);
    EXPECT_EQ(mixes(), ". . M . . . . . . . . . . . . .");
    mixer().soloClick(4);
    EXPECT_EQ(mixes(), "s s Ms s S s s s s s s s s s s s");
    // Another solo without Solo Add takes over; the first is silenced.
    mixer().soloClick(6);
    EXPECT_EQ(mixes(), "s s Ms s s s S s s s s s s s s s");
    EXPECT_FALSE(mixer().strip(4).soloLit);
    // Its unsolo with no other solo left lets every player sound but the muted one.
    mixer().soloClick(6);
    EXPECT_EQ(mixes(), ". . M . . . . . . . . . . . . .");
    mixer().soloAddClick();
    mixer().soloClick(0);
    mixer().soloClick(1);
    EXPECT_EQ(mixes(), "S S Ms s s s s s s s s s s s s s");
    mixer().soloOffClick();
    EXPECT_EQ(mixes(), ". . M . . . . . . . . . . . . .");
    mixer().muteOffClick();
    EXPECT_EQ(mixes(), ". . . . . . . . . . . . . . . .");
    // The level a silenced player returns to is its strip's.
    EXPECT_EQ(player(3).mix.level, 30);

    // A move on a fading player stops its fade, and only its.
    fakes.of<IDSplayer>().fading[5] = true;
    calls().clear();
    mixer().setFader(3, 40);
    mixer().setFader(4, 40);
    EXPECT_EQ(calls().filter("stopFade"), QStringList{"DSplayer.stopFade(5)"});
    EXPECT_EQ(player(5).mix.level, 40);
}

}  // namespace
}  // namespace zel::test
