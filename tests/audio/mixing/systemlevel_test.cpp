// The System Level window: the master level of every player.

#include "audio/mixing/mixertest.h"
#include "audio/mixing/systemlevelview.h"
#include "core/mainwindowbase.h"
#include "core/settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStyle>
#include <QLineEdit>
#include <QSlider>

namespace zel::test {
namespace {

// These tests move the master fader and check what follows: the readout, the stored master level
// and the volume of each sounding player. Two players run from one cue, the second 10 dB lower, so
// a change has to shift both and keep their distance. The window is opened through the menu
// command, which may refuse, so open() can return null. Muting, the position saved on closing and
// the width of the window are covered as well.
class SystemLevelTest : public MixerTest {
protected:
    void SetUp() override {
        MixerTest::SetUp();
        const int16_t c = addCue("1.00");
        play(c, 1, 0);
        play(c, 2, 20);  // 10 dB below the system level
        fire(c);
    }
    systemLevel* open() {
        choose(Cmd::mnuSysLevel);
        return dynamic_cast<systemLevel*>(reg().loadedWindow(WindowId::systemLevel));
    }
};

TEST_F(SystemLevelTest, FaderPositionsGiveTheReadoutAndEveryActivePlayersVolume) {
    systemLevel* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(reg().windowShown(WindowId::systemLevel));
    engine().cuePausePlayer(2);  // a paused player holds its buffer: it follows too
    // Volumes are in hundredths of a decibel. Down to position 79 a step is half a decibel, so 20
    // gives -10.0 and player 2 stands at -2000; from 80 on the level falls faster. At 100 player 2
    // would come to -11000 but stops at the floor of -10000.
    const struct {
        int position;
        const char* readout;
        int player1, player2;
    } rows[] = {
        {20, "-10.0", -1000, -2000}, {79, "-39.5", -3950, -4950}, {80, "-41.0", -4100, -5100},
        {95, "-81.5", -8150, -9150}, {100, "-100.0", -10000, -10000}, {0, "0.0", 0, -1000},
    };
    for (const auto& r : rows) {
        w->sysLevel->setValue(r.position);
        EXPECT_EQ(w->outLevel->text(), QString::fromLatin1(r.readout)) << r.position;
        EXPECT_DOUBLE_EQ(settings().masterLevel, w->outLevel->text().toDouble()) << r.position;
        EXPECT_EQ(volume(1), r.player1) << r.position;
        EXPECT_EQ(volume(2), r.player2) << r.position;
    }

    // Muted outputs: the move only changes the level that un-muting restores.
    ZelDSound::muteOutputs();
    w->sysLevel->setValue(20);
    // While muted the stored level reads -100, and the fader's new value is held back until the
    // outputs are un-muted.
    EXPECT_EQ(settings().masterLevel, -100);
    EXPECT_EQ(volume(1), -10000);
    ZelDSound::unmuteOutputs();
    EXPECT_EQ(settings().masterLevel, -10);
    EXPECT_EQ(volume(1), -1000);
    EXPECT_EQ(volume(2), -2000);
}

TEST_F(SystemLevelTest, OpeningChangesNoLevelAndTheMenuRefusesWhileMuted) {
    settings().masterLevel = -12.34;  // between two fader steps
    ZelDSound::setPlayerLevel(0, 1);
    systemLevel* w = open();
    // 12.34 dB is 24.68 half-decibel steps, so the fader shows 25. That position stands for -12.5,
    // so placing the fader on opening must not count as a move, or the stored level would change.
    EXPECT_EQ(w->sysLevel->value(), 25);
    EXPECT_EQ(w->outLevel->text(), "-12.3");
    EXPECT_EQ(settings().masterLevel, -12.34);
    EXPECT_EQ(volume(1), -1234);
    EXPECT_TRUE(settings().showSysLevel);
    reg().unloadWindow(WindowId::systemLevel);

    ZelDSound::muteOutputs();
    open();
    EXPECT_FALSE(reg().windowLoaded(WindowId::systemLevel));
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().lastBox()->text, "Un-Mute Audio Outputs to use System Level Control!");
    EXPECT_EQ(prompter().lastBox()->title, "System Level Control");
}

TEST_F(SystemLevelTest, ReopensAtStartOnlyWhenLeftOpenAtExit) {
    reg().mainWindow()->show();
    systemLevel* w = open();
    QWidget* frame = w->parentWidget();
    EXPECT_EQ(frame->geometry().topRight(), QPoint(frame->parentWidget()->width() - 1, 0));  // no place saved yet
    frame->move(100, 200);
    w->close();  // by hand
    QCoreApplication::processEvents();
    EXPECT_FALSE(reg().windowLoaded(WindowId::systemLevel));
    EXPECT_FALSE(settings().showSysLevel);
    // Positions are stored at 15 units a pixel: 100 becomes 1500 and 200 becomes 3000.
    EXPECT_EQ(settings().sysLevelLeft, 1500);
    EXPECT_EQ(settings().sysLevelTop, 3000);

    w = open();
    w->parentWidget()->move(50, 60);
    // With this flag set, unloading counts as the end of the program and leaves showSysLevel on;
    // closing by hand above turned it off.
    reg().appClosing = true;
    reg().unloadWindow(WindowId::systemLevel);
    EXPECT_TRUE(settings().showSysLevel);
    EXPECT_EQ(settings().sysLevelLeft, 750);
    EXPECT_EQ(settings().sysLevelTop, 900);
}

// The window is wide enough for its whole caption in the child windows' title
// bar, beside the bar's icon and close button, whatever the font.
TEST_F(SystemLevelTest, TheCaptionIsWhole) {
    systemLevel* w = open();
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const int bar = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
    // The icon and the close button are each allowed a square as wide as the bar is high, hence
    // twice the bar height.
    EXPECT_GE(w->width(), title.horizontalAdvance("System Level") + 2 * bar);
}

}  // namespace
}  // namespace zel::test
