// The clock display: the time from the wall clock every 500 ms, its height
// at load, and its proportions as the operator changes its height.

#include "control/clockrules.h"
#include "control/clockview.h"
#include "core/commandtable.h"
#include "core/mainwindowbase.h"
#include "core/twips.h"
#include "support/qstringprint.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <gtest/gtest.h>

namespace zel {
namespace {

class ClockViewTest : public test::ZelTest {
protected:
    clock* open() {
        // On screen, as the operator has it: a hidden frame gets its resize later.
        reg().mainWindow()->show();
        EXPECT_TRUE(commands().run(Cmd::mnuClock));
        return reg().get<clock>(WindowId::clock);
    }
};

TEST_F(ClockViewTest, ShowsTheWallClocksTimeWithinHalfASecond) {
    time().setWallTime(QTime(10, 10, 4, 800));
    clock* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(commands().ticked(Cmd::mnuClock));
    EXPECT_EQ(w->timeDisplay->text(), "10:10:04");
    time().advance(500);
    EXPECT_EQ(w->timeDisplay->text(), "10:10:05");
    time().setWallTime(QTime(23, 59, 59, 900));
    time().advance(500);
    EXPECT_EQ(w->timeDisplay->text(), "00:00:00");
    w->close();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(reg().windowLoaded(WindowId::clock));
    EXPECT_FALSE(commands().ticked(Cmd::mnuClock));
}

TEST_F(ClockViewTest, ItLoadsAt1230TwipsHighAndKeepsItsProportionsInEachBand) {
    clock* w = open();
    ASSERT_NE(w, nullptr);
    QWidget* frame = w->frame();
    EXPECT_EQ(frame->height(), px(1230));
    EXPECT_EQ(frame->width(), px(3075));
    for (int h : {900, 1200, 1500, 2000, 1230}) {
        frame->resize(frame->width(), px(h));
        const clockrules::ClockFit fit = clockrules::clockDisplayFit(twips(px(h)));
        EXPECT_EQ(frame->height(), px(fit.height)) << h;
        EXPECT_EQ(frame->width(), px(*fit.width)) << h;
        // The table's size, or smaller where the fallback font would not fit.
        const double points = w->timeDisplay->font().pointSizeF();
        EXPECT_LE(points, *fit.fontPoints + 0.01) << h;
        EXPECT_GT(points, *fit.fontPoints / 2) << h;
        EXPECT_LE(QFontMetricsF(w->timeDisplay->font()).horizontalAdvance("00:00:00"), w->width() - px(45) + 0.5)
            << h;
        EXPECT_EQ(w->timeDisplay->geometry(), w->rect()) << h;
    }
}

// A restored layout places the loaded frame before it is shown: its height
// holds, with the proportions of its band.
TEST_F(ClockViewTest, ARestoredHeightHoldsWhenTheWindowIsShown) {
    reg().mainWindow()->show();
    auto* w = reg().get<clock>(WindowId::clock);
    QWidget* frame = reg().mainWindow()->addChild(w);
    frame->hide();
    frame->resize(frame->width(), px(2000));
    reg().showWindow(WindowId::clock);
    EXPECT_EQ(frame->height(), px(2000));
    EXPECT_EQ(frame->width(), px(2.7 * twips(px(2000))));
}

}  // namespace
}  // namespace zel
