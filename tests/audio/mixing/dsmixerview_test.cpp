// The live mixer window as the operator uses it.

#include "audio/mixing/dsmixerview.h"
#include "audio/mixing/mixertest.h"
#include "core/fittext.h"
#include "core/mainwindowbase.h"
#include "fakes/clist.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace zel::test {
namespace {

class DSMixerViewTest : public MixerTest {
protected:
    DSMixer* open() {
        choose(Cmd::mnuDSMixer);
        return dynamic_cast<DSMixer*>(reg().loadedWindow(WindowId::DSMixer));
    }
};

TEST_F(DSMixerViewTest, ShiftF8ShowsStripsThatDriveThePlayers) {
    fakes.use<Iclist>();
    const int16_t c = addCue("1.00");
    play(c, 1, 0);
    play(c, 2, 0);
    fire(c);
    DSMixer* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(reg().windowShown(WindowId::DSMixer));
    EXPECT_EQ(w->windowTitle(), "WavPlayer Live Mixer");
    for (int i = 0; i < 16; ++i) {
        const DSMixer::Strip& s = w->strips[std::size_t(i)];
        EXPECT_EQ(s.channelFrame->title(), QStringLiteral("Player %1").arg(i + 1));
        EXPECT_EQ(s.channelFrame->x(), i * 106);
    }
    const DSMixer::Strip& one = w->strips[0];
    EXPECT_EQ(one.filePlaying->text(), "t.wav");
    EXPECT_EQ(DSMixer::faceOf(one.filePlaying), QColor(128, 255, 128));

    // Link on at opening; the drag goes to the output and the cue.
    one.fader->setValue(40);
    EXPECT_EQ(volume(1), -2000);
    EXPECT_EQ(event(c, 1).level, 40);
    EXPECT_EQ(one.dbText->text(), "-20.0");
    EXPECT_EQ(one.SavedText->text(), "-20.0");
    EXPECT_EQ(one.fader->mark(), 40);

    w->strips[1].mute->click();
    EXPECT_EQ(volume(2), -10000);
    EXPECT_EQ(DSMixer::faceOf(w->strips[1].mute), QColor(255, 0, 0));
    EXPECT_EQ(DSMixer::faceOf(w->muteOff), QColor(255, 0, 0));
    w->strips[0].solo->click();
    w->isolate->click();
    EXPECT_FALSE(mixer().linkToOutput());

    // Driven from outside, the window follows.
    mixer().changeFader(1, 10);
    EXPECT_EQ(one.fader->value(), 10);
    EXPECT_EQ(volume(1), -2000);

    QTest::keyClick(one.fader, Qt::Key_Escape);
    EXPECT_EQ(calls().filter("clist.press"), QStringList{"clist.pressStop"});

    // Closing unloads the window and takes the solos away, not the mutes.
    w->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(reg().windowLoaded(WindowId::DSMixer));
    EXPECT_FALSE(reg().windowShown(WindowId::DSMixer));
    EXPECT_FALSE(status(1).solo);
    EXPECT_EQ(volume(2), -10000);
    EXPECT_TRUE(status(2).mute);
}

// Mended: "-100.0" showed as "100.0", the minus cut off in a fallback font.
TEST_F(DSMixerViewTest, EachReadingBoxHoldsItsLongestTextWhole) {
    DSMixer* w = open();
    ASSERT_NE(w, nullptr);
    for (const DSMixer::Strip& s : w->strips) {
        for (auto [box, widest] : {std::pair{s.dbText, "-100.0"}, {s.SavedText, "-100.0"}, {s.PanText, "R100"}}) {
            EXPECT_LE(QFontMetrics(box->font()).horizontalAdvance(QString::fromLatin1(widest)), textRoom(box))
                << box->objectName().toStdString();
        }
    }
}

TEST_F(DSMixerViewTest, WidthComesFromTheLayoutAndScrollsOnlyWhenStripsAreHidden) {
    show().workspaceLayout.dsMixerWidth = 1080;
    reg().mainWindow()->resize(1024, 720);  // the main window's size at start-up
    reg().mainWindow()->show();
    DSMixer* w = open();
    EXPECT_EQ(show().workspaceLayout.dsMixerWidth, 13965);  // 13970 on whole pixels
    EXPECT_TRUE(w->HScroll1->isEnabled());
    w->HScroll1->setValue(1590);
    EXPECT_EQ(w->Picture1->x(), -106);
    QWidget* frame = w->parentWidget();
    frame->resize(frame->width() + 2000, frame->height());  // held at the width that shows every strip
    EXPECT_EQ(w->width(), w->maximumWidth());
    EXPECT_FALSE(w->HScroll1->isEnabled());
    EXPECT_EQ(w->HScroll1->maximum(), 10);
    EXPECT_EQ(w->height(), 317);
}

}  // namespace
}  // namespace zel::test
