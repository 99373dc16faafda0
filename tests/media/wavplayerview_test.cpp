// The Media Player window: attaching and clearing a file, its transport,
// the position display and the held search, on fake media controls.

#include "core/commandtable.h"
#include "core/refusedstarts.h"
#include "media/mediatest.h"
#include "media/wavplayerview.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace zel::test {
namespace {

class Window : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        view = reg().get<WavPlayer>(WindowId::WavPlayer);
        ASSERT_NE(view, nullptr);
    }
    void select(int16_t cue) {
        cuePositions().selectedCue = cue;
        player->SelWave();
    }
    // The window shows the player stopped, as after Stop, with no box; a log
    // line and the one notice name the cue, with why.
    void expectStoppedAndNamed(const QString& noticeWhy, const QString& logWhy) {
        QCoreApplication::processEvents();
        EXPECT_FALSE(player->playflag1 || player->playflag2);
        EXPECT_EQ(view->fileplay->text(), "<No File Playing>");
        EXPECT_EQ(view->posit->text(), "00:00 / 00:04");
        EXPECT_FALSE(view->Stp->isEnabled());
        EXPECT_TRUE(view->Ply->isEnabled());
        EXPECT_FALSE(player->displayTickRunning());
        EXPECT_FALSE(player->searchTickRunning());
        EXPECT_TRUE(prompter().boxes().empty()) << "a box instead of the notice";
        expectStartRefusedAndNamed(QStringLiteral("Cue 10 (\"Rain\")"),
                                   QStringLiteral("Cue 10 (\"Rain\"), media player (\"m1000.mp3\"): ") + logWhy,
                                   noticeWhy, logWhy);
        prompter().noticeSeen(QString::fromLatin1(refusedStarts::kNoticeKey));
    }
    WavPlayer* view = nullptr;
};

TEST_F(Window, EveryControlAndItsCaptionFitInsideTheWindow) {
    for (QWidget* w : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(view->rect().contains(w->geometry())) << w->metaObject()->className() << " " << w->objectName().toStdString();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
        }
    }
}

TEST_F(Window, OpenIsRefusedOnTheHeaderCueAndACancelChangesNothing) {
    const int16_t c1 = addCue("1", "/a.wav", 3000);
    select(0);
    view->OpenWav->click();
    ASSERT_EQ(prompter().records.size(), 1u);
    EXPECT_EQ(prompter().lastBox()->text, "Cannot add data to default header cue!");

    restart();
    go(c1);
    select(c1);
    prompter().textAnswers.push_back(std::nullopt);
    view->OpenWav->click();
    EXPECT_EQ(prompter().records.back().kind, "open");
    EXPECT_EQ(prompter().records.back().title, "Open Wave File");
    EXPECT_TRUE(player->playflag1);
    EXPECT_EQ(entry(c1).path, "/a.wav");
}

// A file whose path the show file cannot hold (one Windows-1252 byte per
// character) is refused with a box naming it and its characters; the cue
// keeps its file.
TEST_F(Window, APathTheShowFileCannotHoldIsRefused) {
    const int16_t c1 = addCue("1", "/a.wav", 3000);
    const QString polish = QStringLiteral("/Łódź Teatr/dźwięk 500.mp3");
    files->addFile(polish, 200000);
    select(c1);
    const MediaEvent before = entry(c1);
    prompter().textAnswers.push_back(polish);
    view->OpenWav->click();
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().lastBox()->title, "Media Player");
    EXPECT_TRUE(prompter().lastBox()->text.contains(polish)) << prompter().lastBox()->text.toStdString();
    EXPECT_TRUE(prompter().lastBox()->text.contains(QStringLiteral("Ł ź ę"))) << prompter().lastBox()->text.toStdString();
    EXPECT_EQ(entry(c1), before);
    EXPECT_NE(player->control(1).fileName(), polish);
}

TEST_F(Window, OpenReplacesAnEntryOrAddsOneAndTellsTheExpandedView) {
    settings().expandedView = true;
    const int16_t c1 = addCue("1", "/a.wav", 3000), c2 = addCue("2");
    files->addFile("/music/new.mp3", 200000);
    for (int16_t cue : {c1, c2}) {
        select(cue);
        view->autoBox->setChecked(false);
        prompter().textAnswers.push_back(QStringLiteral("/music/new.mp3"));
        view->OpenWav->click();
        EXPECT_EQ(entry(cue).title, "new.mp3");
        EXPECT_EQ(entry(cue).lengthMs, 200000);
        EXPECT_FALSE(entry(cue).autoPlay);
        EXPECT_EQ(view->Dispfname->text(), "new.mp3");
        EXPECT_EQ(view->posit->text(), "00:00 / 03:20");
    }
    EXPECT_EQ(calls(), (QStringList{"clist.editexpanded", "clist.addexpanded"}));
    EXPECT_EQ(player->control(1).fileName(), "/music/new.mp3");
    EXPECT_EQ(player->control(1).length(), 200000);
    EXPECT_EQ(player->control(2).length(), 0);

    view->Clear->click();
    EXPECT_EQ(cueAt(show(), c2).mediaEvent, 0);
    EXPECT_EQ(view->Dispfname->text(), "<No File Selected>");
    EXPECT_EQ(view->posit->text(), "00:00 / 00:00");
    EXPECT_EQ(calls().back(), QStringLiteral("clist.delexpanded"));
    EXPECT_EQ(player->control(1).length(), 0);  // closed: it held the cleared file
}

// Play on the selected cue: the current cue's entry through the engine, a
// file held by either control, or one opened in the first control.
TEST_F(Window, PlayFindsTheSelectedFile) {
    struct Case {
        const char* name;
        int selected;  // 1..3
        QStringList expected;
    };
    const Case cases[] = {
        {"current cue's file", 1, {"1:Play"}},
        {"held by the second control", 2, {"2:Play"}},
        {"held by neither", 3, {"1:Close", "1:Open /c.wav", "1:Play"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        show() = Show{};
        player->stopwave();
        player->buff1filled = false;
        int16_t c[4] = {0, addCue("1", "/a.wav", 3000), addCue("2", "/b.wav", 3000), addCue("3", "/c.wav", 3000)};
        restart();
        cuePositions().currentCue = c[1];
        player->Preload();  // the second control opens b.wav
        select(c[k.selected]);
        commands();
        view->Ply->click();
        EXPECT_EQ(commands(), k.expected);
        EXPECT_FALSE(view->Ply->isEnabled());
        EXPECT_TRUE(view->Stp->isEnabled() && view->Forward->isEnabled() && view->Rewind->isEnabled());
    }
    files->addFile("/empty.wav", 0);
    const int16_t bad = addCue("4", "/empty.wav", 0);
    select(bad);
    player->stopwave();
    view->Ply->click();
    EXPECT_EQ(prompter().lastBox()->text, "Unable to Play file!");
    EXPECT_FALSE(player->playflag1 || player->playflag2);
}

TEST_F(Window, PauseThenPlayContinuesAndEscapeStops) {
    const int16_t c1 = addCue("1", "/a.wav", 200000);
    restart();
    go(c1);
    time().advance(65000);
    EXPECT_EQ(view->posit->text(), "01:05 / 03:20");
    EXPECT_EQ(view->fileplay->text(), "a.wav");
    view->Pause->click();
    EXPECT_TRUE(view->Ply->isEnabled());
    EXPECT_FALSE(view->Pause->isEnabled());
    time().advance(5000);
    EXPECT_EQ(player->control(1).position(), 65000);
    view->Ply->click();
    time().advance(1000);
    EXPECT_EQ(view->posit->text(), "01:06 / 03:20");

    QTest::keyClick(view->Forward, Qt::Key_Escape);
    EXPECT_FALSE(player->playflag1);
    EXPECT_FALSE(player->manualplay);  // stopwave ends with it off
    EXPECT_EQ(view->posit->text(), "00:00 / 03:20");
    EXPECT_EQ(player->control(1).position(), 0);
    EXPECT_FALSE(view->Stp->isEnabled());
}

// A media file whose sound cannot start: its server held a cue's start back
// past the late-start limit (the server stood still), or a Play found no
// sound device (the server did not answer, or is gone), whichever way it was
// given: a cue, the Play button, Play after Pause, an audible search. It is
// shown stopped and named, never "Playing" at a standing counter, and no box
// comes. A start that is carried out plays again.
TEST_F(Window, AStartThatCannotSoundShowsStoppedAndIsNamed) {
    const int16_t c1 = addCue("10", "/m1000.mp3", 4000);
    cueAt(show(), c1).description = QStringLiteral("Rain");
    const QString noDevice = QStringLiteral("could not start: there was no sound device to play it on");
    struct Case {
        const char* what;
        std::function<void()> give;  // gives the start and lets time run until it is refused
        QString why;                 // in the notice and the log line, after the name
    };
    const Case cases[] = {
        {"a cue held back by a server that stands still",
         [&] {
             files->holdStarts(true);
             go(c1);
             // Shown playing while the start may still come.
             time().advance(1900);
             EXPECT_TRUE(view->Stp->isEnabled());
             EXPECT_EQ(view->fileplay->text(), "m1000.mp3");
             time().advance(200);
         },
         QStringLiteral("could not start in time")},
        {"a cue without a sound device",
         [&] {
             files->withoutDevice(true);
             go(c1);
         },
         noDevice},
        {"the Play button without a sound device",
         [&] {
             select(c1);
             files->withoutDevice(true);
             view->Ply->click();
         },
         noDevice},
        {"Play after Pause without a sound device",
         [&] {
             go(c1);
             time().advance(1000);
             view->Pause->click();
             files->withoutDevice(true);
             view->Ply->click();
         },
         noDevice},
        {"an audible search without a sound device",
         [&] {
             settings().optionsAudioSearch = true;
             go(c1);
             time().advance(1000);
             files->withoutDevice(true);
             QTest::mousePress(view->Forward, Qt::LeftButton);
             time().advance(160);
             QTest::mouseRelease(view->Forward, Qt::LeftButton);
             settings().optionsAudioSearch = false;
         },
         noDevice},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        restart();
        log().clear();
        prompter().clear();
        k.give();
        expectStoppedAndNamed(k.why, QStringLiteral("the sound ") + k.why);

        files->holdStarts(false);
        files->withoutDevice(false);
        go(c1);
        time().advance(1000);
        EXPECT_TRUE(view->Stp->isEnabled());
        EXPECT_EQ(view->posit->text(), "00:01 / 00:04");
    }
}

// A file playing when its device goes (its server died): the player is
// shown stopped and the cue named at the next display tick; it does not
// play on by itself later (it would sound late), while a new GO plays.
TEST_F(Window, AFileWhoseDeviceWentShowsStoppedAndIsNamed) {
    const int16_t c1 = addCue("10", "/m1000.mp3", 4000);
    cueAt(show(), c1).description = QStringLiteral("Rain");
    restart();
    log().clear();
    go(c1);
    time().advance(2000);
    ASSERT_EQ(view->posit->text(), "00:02 / 00:04");
    files->loseDevice();
    time().advance(50);
    expectStoppedAndNamed(QStringLiteral("stopped: its sound device went while it played"),
                          QStringLiteral("its sound device went while it played"));
    commands();
    time().advance(5000);
    EXPECT_FALSE(commands().contains(QStringLiteral("1:Play"))) << "played on after the loss";
    EXPECT_EQ(view->posit->text(), "00:00 / 00:04");
    go(c1);
    time().advance(1000);
    EXPECT_EQ(view->posit->text(), "00:01 / 00:04");
}

TEST_F(Window, LengthsShowWholeMinutesWithAtLeastTwoDigits) {
    for (auto [ms, text] : {std::pair{5 * 60000.0, "00:00 / 05:00"}, std::pair{123 * 60000.0, "00:00 / 123:00"},
                            std::pair{1500.0, "00:00 / 00:02"}, std::pair{2500.0, "00:00 / 00:02"}}) {
        player->wavelength = ms;
        player->displaytime();
        EXPECT_EQ(view->posit->text(), text);
    }
}

TEST_F(Window, HeldSearchFollowsTheClockEvenWithLateTicks) {
    const int16_t c1 = addCue("1", "/a.wav", 100000);
    restart();
    go(c1);
    time().advance(10000);
    commands();
    QTest::mousePress(view->Forward, Qt::LeftButton);
    EXPECT_EQ(player->searchpos, 11000);
    time().advanceLate(800);  // ten ticks' worth, delivered as one
    EXPECT_EQ(player->searchpos, 31000);
    EXPECT_EQ(view->posit->text(), "00:31 / 01:40");
    time().advance(8000);
    EXPECT_EQ(player->searchpos, 100000);  // never past the end
    EXPECT_TRUE(commands().isEmpty());      // without Audible Search the sound is untouched
    QTest::mouseRelease(view->Forward, Qt::LeftButton);
    EXPECT_EQ(commands(), (QStringList{"1:Stop", "1:Play from 100000"}));

    restart();
    go(c1);
    time().advance(500);
    QTest::mousePress(view->Rewind, Qt::LeftButton);
    EXPECT_EQ(player->searchpos, 0);
    time().advance(400);
    EXPECT_EQ(player->searchpos, 0);
    QTest::mouseRelease(view->Rewind, Qt::LeftButton);
    EXPECT_FALSE(player->rewnd || player->Search);
}

TEST_F(Window, AudibleSearchPlaysAPieceAtEachTick) {
    settings().optionsAudioSearch = true;
    const int16_t c1 = addCue("1", "/a.wav", 100000);
    restart();
    go(c1);
    view->Pause->click();
    commands();
    QTest::mousePress(view->Forward, Qt::LeftButton);
    time().advance(160);
    EXPECT_EQ(commands(), (QStringList{"1:Play from 3000", "1:Play from 5000"}));
    QTest::mouseRelease(view->Forward, Qt::LeftButton);
    EXPECT_EQ(commands(), (QStringList{"1:Stop", "1:Stop"}));
    EXPECT_TRUE(player->pauseflag);
}

TEST_F(Window, ACueSurfacesTheShownWindowOnlyWithForcePlayer) {
    const int16_t c1 = addCue("1", "/a.wav", 3000);
    reg().showWindow(WindowId::WavPlayer);
    for (bool force : {false, true}) {
        SCOPED_TRACE(force);
        settings().optionsForcePlayer = force;
        player->stopwave();
        player->playerfocus = false;
        go(c1);
        EXPECT_EQ(player->playerfocus, force);
    }
}

TEST_F(Window, ClosingOnlyHides) {
    reg().showWindow(WindowId::WavPlayer);
    zel::commands().setTicked(Cmd::mnuWave, true);
    view->close();
    EXPECT_TRUE(reg().windowLoaded(WindowId::WavPlayer));
    EXPECT_FALSE(reg().windowShown(WindowId::WavPlayer));
    EXPECT_FALSE(zel::commands().ticked(Cmd::mnuWave));
}

}  // namespace
}  // namespace zel::test
