// The WavPlayer window: editing a player's event in the selected cue, its
// transport, level and pan, on the offline device with virtual time.

#include "api/iclist.h"
#include "api/idslist.h"
#include "api/idsmixer.h"
#include "api/iexpandedview.h"
#include "api/iwavedisplay.h"
#include "audio/engine/dsplayerview.h"
#include "audio/engine/wavetest.h"
#include "core/positions.h"
#include "core/settings.h"
#include "cues/showbuilder.h"
#include "fakes/clist.h"
#include "fakes/dslist.h"
#include "fakes/dsmixer.h"
#include "fakes/expandedview.h"
#include "fakes/wavedisplay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <functional>

namespace zel::test {
namespace {

using namespace ZelDSound;

class EditorTest : public WaveTest {
protected:
    void SetUp() override {
        WaveTest::SetUp();
        fakes.use<IExpandedView>();
        fakes.use<Iclist>();
        fakes.use<Idslist>();
        mixer = &fakes.use<IDSMixer>();
        fakes.use<IwaveDisplay>();
        view = reg().get<DSplayer>(WindowId::DSplayer);
        ASSERT_NE(view, nullptr);
    }
    int16_t addCue(const char* number, bool withRow = false) {
        const int16_t c = appendCue(show(), QString::fromLatin1(number));
        if (withRow) cue(show(), c).wavRow = takeWavRow(show());
        return c;
    }
    void select(int16_t c) {
        cuePositions().selectedCue = c;
        engine().updatedsplayer();
    }
    int16_t row(int16_t c) { return cue(show(), c).wavRow; }
    WavEvent& event(int16_t c, int p) { return show().wavEvents.edit(p, row(c)); }
    WavEvent& playEvent(int16_t c, int p, const QString& path, int16_t level = 0) {
        WavEvent& e = event(c, p);
        e.title = QFileInfo(path).fileName();
        e.path = path;
        e.level = level;
        return e;
    }
    QString fiveSeconds() { return file("five.wav", wav(Fmt{}, stereo16(5 * 48000))); }
    void chooseFile(const QString& path) {
        prompter().textAnswers.push_back(path);
        view->openfile_Click();
    }
    // The expanded view's calls recorded since the last look.
    QStringList expanded() {
        QStringList out;
        for (const QString& c : calls())
            if (c.endsWith(QLatin1String("expanded"))) out << c.mid(6);
        calls().clear();
        return out;
    }
    void key(QWidget* w, int k, const QString& text = QString()) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &e);
    }
    void mouse(QWidget* w, QEvent::Type type, double x) {
        QMouseEvent e(type, QPointF(x, 2), w->mapToGlobal(QPointF(x, 2)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    bool active(int p) { return wavePlayers().playerActive[std::size_t(p)]; }
    PlayerStatus& status(int p) { return wavePlayers().playerStatus[std::size_t(p)]; }
    double atten(int p) { return wavePlayers().playerAtten[std::size_t(p)]; }

    DSplayer* view = nullptr;
    FakeDSMixer* mixer = nullptr;
};

// A cue's wave row comes with the first event that needs one, newest free
// row first, and goes back when its last event is empty again; the expanded
// view hears of each row added or removed.
TEST_F(EditorTest, WaveRowsAreTakenAndGivenBackWithTheExpandedRows) {
    settings().expandedView = true;
    const int16_t other = addCue("1.00", true);
    const int16_t c = addCue("2.00");
    const int16_t older = takeWavRow(show());
    const int16_t newest = takeWavRow(show());
    releaseWavRow(older);
    releaseWavRow(newest);
    select(c);
    calls().clear();
    const QString good = fiveSeconds();
    const QString bad = file("bad.wav", Bytes{'n', 'o', 't', ' ', 'w', 'a', 'v', 'e'});

    struct Step {
        const char* what;
        std::function<void()> act;
        bool hasRow;
        QStringList calls;
    };
    const std::vector<Step> steps = {
        {"Loop ticked on a Play: nothing stored", [&] { view->Loopcheck->setChecked(true); }, false, {}},
        {"Stop takes the newest free row", [&] { view->actioncombo->setCurrentIndex(kWavStop); }, true, {"addexpanded"}},
        {"Stop to Fade redraws", [&] { view->actioncombo->setCurrentIndex(kWavFade); }, true, {"editexpanded"}},
        {"Fade back to an empty Play gives the row back",
         [&] { view->actioncombo->setCurrentIndex(kWavPlay); }, false, {"delexpanded"}},
        // Showing the event again (after the stop that comes before a file is
        // read, and after a clear) redraws the rows in place.
        {"a refused file leaves no row", [&] { chooseFile(bad); }, false, {"editexpanded"}},
        {"a file takes a row and adds its line", [&] { chooseFile(good); }, true, {"editexpanded", "addexpanded"}},
        {"Clear empties it and gives the row back",
         [&] { engine().Clear_click(); },
         false,
         {"editexpanded", "delexpanded"}},
        {"Clear of an empty Play does nothing", [&] { engine().Clear_click(); }, false, {}},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(row(c) != 0, s.hasRow) << s.what;
        if (s.hasRow) {
            EXPECT_EQ(row(c), newest) << s.what;
        }
        EXPECT_EQ(expanded().join(','), s.calls.join(',')) << s.what;
    }
    // Given back rows keep what they hold; the other cue's row was never touched.
    EXPECT_EQ(show().freeWavRows.back(), newest);
    EXPECT_NE(row(other), 0);
    EXPECT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().lastBox()->text, "The selected file is either corrupt or is in an incompatible format!");
    EXPECT_EQ(prompter().lastBox()->title, "Zel DirectSound");
}

// A refused file (a 24-bit WAV) leaves an empty event as it was: no default
// level, whether or not another player keeps the cue's row.
TEST_F(EditorTest, ARefusedFileLeavesAnEmptyEventAsItWas) {
    settings().defaultLevel = 1;
    const QString deep = file("deep.wav", wav(Fmt{.bits = 24}, Bytes(48000 * 6, 1)));
    for (const bool rowKept : {false, true}) {
        SCOPED_TRACE(rowKept ? "another player keeps the row" : "no row");
        const int16_t c = addCue(rowKept ? "2.00" : "1.00", rowKept);
        if (rowKept) playEvent(c, 2, QStringLiteral("/x/other.wav"), 30);
        select(c);
        engine().dslistselect(1);
        const WavEvent before = rowKept ? event(c, 1) : WavEvent{};
        chooseFile(deep);
        EXPECT_EQ(prompter().lastBox()->text, "The selected file is either corrupt or is in an incompatible format!");
        EXPECT_EQ(view->volslider->value(), 0);
        EXPECT_EQ(row(c) != 0, rowKept);
        if (rowKept) {
            EXPECT_EQ(event(c, 1).level, before.level);
            EXPECT_TRUE(event(c, 1).path.isEmpty());
            EXPECT_EQ(event(c, 2).path, "/x/other.wav");
        }
    }
}

// The show file keeps one Windows-1252 byte per character: a file whose
// path has other characters is refused with a box naming the path and those
// characters, and the cue keeps its file; Western accents attach as they are.
TEST_F(EditorTest, AFileWhosePathTheShowCannotHoldIsRefused) {
    const int16_t c = addCue("1.00", true);
    playEvent(c, 1, fiveSeconds(), 30);
    select(c);
    engine().dslistselect(1);
    const WavEvent before = event(c, 1);
    const QString polish = file("Łódź dźwięk 500.wav", wav(Fmt{}, stereo16(48000)));
    chooseFile(polish);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().lastBox()->title, "WavPlayer");
    EXPECT_TRUE(prompter().lastBox()->text.contains(polish)) << prompter().lastBox()->text.toStdString();
    EXPECT_TRUE(prompter().lastBox()->text.contains(QStringLiteral("Ł ź ę"))) << prompter().lastBox()->text.toStdString();
    EXPECT_EQ(event(c, 1), before);

    const QString western = file("Crème brûlée à la Müller.wav", wav(Fmt{}, stereo16(48000)));
    chooseFile(western);
    EXPECT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(event(c, 1).path, western);
    EXPECT_EQ(event(c, 1).title, QStringLiteral("Crème brûlée à la Müller.wav"));
}

// The header cue carries no events: a file is refused with the box, and no
// other edit gives it a row.
TEST_F(EditorTest, TheHeaderCueTakesNoEvents) {
    select(0);
    view->actioncombo->setCurrentIndex(kWavStop);
    view->volslider->setValue(40);
    chooseFile(fiveSeconds());
    EXPECT_EQ(row(0), 0);
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().lastBox()->text, "Cannot add data to default header cue!");
    EXPECT_EQ(prompter().lastBox()->title, "WavPlayer");
    EXPECT_EQ(prompter().fileDialogFolders.size(), 0u);
}

// A new Fade looks back through the running order for the level the player
// had; without one it takes the default level, and the fade time becomes 5.
TEST_F(EditorTest, ANewFadeTakesThePreviousLevel) {
    const int16_t c3 = addCue("3.00", true);
    const int16_t c4 = addCue("4.00", true);
    const int16_t c5 = addCue("5.00", true);
    const int16_t c6 = addCue("6.00");
    // One player per case; an early Play at cue 3 for each shows that the
    // search stops at the nearest match.
    struct Case {
        const char* what;
        int16_t defaultLevel;
        std::function<void(int p)> earlier;
        int slider;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"a Play of a file", 1, [&](int p) { playEvent(c4, p, QStringLiteral("/x/a.wav"), 30); }, 30,
         "<Level from File at Cue 4.00>"},
        {"a Fade, past a Stop", 1,
         [&](int p) {
             event(c4, p).action = kWavFade;
             event(c4, p).level = 40;
             event(c5, p).action = kWavStop;
         },
         40, "<Level from Fade at Cue 4.00>"},
        {"a fade to silence", 1,
         [&](int p) {
             event(c4, p).action = kWavFade;
             event(c4, p).level = 100;
         },
         12, "<Previous fade includes STOP>"},
        {"nothing earlier", 2, [&](int p) { event(c3, p) = WavEvent{}; }, 24, "<No previous level data>"},
    };
    int p = 0;
    for (const Case& k : cases) {
        ++p;
        playEvent(c3, p, QStringLiteral("/x/early.wav"), 70);
        k.earlier(p);
        settings().defaultLevel = k.defaultLevel;
        select(c6);
        engine().dslistselect(int16_t(p));
        view->actioncombo->setCurrentIndex(kWavFade);
        EXPECT_EQ(view->volslider->value(), k.slider) << k.what;
        EXPECT_EQ(view->wavename->text(), k.text) << k.what;
        EXPECT_EQ(view->fadetime->text(), "5") << k.what;
        ASSERT_NE(row(c6), 0) << k.what;
        EXPECT_EQ(event(c6, p).level, k.slider) << k.what;
        EXPECT_EQ(event(c6, p).fadeTime, 5.0f) << k.what;
        EXPECT_EQ(event(c6, p).action, kWavFade) << k.what;
    }
}

// Auto-follow only for a Play of a file or a Fade that takes time, one
// player per cue.
TEST_F(EditorTest, AutoFollowIsAllowedOnAFileOrATimedFadeAndOnePlayerPerCue) {
    const int16_t c = addCue("1.00", true);
    const int16_t bare = addCue("2.00");
    struct Case {
        const char* what;
        int16_t cue;
        std::function<void(WavEvent&)> set;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"Play of a file", c, [](WavEvent& e) { e.title = "a.wav", e.path = "/a.wav"; }, true},
        {"Fade of 5 s", c, [](WavEvent& e) { e.action = kWavFade, e.fadeTime = 5; }, true},
        {"Fade of 0 s", c, [](WavEvent& e) { e.action = kWavFade; }, false},
        {"Stop", c, [](WavEvent& e) { e.action = kWavStop; }, false},
        {"Pause", c, [](WavEvent& e) { e.action = kWavPause; }, false},
        {"Resume", c, [](WavEvent& e) { e.action = kWavResume; }, false},
        {"empty Play", c, [](WavEvent&) {}, false},
        {"no row", bare, [](WavEvent&) {}, false},
    };
    for (const Case& k : cases) {
        if (row(k.cue)) {
            event(k.cue, 1) = WavEvent{};
            k.set(event(k.cue, 1));
        }
        select(k.cue);
        calls().clear();
        view->autofollow->setChecked(true);
        EXPECT_EQ(view->autofollow->isChecked(), k.allowed) << k.what;
        if (row(k.cue)) {
            EXPECT_EQ(event(k.cue, 1).autoFollow, k.allowed) << k.what;
        }
        EXPECT_EQ(calls().contains("clist.showLink(true)"), k.allowed) << k.what;
        view->autofollow->setChecked(false);
    }
    // Ticked on player 2, it leaves player 1.
    event(c, 1) = WavEvent{};
    playEvent(c, 1, "/a.wav").autoFollow = true;
    playEvent(c, 2, "/b.wav");
    select(c);
    engine().dslistselect(2);
    view->autofollow->setChecked(true);
    EXPECT_FALSE(event(c, 1).autoFollow);
    EXPECT_TRUE(event(c, 2).autoFollow);
    // Unticked with no other player following, the link goes.
    calls().clear();
    view->autofollow->setChecked(false);
    EXPECT_FALSE(event(c, 2).autoFollow);
    EXPECT_EQ(calls(), QStringList{"clist.showLink(false)"});
}

// The fade time box takes digits and one point, at most three characters,
// and reads back within 0..600; a time that reads as 0 ends the auto-follow.
TEST_F(EditorTest, FadeTimeKeysAndFocus) {
    const int16_t c = addCue("1.00", true);
    playEvent(c, 1, "/a.wav").fadeTime = 5;
    event(c, 1).autoFollow = true;
    select(c);
    QLineEdit* box = view->fadetime;
    struct Case {
        QString before;
        int key;
        QString text;
        QString after;
    };
    const std::vector<Case> typed = {
        {"5", Qt::Key_A, "a", "5"},         {"5", Qt::Key_Period, ".", "5."}, {".5", Qt::Key_3, "3", ".5"},
        {"12", Qt::Key_3, "3", "123"},       {"123", Qt::Key_4, "4", "123"}, {"5", Qt::Key_Backspace, "\b", "0"},
        {"25", Qt::Key_Backspace, "\b", "2"},
    };
    for (const Case& k : typed) {
        box->setText(k.before);
        box->setCursorPosition(int(k.before.size()));
        key(box, k.key, k.text);
        EXPECT_EQ(box->text(), k.after) << k.before.toStdString() << " + " << k.text.toStdString();
    }
    box->setText("5");
    key(box, Qt::Key_Backspace, "\b");
    EXPECT_EQ(box->selectedText(), "0");

    const std::vector<std::pair<QString, QString>> left = {{"750", "600"}, {"", "0"}, {"45", "45"}};
    for (const auto& [text, after] : left) {
        box->setText(text);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(box, &out);
        EXPECT_EQ(box->text(), after) << text.toStdString();
    }
    EXPECT_EQ(event(c, 1).fadeTime, 45.0f);
    // A text that does not read as a number leaves the stored time.
    box->setText("..");
    EXPECT_EQ(event(c, 1).fadeTime, 45.0f);
    // Reading as 0 (here "."), the auto-follow ends, whatever the action.
    event(c, 1).autoFollow = true;
    select(c);
    calls().clear();
    box->setText(".");
    EXPECT_FALSE(event(c, 1).autoFollow);
    EXPECT_FALSE(view->autofollow->isChecked());
    EXPECT_TRUE(calls().contains("clist.showLink(false)"));
}

// Showing an event stores nothing and never moves the output of a player
// that plays; moving the controls afterwards does.
TEST_F(EditorTest, ShowingAnEventNeitherSavesNorMovesAPlayingOutput) {
    const int16_t c1 = addCue("1.00", true);
    const int16_t c2 = addCue("2.00", true);
    const int16_t c3 = addCue("3.00");
    playEvent(c1, 1, fiveSeconds(), 10);
    WavEvent& fade = event(c2, 1);
    fade.action = kWavFade;
    fade.level = 50;
    fade.pan = 30;
    fade.fadeTime = 5;
    const WavEvent before = fade;
    const std::size_t freeRows = show().freeWavRows.size();
    select(c1);
    engine().cuePlay(c1);
    ASSERT_TRUE(active(1));
    EXPECT_EQ(atten(1), faderToDB(10));

    for (int16_t c : {c2, c3, c1, c2}) select(c);
    EXPECT_EQ(atten(1), faderToDB(10));
    EXPECT_EQ(status(1).level, 10);
    EXPECT_NEAR(getPlayerPan(1), 0, 0.5);
    EXPECT_EQ(event(c2, 1), before);
    EXPECT_EQ(row(c3), 0);
    EXPECT_EQ(show().freeWavRows.size(), freeRows);
    EXPECT_EQ(view->volslider->value(), 50);
    EXPECT_EQ(view->pan->text(), "R30");

    view->volslider->setValue(24);
    EXPECT_EQ(atten(1), 12);
    EXPECT_EQ(event(c2, 1).level, 24);
}

// Play loads the event's file, writes its measured length into the show and
// lights the buttons; Pause toggles; Stop resets the display.
TEST_F(EditorTest, PlayPauseAndStopButtons) {
    const int16_t c = addCue("1.00", true);
    playEvent(c, 1, fiveSeconds(), 12).pan = -20;
    select(c);
    const auto faces = [&] {
        return std::vector<QColor>{DSplayer::faceOf(view->play), DSplayer::faceOf(view->pause),
                                   DSplayer::faceOf(view->stopS)};
    };
    const QColor face;
    EXPECT_EQ(faces(), (std::vector<QColor>{face, face, DSplayer::kStopped}));
    EXPECT_EQ(view->position->text(), "00:00 / 00:00");

    view->play->click();
    ASSERT_TRUE(active(1));
    EXPECT_EQ(faces(), (std::vector<QColor>{DSplayer::kPlaying, face, face}));
    EXPECT_EQ(event(c, 1).lengthSecs, 5);
    EXPECT_EQ(event(c, 1).lengthMins, 0);
    EXPECT_EQ(atten(1), faderToDB(12));
    EXPECT_NEAR(getPlayerPan(1), -20, 0.5);
    EXPECT_EQ(status(1).rootCue, c);
    EXPECT_TRUE(engine().dstr->enabled());
    run(1050);
    EXPECT_EQ(view->fileplaying->text(), "five.wav");
    EXPECT_EQ(view->position->text(), "00:01 / 00:05");

    view->pause->click();
    EXPECT_TRUE(status(1).paused);
    EXPECT_EQ(faces(), (std::vector<QColor>{face, DSplayer::kPaused, face}));
    view->pause->click();
    EXPECT_FALSE(status(1).paused);
    EXPECT_EQ(faces(), (std::vector<QColor>{DSplayer::kPlaying, face, face}));

    view->stopS->click();
    EXPECT_FALSE(active(1));
    EXPECT_EQ(faces(), (std::vector<QColor>{face, face, DSplayer::kStopped}));
    EXPECT_EQ(view->position->text(), "00:00 / 00:05");
    EXPECT_EQ(view->fileprogress->value(), 0);
    EXPECT_EQ(view->fileplaying->text(), "<No File Playing>");

    // A missing file: nothing, and no box.
    event(c, 1).path = QStringLiteral("/nowhere/gone.wav");
    view->play->click();
    view->pause->click();
    EXPECT_FALSE(active(1));
    EXPECT_TRUE(prompter().records.empty());
}

// The inspect button opens the waveform viewer on the shown player's event
// in the selected cue's row, only when that event names a file.
TEST_F(EditorTest, InspectOpensTheViewerOnAnEventWithAFile) {
    const int16_t c = addCue("1.00", true);
    const int16_t bare = addCue("2.00", true);
    playEvent(c, 1, fiveSeconds());
    select(bare);
    calls().clear();
    view->inspect->click();
    select(c);
    view->inspect->click();
    QStringList viewer;
    for (const QString& call : calls())
        if (call.contains(QLatin1String("displayWave"))) viewer << call;
    ASSERT_EQ(viewer.size(), 1);
    EXPECT_TRUE(viewer[0].contains(QStringLiteral("displayWave(%1,1)").arg(row(c)))) << viewer[0].toStdString();
}

// The position text and bar follow the engine's position; a pick on the bar
// holds them, and the release moves a paused player without starting it and
// takes a Multi Sync player out of its group.
TEST_F(EditorTest, ThePositionBarShowsAndMovesThePlayer) {
    const int16_t c = addCue("1.00", true);
    playEvent(c, 1, fiveSeconds()).multiSync = true;
    select(c);
    engine().cuePlay(c);
    run(2100);
    const PlayerWave& w = wave(1);
    EXPECT_EQ(view->position->text(), "00:02 / 00:05");
    EXPECT_EQ(view->fileprogress->maximum(), int(w.playLengthBytes));
    EXPECT_EQ(view->fileprogress->value(), int(w.playPosBytes));
    ASSERT_TRUE(status(1).multiSync);

    view->pause->click();
    QProgressBar* bar = view->fileprogress;
    const double width = bar->width();
    mouse(bar, QEvent::MouseButtonPress, width / 2);  // 2.5 s: shown as 2
    EXPECT_TRUE(engine().positionHeld);
    EXPECT_EQ(view->position->text(), "00:02 / 00:05");
    mouse(bar, QEvent::MouseMove, width * 0.7);  // 3.5 s: shown as 4
    EXPECT_EQ(view->position->text(), "00:04 / 00:05");
    mouse(bar, QEvent::MouseMove, width + 5);  // outside: ignored
    run(300);
    EXPECT_EQ(view->position->text(), "00:04 / 00:05");
    EXPECT_EQ(bar->value(), 672000);
    mouse(bar, QEvent::MouseButtonRelease, width + 5);
    EXPECT_FALSE(engine().positionHeld);
    EXPECT_FALSE(status(1).multiSync);
    EXPECT_TRUE(status(1).paused);
    run(300);
    EXPECT_EQ(bar->value(), 672000);
    // Resumed, it goes on from the picked place.
    view->pause->click();
    run(600);
    EXPECT_GT(bar->value(), 672000 + 192000 / 2);
    EXPECT_LT(bar->value(), 672000 + 192000);

    // Idle: a press holds nothing.
    view->stopS->click();
    mouse(bar, QEvent::MouseButtonPress, width / 4);
    EXPECT_FALSE(engine().positionHeld);
}

// The level slider and pan reach the output unless the window is isolated
// (yellow boxes) or the strip is muted; the mixer strip follows.
TEST_F(EditorTest, LevelAndPanReachTheOutputUnlessIsolatedOrMuted) {
    const int16_t c = addCue("1.00", true);
    playEvent(c, 1, fiveSeconds());
    select(c);
    view->play->click();
    reg().setWindowShown(WindowId::DSMixer, true);
    for (const auto& [v, text] : std::vector<std::pair<int, QString>>{{24, "-12.0"}, {80, "-41.0"}, {100, "-100.0"}, {0, "0.0"}}) {
        view->volslider->setValue(v);
        EXPECT_EQ(view->volume->text(), text) << v;
        EXPECT_EQ(atten(1), faderToDB(v)) << v;
        EXPECT_EQ(event(c, 1).level, v) << v;
    }
    for (const auto& [p, text] : std::vector<std::pair<int, QString>>{{-35, "L35"}, {35, "R35"}, {0, "<C>"}}) {
        view->setPanScroll(p);
        EXPECT_EQ(view->pan->text(), text) << p;
        EXPECT_NEAR(getPlayerPan(1), p, 0.5) << p;
        EXPECT_EQ(event(c, 1).pan, p) << p;
    }
    calls().clear();
    view->volslider->setValue(24);
    EXPECT_TRUE(calls().contains("DSMixer.setFaderLinkNP(1,24)"));

    QMouseEvent click(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view->volume, &click);
    ASSERT_TRUE(view->isolated);
    EXPECT_TRUE(view->volume->styleSheet().contains("#ffff00"));
    view->volslider->setValue(60);
    view->setPanScroll(-50);
    EXPECT_EQ(atten(1), 12);
    EXPECT_NEAR(getPlayerPan(1), 0, 0.5);
    EXPECT_EQ(event(c, 1).level, 60);
    EXPECT_EQ(event(c, 1).pan, -50);
    EXPECT_TRUE(calls().contains("DSMixer.setFaderLinkNP(1,60)"));
    // The double click centres the output even so.
    view->setPanScroll(-50);
    ZelDSound::setPlayerPan(-50, 1);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(view->pan, &dbl);
    EXPECT_NEAR(getPlayerPan(1), 0, 0.5);
    EXPECT_EQ(event(c, 1).pan, 0);
    view->volume_Click();
    EXPECT_FALSE(view->isolated);

    // Muted: the status level and the event move, the output stays.
    status(1).mute = true;
    view->volslider->setValue(70);
    EXPECT_EQ(atten(1), 12);
    EXPECT_EQ(status(1).level, 70);
    EXPECT_EQ(event(c, 1).level, 70);
}

// A slider dragged in the expanded view redraws the cue's rows once, 300 ms
// after its last step; showing an event schedules nothing.
TEST_F(EditorTest, OneRedrawAfterASliderDrag) {
    settings().expandedView = true;
    const int16_t c = addCue("1.00", true);
    const int16_t d = addCue("2.00", true);
    playEvent(c, 1, "/a.wav");
    playEvent(d, 1, "/b.wav", 60);
    select(c);
    calls().clear();
    for (int v = 1; v <= 20; ++v) {
        view->volslider->setValue(v);
        time().advance(40);
    }
    EXPECT_EQ(expanded(), QStringList{});
    time().advance(250);
    EXPECT_EQ(expanded(), QStringList{});
    time().advance(60);
    EXPECT_EQ(expanded(), QStringList{"editexpanded"});
    time().advance(1000);
    EXPECT_EQ(expanded(), QStringList{});
    EXPECT_EQ(event(c, 1).level, 20);

    // Showing another cue moves the slider but owes no redraw (its output
    // box redraws the rows in place at once).
    select(d);
    EXPECT_EQ(view->volslider->value(), 60);
    EXPECT_FALSE(view->rowRefreshPending);
    const QStringList shown = expanded();
    time().advance(1000);
    EXPECT_EQ(expanded(), QStringList{});
    EXPECT_LE(shown.size(), 1);
}

// The live mixer's link operations write into the players' events.
TEST_F(EditorTest, TheMixersLinksWriteIntoTheEvents) {
    const int16_t c1 = addCue("1.00", true);
    const int16_t c2 = addCue("2.00", true);
    const QString f = fiveSeconds();
    playEvent(c1, 1, f);
    playEvent(c1, 2, f);
    event(c2, 3).action = kWavFade;
    event(c2, 3).level = 10;
    event(c2, 4).action = kWavStop;
    playEvent(c2, 5, f, 7);
    select(c1);
    engine().cuePlay(c1);

    // Active, shown, the window on the cue that last acted: the slider moves.
    engine().mixerChangeLevel(1, 40.4);
    EXPECT_EQ(view->volslider->value(), 40);
    EXPECT_EQ(event(c1, 1).level, 40);
    EXPECT_EQ(atten(1), faderToDB(40));
    engine().mixerChangePan(1, -25);
    EXPECT_EQ(view->panValue(), -25);
    EXPECT_EQ(event(c1, 1).pan, -25);

    // Active, not shown: output and the event of the cue that last acted.
    select(c2);
    engine().mixerChangeLevel(2, 30);
    engine().mixerChangePan(2, 15);
    EXPECT_EQ(status(2).level, 30);
    EXPECT_EQ(atten(2), faderToDB(30));
    EXPECT_NEAR(getPlayerPan(2), 15, 0.5);
    EXPECT_EQ(event(c1, 2).level, 30);
    EXPECT_EQ(event(c1, 2).pan, 15);
    // The shown player, but the window on another cue: likewise, slider left alone.
    const int slider = view->volslider->value();
    engine().mixerChangeLevel(1, 55);
    EXPECT_EQ(view->volslider->value(), slider);
    EXPECT_EQ(event(c1, 1).level, 55);

    // Idle players in the selected cue: a Play of a file or a Stop take it.
    struct Case {
        int16_t player;
        int16_t level, pan;
    };
    const std::vector<Case> idle = {{3, 10, 0}, {4, 66, -40}, {5, 66, -40}};
    for (const Case& k : idle) {
        engine().mixerLinkNotPlaying(k.player, 66);
        engine().mixerPanNotPlaying(k.player, -40);
        EXPECT_EQ(event(c2, k.player).level, k.level) << k.player;
        EXPECT_EQ(event(c2, k.player).pan, k.pan) << k.player;
    }
    // The shown idle player: through the slider.
    engine().dslistselect(5);
    engine().mixerLinkNotPlaying(5, 90);
    EXPECT_EQ(view->volslider->value(), 90);
    EXPECT_EQ(event(c2, 5).level, 90);
}

// A file chosen into an event that held another file, or a cleared event,
// plays from the start, not from the old file's start point.
TEST_F(EditorTest, AnotherFileOrAClearForgetsTheOldStartAndEndPoints) {
    const int16_t c = addCue("1.00", true);
    const QString first = file("first.wav", wav(Fmt{}, stereo16(48000 * 2)));
    const QString second = file("second.wav", wav(Fmt{}, stereo16(48000 * 2)));
    playEvent(c, 1, first);
    event(c, 1).startPoint = 4000;
    event(c, 1).endPoint = 8000;
    select(c);
    chooseFile(first);
    EXPECT_EQ(event(c, 1).startPoint, 4000);
    chooseFile(second);
    EXPECT_EQ(event(c, 1).path, second);
    EXPECT_EQ(event(c, 1).startPoint, 0);
    EXPECT_EQ(event(c, 1).endPoint, 0);
    event(c, 1).startPoint = 4000;
    event(c, 1).endPoint = 8000;
    playEvent(c, 2, first);
    engine().Clear_click();
    const int16_t r = row(c);
    EXPECT_EQ(show().wavEvents(1, r).startPoint, 0);
    EXPECT_EQ(show().wavEvents(1, r).endPoint, 0);
    EXPECT_TRUE(show().wavEvents(1, r).title.isEmpty());
    // The dialog starts where the last file was chosen.
    ASSERT_EQ(prompter().fileDialogFolders.size(), 2u);
    EXPECT_EQ(prompter().fileDialogFolders[1], QFileInfo(first).absolutePath());
}

// An event whose buss no longer exists shows no buss but keeps it through
// other edits; Play of it leaves the player stopped.
TEST_F(EditorTest, AnEventWhoseBussIsGoneKeepsItAndDoesNotPlay) {
    const int16_t c = addCue("1.00", true);
    playEvent(c, 1, fiveSeconds()).output = 5;
    select(c);
    EXPECT_EQ(view->patchcombo->currentIndex(), -1);
    view->Loopcheck->setChecked(true);
    view->volslider->setValue(30);
    EXPECT_EQ(event(c, 1).output, 5);
    EXPECT_TRUE(event(c, 1).loop);
    view->play->click();
    EXPECT_FALSE(active(1));
    // Picking a buss stores it.
    view->patchcombo->setCurrentIndex(0);
    EXPECT_EQ(event(c, 1).output, 0);
    view->play->click();
    EXPECT_TRUE(active(1));
}

// Cancel in the file dialog changes nothing, not even the playing player;
// Clear stops the player whichever cue started it.
TEST_F(EditorTest, CancelLeavesThePlayerAndClearStopsIt) {
    const int16_t c1 = addCue("1.00", true);
    const int16_t c2 = addCue("2.00", true);
    playEvent(c1, 1, fiveSeconds());
    playEvent(c2, 1, file("other.wav", wav(Fmt{}, stereo16(48000 * 2))), 40);
    select(c1);
    engine().cuePlay(c1);
    select(c2);
    const WavEvent before = event(c2, 1);
    prompter().textAnswers.push_back(std::nullopt);
    view->openfile_Click();
    EXPECT_TRUE(active(1));
    EXPECT_EQ(event(c2, 1), before);
    engine().Clear_click();
    EXPECT_FALSE(active(1));
    EXPECT_EQ(row(c2), 0);
    EXPECT_EQ(view->wavename->text(), "<No File Selected>");
    EXPECT_EQ(view->volslider->value(), 0);
}

// The window: caption with the player's name, Esc in a control stops every
// player, closing only hides.
TEST_F(EditorTest, CaptionEscapeAndClose) {
    settings().useWaveNames = true;
    engine().dslistselect(3);
    EXPECT_EQ(view->windowTitle(), "WavPlayer - Player 3 [WAV3]");
    EXPECT_EQ(view->playerValue(), 3);
    // The up arrow steps to the next player.
    view->playerscroll->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(engine().shownPlayer, 4);
    EXPECT_EQ(view->curplayer->text(), "4");

    const int16_t c = addCue("1.00", true);
    playEvent(c, 2, fiveSeconds());
    select(c);
    engine().cuePlay(c);
    ASSERT_TRUE(active(2));
    key(view->fadetime, Qt::Key_Escape);
    EXPECT_FALSE(active(2));

    reg().showWindow(WindowId::DSplayer);
    EXPECT_TRUE(view->close() == false);
    EXPECT_FALSE(reg().windowShown(WindowId::DSplayer));
    EXPECT_TRUE(reg().windowLoaded(WindowId::DSplayer));
}

}  // namespace
}  // namespace zel::test
