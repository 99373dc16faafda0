// The CD Player window on the fake drive: what its display shows, its
// buttons and held search, the time display's click, and closing it.

#include "core/refusedstarts.h"
#include "core/windowregistry.h"
#include "fakes/mainwindow.h"
#include "media/cd/cdtest.h"
#include "media/cdplayerview.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace zel::test {
namespace {

class CdWindow : public CdTest {
protected:
    CDplayer& open() {
        reg().showWindow(WindowId::CDplayer);
        auto* w = reg().get<CDplayer>(WindowId::CDplayer);
        EXPECT_NE(w, nullptr);
        return *w;
    }
};

TEST_F(CdWindow, ShowsTheDiscAndDrivesItFromItsButtons) {
    insertDisc();
    CDplayer& w = open();
    EXPECT_EQ(w.windowTitle(), "CD Player");
    EXPECT_EQ(w.total->text(), "03");
    EXPECT_EQ(w.tracknum->text(), "01");
    EXPECT_EQ(w.time->text(), "00:00");
    EXPECT_FALSE(w.looptrack->isChecked());
    EXPECT_FALSE(w.loopcd->isChecked());
    EXPECT_TRUE(w.playall->isChecked());
    EXPECT_EQ(w.loopcd->text(), "Loop  CD");

    w.next1->click();
    EXPECT_EQ(w.tracknum->text(), "02");
    w.play1->click();
    EXPECT_EQ(w.play1->palette().color(QPalette::Button), QColor(0xC0, 0xFF, 0xC0));
    time().advance(3000);
    EXPECT_EQ(w.time->text(), "00:03");

    // Clicking the display shows the time left, and back.
    EXPECT_TRUE(w.elapsed->isVisibleTo(&w));
    QTest::mouseClick(w.time, Qt::LeftButton);
    EXPECT_EQ(w.time->text(), "00:17");
    EXPECT_TRUE(w.remaining->isVisibleTo(&w));
    EXPECT_FALSE(w.elapsed->isVisibleTo(&w));
    QTest::mouseClick(w.time, Qt::LeftButton);
    EXPECT_TRUE(w.elapsed->isVisibleTo(&w));

    // Any mouse button holds a search; the release plays on from there.
    commands();
    QTest::mousePress(w.fwd, Qt::RightButton);
    time().advance(200);  // 3 s + 1 s + two steps of 400 ms
    EXPECT_EQ(w.time->text(), "00:05");
    QTest::mouseRelease(w.fwd, Qt::RightButton);
    EXPECT_EQ(commands(), QStringList({"Stop", "Play from 14800"}));

    // An option unticked by the operator is what the end of the track reads.
    w.playall->setChecked(false);
    EXPECT_FALSE(w.engine().playall);

    w.pause1->click();
    EXPECT_EQ(w.pause1->palette().color(QPalette::Button), QColor(0xC0, 0xFF, 0xC0));
    w.stop1->click();
    EXPECT_EQ(w.play1->palette().color(QPalette::Button), QColor(Qt::black));
    EXPECT_EQ(w.pause1->palette().color(QPalette::Button), QColor(Qt::black));
}

// A Play whose sound its server held back past the late-start limit (the
// server stood still): the window shows the disc stopped, Play not lit, and
// a log line and the one notice name the CD player; a Play carried out in
// time plays again.
TEST_F(CdWindow, AStartTheServerHeldBackTooLongShowsStoppedAndIsNamed) {
    insertDisc();
    CDplayer& w = open();
    w.next1->click();
    drive->holdStarts(true);
    w.play1->click();
    time().advance(1800);
    EXPECT_TRUE(w.engine().playLit);

    time().advance(400);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.engine().cdplay1);
    EXPECT_EQ(w.play1->palette().color(QPalette::Button), QColor(Qt::black));
    EXPECT_EQ(w.time->text(), "00:00");
    expectStartRefusedAndNamed(QStringLiteral("the CD player (track 02)"), QStringLiteral("CD player, track 02: "));

    drive->holdStarts(false);
    w.play1->click();
    time().advance(3000);
    EXPECT_TRUE(w.engine().cdplay1);
    EXPECT_EQ(w.time->text(), "00:03");
}

// A Play of the disc that finds no sound device (its server did not answer,
// or is gone), whichever control gave it: the window shows the disc stopped
// at its track's start, Play and Pause not lit, with no box; a log line and
// the one notice name the CD player. A Play with a device plays again.
TEST_F(CdWindow, AStartThatCannotSoundShowsStoppedAndIsNamed) {
    insertDisc();
    CDplayer& w = open();
    struct Case {
        const char* what;
        std::function<void()> give;  // with track 2 selected, ends with a Play and no device
    };
    const Case cases[] = {
        {"the Play button",
         [&] {
             drive->withoutDevice(true);
             w.play1->click();
         }},
        {"Play after Pause",
         [&] {
             w.play1->click();
             time().advance(2000);
             w.pause1->click();
             drive->withoutDevice(true);
             w.pause1->click();
         }},
        {"Previous while playing",
         [&] {
             w.play1->click();
             time().advance(3000);
             drive->withoutDevice(true);
             w.prev1->click();
         }},
        {"a held search's release",
         [&] {
             w.play1->click();
             time().advance(2000);
             drive->withoutDevice(true);
             QTest::mousePress(w.fwd, Qt::LeftButton);
             time().advance(200);
             QTest::mouseRelease(w.fwd, Qt::LeftButton);
         }},
    };
    const QString noDevice = QStringLiteral("could not start: there was no sound device to play it on");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        prompter().clear();
        log().clear();
        while (w.engine().currenttrack < 2) w.next1->click();
        k.give();
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.engine().cdplay1 || w.engine().cdpause);
        EXPECT_FALSE(w.engine().searchTimerRunning());
        EXPECT_EQ(w.play1->palette().color(QPalette::Button), QColor(Qt::black));
        EXPECT_EQ(w.pause1->palette().color(QPalette::Button), QColor(Qt::black));
        EXPECT_EQ(w.tracknum->text(), "02");
        EXPECT_EQ(w.time->text(), "00:00");
        EXPECT_TRUE(prompter().boxes().empty()) << "a box instead of the notice";
        expectStartRefusedAndNamed(QStringLiteral("the CD player (track 02)"), QStringLiteral("CD player, track 02: "),
                                   noDevice, noDevice);
        prompter().noticeSeen(QString::fromLatin1(refusedStarts::kNoticeKey));

        drive->withoutDevice(false);
        w.play1->click();
        time().advance(3000);
        EXPECT_TRUE(w.engine().cdplay1);
        EXPECT_EQ(w.time->text(), "00:03");
        w.stop1->click();
    }
}

// A disc playing when its device goes (its server died): shown stopped and
// named at the next display tick; it does not play on by itself later (it
// would sound late), while a new Play plays.
TEST_F(CdWindow, ADiscWhoseDeviceWentShowsStoppedAndIsNamed) {
    insertDisc();
    CDplayer& w = open();
    w.next1->click();
    w.play1->click();
    time().advance(3000);
    ASSERT_EQ(w.time->text(), "00:03");
    drive->loseDevice();
    time().advance(CdPlayer::kDisplayTickMs);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.engine().cdplay1);
    EXPECT_EQ(w.play1->palette().color(QPalette::Button), QColor(Qt::black));
    EXPECT_EQ(w.time->text(), "00:00");
    const QString lost = QStringLiteral("its sound device went while it played");
    expectStartRefusedAndNamed(QStringLiteral("the CD player (track 02)"), QStringLiteral("CD player, track 02: "),
                               QStringLiteral("stopped: ") + lost, lost);
    commands();
    time().advance(5000);
    EXPECT_FALSE(commands().contains(QStringLiteral("Play"))) << "played on after the loss";
    EXPECT_EQ(w.time->text(), "00:00");

    w.play1->click();
    time().advance(1000);
    EXPECT_EQ(w.time->text(), "00:01");
}

TEST_F(CdWindow, ClosingStopsTheDiscAndTheNextOpeningStartsAfresh) {
    insertDisc();
    CDplayer& w = open();
    w.next1->click();
    w.play1->click();
    commands();
    auto* main = dynamic_cast<FakeMainWindow*>(reg().mainWindow());
    ASSERT_NE(main, nullptr);
    CommandTable::instance().setTicked(Cmd::mnuCD, true);
    w.close();
    QCoreApplication::processEvents();  // the unload is queued on the window
    EXPECT_FALSE(main->commandTicked(Cmd::mnuCD));
    EXPECT_FALSE(reg().windowLoaded(WindowId::CDplayer));
    EXPECT_FALSE(reg().windowShown(WindowId::CDplayer));
    EXPECT_EQ(commands(), QStringList({"Stop", "Close"}));
    time().advance(1000);
    EXPECT_TRUE(commands().isEmpty());  // no timer of the closed window runs on

    CDplayer& again = open();
    EXPECT_EQ(again.tracknum->text(), "01");
    EXPECT_EQ(commands(), QStringList({"Open", "Prev"}));
}

}  // namespace
}  // namespace zel::test
