// Clock triggers on virtual time and its wall clock: the list and its
// array, the standby entry, firing once per minute (late ticks, a clock
// stepped back or forward), the wrap, the hand moves, damaged texts, and the
// window that runs them.

#include "api/iclist.h"
#include "control/clocktriggers.h"
#include "control/clocktriggerview.h"
#include "core/commandtable.h"
#include "core/show.h"
#include "core/twips.h"
#include "core/win.h"
#include "fakes/clist.h"
#include "platform/timecritical.h"
#include "support/qstringprint.h"
#include "support/zeltest.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gmock/gmock.h>

namespace zel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ClockTriggerTest : public test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<Iclist>();
    }
    ClockTriggers& engine() { return dynamic_cast<ClockTriggers&>(win<IclockTrigger>()); }
    void at(int h, int m, int s, int dayOffset = 0) {
        time().setWallTime(QDateTime(QDate(2024, 1, 1).addDays(dayOffset), QTime(h, m, s), Qt::UTC));
    }
    // The show's list as given (time, action), with sort texts and the spare.
    void showHas(std::initializer_list<std::pair<const char*, const char*>> triggers) {
        std::vector<ClockTrigger> a;
        for (const auto& [t, action] : triggers) a.push_back({t, action, "x"});
        a.emplace_back();
        show().clockTriggers = a;
    }
    QStringList times() const {
        QStringList out;
        for (const auto& e : const_cast<ClockTriggerTest*>(this)->engine().list()) out << e.clockTime + " " + e.action;
        return out;
    }
    QStringList warnings() {
        QStringList out;
        for (const LogRecord& r : log().lines())
            if (r.category == "zel.control") out << r.text;
        return out;
    }
};

TEST_F(ClockTriggerTest, AddingSortsByTimeRefusesARepeatedTimeAndKeepsTheArrayWithItsSpare) {
    at(10, 0, 0);
    engine().load();
    EXPECT_TRUE(engine().addTrigger(QTime(18, 0), "GO"));
    EXPECT_TRUE(engine().addTrigger(QTime(7, 5), "GO"));
    EXPECT_TRUE(engine().addTrigger(QTime(14, 30), "STOP"));
    // The same time with another action adds nothing.
    EXPECT_FALSE(engine().addTrigger(QTime(14, 30), "GO"));
    EXPECT_THAT(times(), ElementsAre("07:05:00 GO", "14:30:00 STOP", "18:00:00 GO"));
    EXPECT_EQ(show().clockTriggers,
              (std::vector<ClockTrigger>{{"07:05:00", "GO", ".2951"}, {"14:30:00", "STOP", ".6042"},
                                         {"18:00:00", "GO", ".75"}, {}}));
    // Deleting every entry leaves the one spare element.
    for (int i = 0; i < 3; ++i) engine().deleteTrigger(1);
    EXPECT_EQ(show().clockTriggers, std::vector<ClockTrigger>(1));
}

TEST_F(ClockTriggerTest, TheStandbyEntryIsTheFirstLaterThanNowElseTheFirst) {
    struct Case {
        QTime now;
        std::vector<const char*> entries;
        int standby;
    };
    const Case cases[] = {
        {QTime(14, 29, 40), {"09:00:00", "14:30:00", "18:00:00"}, 2},
        {QTime(23, 0, 0), {"08:00:00", "20:00:00"}, 1},
        // An entry whose minute has begun is not later than now.
        {QTime(14, 30, 10), {"14:30:00", "18:00:00"}, 2},
        {QTime(14, 30, 20), {"14:30:00"}, 1},
        {QTime(14, 29, 59), {"14:30:00", "18:00:00"}, 1},
        {QTime(0, 0, 0), {"00:00:00", "12:00:00"}, 2},
        {QTime(23, 59, 59), {"00:00:00", "23:59:00"}, 1},
        {QTime(23, 58, 59), {"00:00:00", "23:59:00"}, 2},
    };
    for (const Case& c : cases) {
        time().setWallTime(c.now);
        std::vector<ClockTrigger> a;
        for (const char* t : c.entries) a.push_back({t, "GO", ""});
        a.emplace_back();
        show().clockTriggers = a;
        engine().updateFromArray();
        EXPECT_EQ(engine().standbyPos(), c.standby) << c.now.toString().toStdString();
    }
}

// Each action fires once in its minute however the ticks arrive, and the
// next entry goes on standby.
TEST_F(ClockTriggerTest, GoAndStopFireOncePerMinuteWithTicksOnTimeOrLate) {
    struct Case {
        const char* action;
        const char* call;
        bool late;
    };
    const Case cases[] = {{"GO", "clist.cueadvance", false},
                          {"STOP", "clist.pressStop", false},
                          {"GO", "clist.cueadvance", true},
                          {"STOP", "clist.pressStop", true}};
    int day = 0;
    for (const Case& c : cases) {
        calls().clear();
        at(14, 29, 40, day++);
        showHas({{"09:00:00", "GO"}, {"14:30:00", c.action}, {"18:00:00", "GO"}});
        engine().load();
        EXPECT_EQ(engine().standbyPos(), 2);
        if (c.late) {
            // One tick in the minute, 43 s into it: a loaded machine.
            time().advanceLate(63000);
            time().advanceLate(10000);
        } else {
            time().advance(20000);  // the first tick of 14:30 fires
            EXPECT_THAT(calls(), ElementsAre(c.call));
            time().advance(60000);  // every other tick of the minute, and the next minute's first
        }
        EXPECT_THAT(calls(), ElementsAre(c.call)) << c.action << (c.late ? " late" : "");
        EXPECT_EQ(engine().standbyPos(), 3);
        EXPECT_EQ(engine().lastMinute(), c.late ? "14:30" : "14:31");
        engine().unload();
    }
}

// The GO runs once the tick has returned: a box it opens is shown and never
// holds the clock.
TEST_F(ClockTriggerTest, TheGoRunsOnceTheTickHasReturned) {
    struct GoWithABox : test::SilentClist {
        bool insideAHandler = false;
        void cueadvance() override {
            insideAHandler = insideAHandler || TimeCriticalScope::depth() > 0;
            platform().prompter().messageBox("Zel Show Control", "Cue cannot play", MsgIcon::Critical,
                                             MsgButtons::OK);
        }
    };
    auto go = std::make_shared<GoWithABox>();
    reg().setComponent(WindowId::clist, [go] { return go; });
    reg().dropComponent(WindowId::clist);
    at(19, 59, 59);
    showHas({{"20:00:00", "GO"}});
    engine().load();
    time().advance(1000);
    EXPECT_EQ(prompter().boxes().size(), 1u);
    EXPECT_FALSE(go->insideAHandler);
}

TEST_F(ClockTriggerTest, AfterTheLastEntryFiresTheFirstIsOnStandbyAndFiresTheNextDay) {
    at(19, 59, 50);
    showHas({{"08:00:00", "GO"}, {"20:00:00", "STOP"}});
    engine().load();
    EXPECT_EQ(engine().standbyPos(), 2);
    time().advance(15000);
    EXPECT_THAT(calls(), ElementsAre("clist.pressStop"));
    EXPECT_EQ(engine().standbyPos(), 1);
    // The night passes tick by tick (an hour of it checked through).
    at(7, 0, 0, 1);
    time().advance(3600 * 1000 + 30000);
    EXPECT_THAT(calls(), ElementsAre("clist.pressStop", "clist.cueadvance"));
    EXPECT_EQ(engine().standbyPos(), 2);
}

TEST_F(ClockTriggerTest, TheStandbyEntryMovesByHandStopsAndIsFound) {
    at(10, 0, 0);
    showHas({{"09:00:00", "GO"}, {"14:30:00", "GO"}, {"18:00:00", "GO"}});
    engine().load();
    EXPECT_EQ(engine().standbyPos(), 2);
    engine().standbyNext();
    engine().standbyNext();
    EXPECT_EQ(engine().standbyPos(), 1);  // wrapped
    engine().standbyPrev();
    EXPECT_EQ(engine().standbyPos(), 3);  // wrapped back
    engine().stopAll();
    engine().standbyNext();
    engine().standbyPrev();
    EXPECT_EQ(engine().standbyPos(), 0);
    // Nothing fires while none is on standby.
    at(14, 29, 50);
    time().advance(70000);
    EXPECT_THAT(calls(), IsEmpty());
    engine().find();
    EXPECT_EQ(engine().standbyPos(), 3);
    // Deleting the standby entry puts the next one due on standby.
    engine().deleteTrigger(3);
    EXPECT_EQ(engine().standbyPos(), 1);
}

// A wall clock set back never fires an entry twice in the same minute; set
// forward over a standby entry's minute by a little (NTP, daylight saving)
// fires it once, late, and says so; set forward by hours fires nothing missed.
TEST_F(ClockTriggerTest, AClockSteppedBackOrForwardFiresAnEntryAtMostOnceAndSaysSo) {
    struct Case {
        const char* name;
        QTime start;
        QTime steppedTo;
        int fired;
        const char* says;
    };
    const Case cases[] = {
        {"back over a fired minute", QTime(14, 29, 50), QTime(14, 29, 30), 1, "not fired again"},
        {"forward over the minute", QTime(14, 28, 0), QTime(14, 35, 0), 1, "fires late, at 14:35:01"},
        {"daylight saving forward", QTime(14, 29, 40), QTime(15, 30, 0), 1, "fires late, at 15:30:01"},
        {"forward by hours", QTime(10, 0, 0), QTime(14, 35, 0), 0, "are not fired"},
    };
    int day = 0;
    for (const Case& c : cases) {
        calls().clear();
        log().clear();
        const QDate date = QDate(2024, 1, 1).addDays(day++);
        time().setWallTime(QDateTime(date, c.start, Qt::UTC));
        showHas({{"14:30:00", "GO"}});
        engine().load();
        time().advance(15000);
        time().setWallTime(QDateTime(date, c.steppedTo, Qt::UTC));
        time().advance(70000);
        EXPECT_EQ(calls().size(), static_cast<qsizetype>(c.fired)) << c.name;
        EXPECT_TRUE(warnings().join('\n').contains(c.says)) << c.name << ":\n"
                                                            << warnings().join('\n').toStdString();
        engine().unload();
    }
}

TEST_F(ClockTriggerTest, TextsThatAreNoTimeAreLeftOutOfTheListAndKeptInTheShow) {
    at(10, 0, 0);
    show().clockTriggers = {{"2:30:00 PM", "GO", ",6042"},
                            {"garbage", "GO", "x"},
                            {"09:00:00", "STOP", ",375"},
                            {"14:30:00", "STOP", ".6042"},
                            {}};
    engine().load();
    EXPECT_THAT(times(), ElementsAre("09:00:00 STOP", "14:30:00 GO"));
    EXPECT_EQ(warnings().size(), 2);
    EXPECT_EQ(engine().standbyPos(), 2);
    engine().addTrigger(QTime(18, 0), "GO");
    EXPECT_EQ(show().clockTriggers,
              (std::vector<ClockTrigger>{{"09:00:00", "STOP", ".375"},
                                         {"14:30:00", "GO", ".6042"},
                                         {"18:00:00", "GO", ".75"},
                                         {"garbage", "GO", "x"},
                                         {"14:30:00", "STOP", ".6042"},
                                         {}}));
}

// Through the window: the menu item loads it and starts the triggers; the
// fields, the buttons and the red standby row; closing it stops them and
// reopening chooses the standby entry from the time then.
TEST_F(ClockTriggerTest, TheWindowAddsAndDeletesShowsTheStandbyRedAndRunsTheTriggersWhileLoaded) {
    at(7, 4, 30);
    ASSERT_TRUE(commands().run(Cmd::mnuClockTriggers));
    EXPECT_TRUE(commands().ticked(Cmd::mnuClockTriggers));
    auto* w = reg().get<clockTrigger>(WindowId::clockTrigger);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(engine().running());
    EXPECT_EQ(w->clockAction->currentText(), "GO");
    w->clockHr->setText("7");
    w->clockMin->setText("75");
    w->addTrig->click();
    w->clockHr->setText("7");
    w->clockMin->setText("5");
    w->addTrig->click();
    ASSERT_EQ(w->trigList->topLevelItemCount(), 2);
    EXPECT_EQ(w->trigList->topLevelItem(0)->text(0), "07:05:00");
    EXPECT_EQ(w->trigList->topLevelItem(0)->text(2), ".2951");
    EXPECT_EQ(w->trigList->topLevelItem(1)->text(0), "07:59:00");
    EXPECT_EQ(w->trigList->topLevelItem(0)->foreground(0).color(), QColor(255, 0, 0));
    EXPECT_NE(w->trigList->topLevelItem(1)->foreground(0).color(), QColor(255, 0, 0));
    EXPECT_TRUE(w->trigList->isColumnHidden(2));
    time().advance(2000);
    EXPECT_EQ(w->showClock->text(), "07:04:32");
    time().advance(30000);
    EXPECT_THAT(calls(), ElementsAre("clist.cueadvance"));
    EXPECT_EQ(w->trigList->topLevelItem(1)->foreground(1).color(), QColor(255, 0, 0));

    w->trigList->setCurrentItem(w->trigList->topLevelItem(1));
    w->delTrig->click();
    EXPECT_EQ(show().clockTriggers, (std::vector<ClockTrigger>{{"07:05:00", "GO", ".2951"}, {}}));

    w->close();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(reg().windowLoaded(WindowId::clockTrigger));
    EXPECT_FALSE(commands().ticked(Cmd::mnuClockTriggers));
    EXPECT_FALSE(engine().running());
    at(7, 4, 50, 1);
    time().advance(30000);
    EXPECT_THAT(calls(), ElementsAre("clist.cueadvance"));  // closed: nothing more
    at(7, 5, 20, 1);
    ASSERT_TRUE(commands().run(Cmd::mnuClockTriggers));
    EXPECT_EQ(engine().standbyPos(), 1);  // the only entry: it fires at the next tick
    time().advance(1000);
    EXPECT_THAT(calls(), ElementsAre("clist.cueadvance", "clist.cueadvance"));
}

// The list spans the window, whatever the font made of the window's width.
TEST_F(ClockTriggerTest, TheListSpansTheWindow) {
    ASSERT_TRUE(commands().run(Cmd::mnuClockTriggers));
    auto* w = reg().get<clockTrigger>(WindowId::clockTrigger);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->trigList->x(), 0);
    EXPECT_EQ(w->trigList->width(), w->width() - px(15));
}

}  // namespace
}  // namespace zel
