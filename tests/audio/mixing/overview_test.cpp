// The overview's rows and bars for each player state and cue event, and
// the refresh rules: every second stream tick, fades, the fast wind.

#include "audio/mixing/mixertest.h"
#include "audio/mixing/overview.h"
#include "audio/mixing/overviewview.h"
#include "core/settings.h"

#include <QTreeWidget>

namespace zel::test {
namespace {

using namespace overview;

// The text helpers are called directly here, with no model, fixture or engine behind them.
TEST(OverviewTextTest, NumbersTimesAndPercentages) {
    EXPECT_EQ(twoDigit(0), "00");
    EXPECT_EQ(twoDigit(5), "05");
    // Padding sets a minimum width of two digits and cuts nothing, so 125 keeps its three digits.
    EXPECT_EQ(twoDigit(125), "125");
    // The first argument is elapsed time in seconds, the other two are the length in minutes and
    // seconds: 75 is 1 * 60 + 15, giving 01:15. Minutes don't roll over into hours, so 6000
    // seconds reads 100:00.
    EXPECT_EQ(timeText(75, 3, 5), "01:15 / 03:05");
    EXPECT_EQ(timeText(6000, 100, 0), "100:00 / 100:00");
    // Tick 1 of 3 gives 33 and 150 of 100 is capped at 100. With zero steps the result is 100 even
    // at tick 0, while tick 0 of a real fade gives an empty text instead of "0".
    const struct {
        int tick, steps;
        const char* text;
    } fades[] = {{0, 100, ""}, {45, 100, "45"}, {1, 3, "33"}, {150, 100, "100"}, {7, 0, "100"}, {0, 0, "100"}};
    for (const auto& f : fades) EXPECT_EQ(percentText(fadePercent(f.tick, f.steps)), f.text) << f.tick << "/" << f.steps;
    EXPECT_EQ(fadeTimeText(5.0f), "5");
    EXPECT_EQ(fadeTimeText(2.5f), "2.5");
    // 0.1f has no exact binary value, so the text has to be rounded to a float's precision or
    // stray digits would show.
    EXPECT_EQ(fadeTimeText(0.1f), "0.1");
}

TEST(OverviewTextTest, IdleRowByTheSelectedCuesEvent) {
    // Each event gets the length 3:05, whatever its action, so a row expecting 00:00 proves that
    // the length was ignored. The path stays empty, which means the file column has to come from
    // the title.
    auto ev = [](const char* title, int16_t action, bool loop = false, float fade = 0) {
        WavEvent e;
        e.title = QString::fromLatin1(title);
        e.action = action;
        e.loop = loop;
        e.fadeTime = fade;
        e.lengthMins = 3;
        e.lengthSecs = 5;
        return e;
    };
    // A fade shows its time in both columns, even when the event carries a title such as x.wav. A
    // Play without a title and the action value 7 both leave the file column empty and the times
    // at zero.
    const struct {
        WavEvent event;
        const char *file, *progress;
    } rows[] = {
        {ev("intro.wav", kWavPlay, true), "intro.wav[LOOP]", "00:00 / 03:05"},
        {ev("intro.wav", kWavPlay), "intro.wav", "00:00 / 03:05"},
        {ev("", kWavStop), "-- STOP --", "00:00 / 00:00"},
        {ev("", kWavFade, false, 2.5f), "-- FADE: 2.5s --", "2.5s"},
        {ev("x.wav", kWavFade, false, 5), "-- FADE: 5s --", "5s"},
        {ev("", kWavPause), "-- PAUSE --", "00:00 / 00:00"},
        {ev("", kWavResume), "-- RESUME --", "00:00 / 00:00"},
        {ev("", kWavPlay), "", "00:00 / 00:00"},
        {ev("", 7), "", "00:00 / 00:00"},
    };
    for (const auto& r : rows) {
        const IdleTexts t = idleTexts(r.event);
        EXPECT_EQ(t.file, r.file) << r.file;
        EXPECT_EQ(t.progress, r.progress) << r.file;
    }
}

// Builds on the mixer fixture for its show, cues and events. The two helpers below write the
// engine's state directly, so a test gets exact positions and fade ticks without running the
// device.
class OverviewModelTest : public MixerTest {
protected:
    void SetUp() override {
        // The base set-up has to come first: it creates the wave file whose path play() copies
        // into events.
        MixerTest::SetUp();
        // Set before a test builds its model, since the number of rows follows this value.
        show().playersShown = 8;
        cueA = addCue("1.00");
        cueB = addCue("2.00");
        select(cueA);
    }
    // A player as the engine leaves it while it plays.
    void active(int p, const char* title, float posBytes = 1000, float lengthBytes = 4000, int blocks = 75) {
        const auto i = std::size_t(p);
        wavePlayers().playerActive[i] = true;
        status(p).title = QString::fromLatin1(title);
        status(p).lengthMins = 3;
        status(p).lengthSecs = 5;
        // The byte position and length feed the bar, while blocksPlayed feeds the time column as
        // seconds (75 reads 01:15). They are independent here, so a test can move one without the
        // other.
        ZelDSound::wave(p).playPosBytes = posBytes;
        ZelDSound::wave(p).playLengthBytes = lengthBytes;
        ZelDSound::wave(p).blocksPlayed = blocks;
    }
    // Sets the fade state alone; the player must also be made active to be shown as fading.
    void fading(int p, int tick, int steps) {
        wavePlayers().playerFading[std::size_t(p)] = true;
        wavePlayers().fadeTick[std::size_t(p)] = int16_t(tick);
        wavePlayers().fadeSteps[std::size_t(p)] = int16_t(steps);
    }
    int16_t cueA = 0, cueB = 0;
};

TEST_F(OverviewModelTest, ActiveBarsTakeTheirStatesLookIdleRowsTheSelectedCue) {
    active(1, "a.wav");
    status(1).paused = true;
    active(2, "b.wav");
    fading(2, 10, 100);
    active(3, "c.wav");
    status(3).loop = 1;
    active(4, "d.wav");
    play(cueA, 5).loop = true;
    event(cueB, 5).action = kWavStop;
    OverviewModel m;
    const QColor highlight(0, 0, 128);
    // The look is chosen before the refresh, to show that the refresh leaves the selected
    // background in place.
    m.selectLook(2, highlight);
    m.updatedslist();

    // A fade changes the text to red but keeps the green bar; a pause changes the bar to yellow
    // but keeps the black text.
    const struct {
        int player;
        QColor text, bar;
        const char* caption;
    } looks[] = {{1, kBlack, kLightYellow, "a.wav [PAUSED]"},
                 {2, kRed, kLightGreen, "b.wav [FADING]"},
                 {3, kBlack, kLightGreen, "c.wav [LOOPING]"},
                 {4, kBlack, kLightGreen, "d.wav [PLAYING]"}};
    for (const auto& l : looks) {
        const OverviewBar& b = m.bar(l.player);
        EXPECT_TRUE(b.visible) << l.player;
        EXPECT_EQ(b.caption, l.caption);
        EXPECT_EQ(b.textOverBack, l.text) << l.player;
        EXPECT_EQ(b.textOverBar, l.text) << l.player;
        EXPECT_EQ(b.bar, l.bar) << l.player;
        // The bar's caption carries the title of an active player, so the file cell beneath it is
        // empty.
        EXPECT_EQ(m.row(l.player).file, "");
    }
    // The selection's background stays under the state's text colour.
    EXPECT_EQ(m.bar(2).background, highlight);
    EXPECT_EQ(m.bar(1).background, kWhite);
    EXPECT_FALSE(m.bar(5).visible);
    EXPECT_EQ(m.row(5).file, "t.wav[LOOP]");
    EXPECT_EQ(m.caption, "WavPlayer File Overview - Cue 1.00");

    // Another cue changes the idle rows and the caption, not the active ones.
    select(cueB);
    m.updatedslist();
    EXPECT_EQ(m.row(5).file, "-- STOP --");
    EXPECT_EQ(m.bar(4).caption, "d.wav [PLAYING]");
    EXPECT_EQ(m.caption, "WavPlayer File Overview - Cue 2.00");

    // A player that stops hides its bar and empties its value.
    m.updateposition();
    // The tick just before gave bar 4 the value 1000, so the zero checked below is a real change.
    wavePlayers().playerActive[4] = false;
    m.updatedslist();
    EXPECT_FALSE(m.bar(4).visible);
    EXPECT_EQ(m.bar(4).value, 0);
}

TEST_F(OverviewModelTest, RowsFollowPlayersShownAndNames) {
    for (int shown : {4, 8, 12, 16}) {
        show().playersShown = int16_t(shown);
        // A new model is built for each count, because its rows are laid out for the number of
        // players shown at that time.
        OverviewModel m;
        ASSERT_EQ(int(m.rows.size()), shown);
        EXPECT_EQ(m.row(shown).name, QString::number(shown));
        EXPECT_EQ(m.row(shown).progress, "00:00 / 00:00");
    }
    show().playersShown = 40;  // outside 4..16
    EXPECT_EQ(OverviewModel::playersShown(), 16);
    settings().useWaveNames = true;
    // Names are indexed from 0 and rows from 1, so entry 2 belongs to player 3.
    show().playerNames[2] = "Drums";
    OverviewModel named;
    EXPECT_EQ(named.row(3).name, "Drums");
}

TEST_F(OverviewModelTest, PositionWorksOnEverySecondTickOnlyWritingWhatDiffers) {
    active(1, "a.wav", 1000, 4000, 75);
    OverviewModel m;
    m.updatedslist();
    // The first call on a new model does the work; the calls after it alternate between skipped
    // and working.
    m.updateposition();
    EXPECT_EQ(m.row(1).progress, "01:15 / 03:05");
    EXPECT_EQ(m.bar(1).maximum, 4000);
    EXPECT_EQ(m.bar(1).value, 1000);
    EXPECT_EQ(m.row(2).progress, "00:00 / 00:00");  // idle rows are skipped

    ZelDSound::wave(1).blocksPlayed = 76;
    m.updateposition();  // the skipped tick
    EXPECT_EQ(m.row(1).progress, "01:15 / 03:05");
    m.updateposition();
    EXPECT_EQ(m.row(1).progress, "01:16 / 03:05");

    // Nothing changed: the next working tick writes nothing.
    m.updateposition();
    // Taken after a skipped tick, so the next call is a working one and an unchanged count means
    // that it found nothing to write.
    const auto before = m.changes;
    m.updateposition();
    EXPECT_EQ(m.changes, before);

    // At or past the end of the data the bar is full, never above it.
    ZelDSound::wave(1).playPosBytes = 4100;
    // The last call was a working one, so this one is skipped and the next sees position 4100,
    // which is held at the maximum of 4000.
    m.updateposition();
    m.updateposition();
    EXPECT_EQ(m.bar(1).value, 4000);
}

TEST_F(OverviewModelTest, FadeProgressGoesToTheCaptionOrTheTimeColumn) {
    // With useProgress on, the percentage goes into the caption and the time column keeps the
    // position; with it off, the percentage replaces the time. At tick 0 the number is empty,
    // which leaves a bare "%".
    const struct {
        bool useProgress;
        int tick, steps;
        const char *caption, *progress;
    } rows[] = {
        {true, 45, 100, "a.wav [FADING 45%]", "01:15 / 03:05"},
        {true, 0, 100, "a.wav [FADING %]", "01:15 / 03:05"},
        {true, 130, 100, "a.wav [FADING 100%]", "01:15 / 03:05"},
        {true, 3, 0, "a.wav [FADING 100%]", "01:15 / 03:05"},
        {false, 45, 100, "a.wav [FADING]", "45%"},
        {false, 0, 100, "a.wav [FADING]", "%"},
        {false, 130, 100, "a.wav [FADING]", "100%"},
        {false, 3, 0, "a.wav [FADING]", "100%"},
    };
    for (const auto& r : rows) {
        settings().dsUseProgress = r.useProgress;
        active(1, "a.wav");
        fading(1, r.tick, r.steps);
        // A new model each round makes its single updateposition call a working tick, not a
        // skipped one.
        OverviewModel m;
        m.updatedslist();
        m.updateposition();
        EXPECT_EQ(m.bar(1).caption, r.caption) << r.useProgress << " " << r.tick;
        EXPECT_EQ(m.row(1).progress, r.progress) << r.useProgress << " " << r.tick;
    }
    // A paused player whose fade still runs: paused look, fading caption.
    settings().dsUseProgress = true;
    status(1).paused = true;
    fading(1, 45, 100);
    OverviewModel m;
    m.updatedslist();
    // Pause wins over fade for the bar's colour, while the caption still follows the fade.
    EXPECT_EQ(m.bar(1).bar, kLightYellow);
    m.updateposition();
    EXPECT_EQ(m.bar(1).caption, "a.wav [FADING 45%]");
}

// The wave engine's stream tick reaches the shown window: the playing row's
// time and bar follow the file.
TEST_F(OverviewModelTest, TheStreamTickRefreshesTheShownWindow) {
    // A real cue is fired here instead of faking the state, so the position comes from the
    // engine's own stream.
    play(cueA, 2);
    fire(cueA);
    reg().showWindow(WindowId::dslist);
    reg().setWindowShown(WindowId::dslist, true);
    // The cast gives null if the window isn't loaded or has another type, and the assertion then
    // ends the test before the pointer is used.
    auto* w = dynamic_cast<dslist*>(reg().loadedWindow(WindowId::dslist));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->bar(2)->shown().caption, "t.wav [PLAYING]");
    const int32_t before = w->bar(2)->shown().value;
    run(2100);
    // Tree items count from 0, so player 2 is item 1; column 2 holds the time.
    EXPECT_EQ(w->dslv->topLevelItem(1)->text(2), "00:02 / 00:10");
    EXPECT_GT(w->bar(2)->shown().value, before);
    EXPECT_EQ(w->bar(2)->shown().maximum, int32_t(ZelDSound::wave(2).playLengthBytes));
}

TEST_F(OverviewModelTest, FastWindShowsOrangeBarsAndWindTimesUntilItEnds) {
    // Four rows leave player 9 without one, though its bar can still be addressed.
    show().playersShown = 4;
    active(2, "a.wav", 1000, 4000, 75);
    active(9, "b.wav", 1000, 4000, 75);
    OverviewModel m;
    m.updatedslist();
    m.enSearchMode();
    // The arguments are the player, the position in bytes for the bar and the seconds for the time
    // column: 130 reads 02:10.
    m.searchUpdate(2, 3000, 130);
    m.searchUpdate(9, 5000, 200);  // no row: only its bar's colour
    EXPECT_EQ(m.bar(2).bar, kOrange);
    EXPECT_EQ(m.bar(2).value, 3000);
    EXPECT_EQ(m.row(2).progress, "02:10 / 03:05");
    EXPECT_EQ(m.bar(9).bar, kOrange);
    EXPECT_EQ(m.bar(9).value, 4000);  // beyond the data: full
    // No tick refreshes during the wind.
    m.updateposition();
    m.updateposition();
    EXPECT_EQ(m.row(2).progress, "02:10 / 03:05");
    // Ticks during the wind don't advance the alternation either, so the first tick after it is a
    // working one.
    EXPECT_FALSE(m.skipTick);

    m.disSearchMode();
    // This refresh brings back the green bar; the time column waits for the next tick, which reads
    // blocksPlayed again, still 75.
    m.updatedslist();
    EXPECT_EQ(m.bar(2).bar, kLightGreen);
    m.updateposition();
    EXPECT_EQ(m.row(2).progress, "01:15 / 03:05");
}

}  // namespace
}  // namespace zel::test
