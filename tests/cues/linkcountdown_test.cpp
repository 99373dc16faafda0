#include "cues/engine/cuerows.h"
#include "gotest.h"

#include <QLocale>

using namespace zel;
using namespace zel::test;

namespace {

class LinkCountdownTest : public GoTest {
protected:
    // Cue 1 links to cue 3 after linkTime seconds; GO fires cue 1.
    void goOnTimedLink(float linkTime) {
        buildShow(4, [&](int i, CueRecord& c) {
            if (i == 1) c.linkTo = 3, c.linkTime = linkTime;
        });
        engine->cueadvance();
    }
    bool targetFired() const { return cuePositions().currentCue == 3; }
    LinkCountdown& countdown() { return engine->countdown(); }
};

TEST_F(LinkCountdownTest, GoStartsTheCountWithTheCuesLinkTime) {
    struct Case {
        float linkTime;
        std::int64_t duration;
        int barMax;
        const char* box;
    };
    for (const Case& c : {Case{5, 5000, 50, "5s"}, Case{2.5f, 2500, 25, "2.5s"}, Case{0.3f, 300, 3, "0.3s"}}) {
        SCOPED_TRACE(c.box);
        TearDown();
        SetUp();
        goOnTimedLink(c.linkTime);
        EXPECT_TRUE(countdown().running());
        EXPECT_EQ(countdown().duration(), c.duration);
        EXPECT_EQ(countdown().linkTarget(), 3);
        EXPECT_EQ(countdown().linkSource(), 1);
        EXPECT_EQ(list.barMax, c.barMax);
        EXPECT_EQ(list.barValue, 0);
        EXPECT_TRUE(list.linkButtons);
        EXPECT_EQ(list.linkTimeBox, c.box);
    }
}

// The target fires on the millisecond the link time ends, however late or
// sparse the ticks arrive before it.
TEST_F(LinkCountdownTest, FiresTheTargetOnTheMillisecondUnderLateTicks) {
    struct Case {
        const char* name;
        std::function<void(VirtualTime&, std::int64_t)> pass;
    };
    const std::vector<Case> cases{
        {"ticks on time", [](VirtualTime& t, std::int64_t ms) { t.advance(ms); }},
        {"one late tick for many lost", [](VirtualTime& t, std::int64_t ms) { t.advanceLate(ms); }},
        {"ticks 37 ms apart",
         [](VirtualTime& t, std::int64_t ms) {
             for (; ms >= 37; ms -= 37) t.advanceLate(37);
             t.advanceLate(ms);
         }},
        {"ticks 130 ms apart",
         [](VirtualTime& t, std::int64_t ms) {
             for (; ms >= 130; ms -= 130) t.advanceLate(130);
             t.advanceLate(ms);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        goOnTimedLink(5);
        c.pass(time(), 4999);
        EXPECT_FALSE(targetFired());
        EXPECT_EQ(countdown().getLinkTime(), 1);
        time().advance(1);
        EXPECT_TRUE(targetFired());
        EXPECT_FALSE(countdown().running());
        EXPECT_EQ(countdown().getLinkTime(), 0);
        EXPECT_EQ(history(), (std::vector<int16_t>{0, 0, 1}));
        EXPECT_FALSE(list.linkButtons);
        EXPECT_EQ(list.linkTimeBox, "0");  // cue 3 has no link time
    }
}

// The bar and the box read the time left from the clock: four late ticks
// 500 ms apart show two seconds gone, not four ticks' worth.
TEST_F(LinkCountdownTest, BarAndBoxShowTheTimeLeftFromTheClock) {
    goOnTimedLink(5);
    for (int i = 0; i < 3; ++i) time().advanceLate(500);
    EXPECT_EQ(list.barValue, 15);
    EXPECT_EQ(list.linkTimeBox, "5s");  // the box changes every fourth tick
    time().advanceLate(500);
    EXPECT_EQ(list.barValue, 20);
    EXPECT_EQ(list.linkTimeBox, "3.00");
    time().advance(80);  // four more ticks on time
    EXPECT_EQ(list.linkTimeBox, "2.92");
}

// "+" and "-" move the link by a second and store it in the counting cue;
// "-" never lengthens the wait. Pressed once the count has stopped, they
// start it again, and at zero GO takes its natural choice.
TEST_F(LinkCountdownTest, PlusAndMinusMoveTheLinkAndStartAStoppedCountAgain) {
    struct Case {
        const char* name;
        float linkTime;
        std::function<void(LinkCountdown&, VirtualTime&)> before;
        bool up;
        float storedAfter;
        std::int64_t firesAfterMs;  // from the press; -1: never
        int barMaxAfter;
    };
    auto after = [](std::int64_t ms) { return [ms](LinkCountdown&, VirtualTime& t) { t.advance(ms); }; };
    const std::vector<Case> cases{
        {"+ adds a second", 5, after(2000), true, 6, 4000, 60},
        {"- takes a second", 5, after(2000), false, 4, 2000, 40},
        {"- with less than a second left ends at the next tick", 5, after(4200), false, 4, 20, 40},
        {"- on a link under a second does nothing", 0.5f, after(100), false, 0.5f, 400, 5},
        {"+ at 7200 s does nothing", 7200, after(1000), true, 7200, 7199000, 72000},
        {"+ after a stop counts a second again",
         5, [](LinkCountdown& c, VirtualTime&) { c.stop(); }, true, 6, 1000, 60},
        {"- after a cancel ends at the next tick",
         5, [](LinkCountdown& c, VirtualTime&) { c.cancel(); }, false, 4, 20, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        settings().colTime = 1;
        goOnTimedLink(c.linkTime);
        c.before(countdown(), time());
        if (c.up) countdown().linkUpClick();
        else countdown().linkDownClick();
        EXPECT_EQ(cue(1).linkTime, c.storedAfter);
        EXPECT_EQ(list.barMax, c.barMaxAfter);
        if (c.storedAfter != c.linkTime) EXPECT_EQ(list.timeCells.value(2), cues::linkTimeText(c.storedAfter));
        else EXPECT_TRUE(list.timeCells.isEmpty());
        if (c.firesAfterMs < 0) {
            time().advance(60000);
            EXPECT_FALSE(targetFired());
            EXPECT_FALSE(countdown().running());
            continue;
        }
        time().advanceLate(c.firesAfterMs - 1);
        EXPECT_FALSE(targetFired());
        time().advance(1);
        EXPECT_TRUE(targetFired());
    }
}

// The Time cell "+" and "-" write reads as the rows do, in the system's
// number form, with "0s" once the link is down to nothing.
TEST_F(LinkCountdownTest, PlusAndMinusWriteTheTimeCellInTheRowsNumberForm) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Restore {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore{before};
    settings().colTime = 1;
    goOnTimedLink(1.5f);
    countdown().linkUpClick();
    EXPECT_EQ(list.timeCells.value(2), "2,5s");
    EXPECT_EQ(list.timeCells.value(2), cues::linkTimeText(2.5f));
    countdown().linkDownClick();
    countdown().linkDownClick();
    EXPECT_EQ(list.timeCells.value(2), "0,5s");
    show().cueList.at(1).linkTime = 1;
    countdown().linkDownClick();
    EXPECT_EQ(list.timeCells.value(2), "0s");
}

TEST_F(LinkCountdownTest, ATimedLinkWithNowhereToGoStartsNothing) {
    buildShow(2, [](int i, CueRecord& c) { if (i == 2) c.linkTime = 3; });
    standOn(1);
    list.linkTimeBox = "earlier";
    engine->cueadvance();
    EXPECT_FALSE(countdown().running());
    EXPECT_EQ(countdown().linkTarget(), 0);
    EXPECT_EQ(list.linkTimeBox, "earlier");
}

// The countdown fires its target as a trigger cue: even a jump-over cue,
// and even when the operator has moved on meanwhile.
TEST_F(LinkCountdownTest, TheExpiryFiresItsTargetAsATriggerCue) {
    buildShow(4, [](int i, CueRecord& c) {
        if (i == 1) c.linkTime = 2;  // no link target: the next cue, as stored
        c.jumpOver = i == 2;
    });
    engine->cueadvance();
    EXPECT_EQ(countdown().linkTarget(), 2);
    cuePositions().gotoPending = true, cuePositions().gotoCueIndex = 4;
    engine->cueadvance();
    time().advance(2000);
    EXPECT_EQ(cuePositions().currentCue, 2);
    EXPECT_EQ(history(), (std::vector<int16_t>{0, 0, 1, 4}));
}

// The expiry's GO is posted: it runs right after the tick, and a box it
// opens leaves the link it starts counting.
TEST_F(LinkCountdownTest, TheExpirysGoRunsAfterTheTickAndItsBoxStallsNoCount) {
    buildShow(4, [](int i, CueRecord& c) {
        if (i == 1) c.linkTo = 2, c.linkTime = 1;
        if (i == 2) c.linkTo = 3, c.linkTime = 5;
    });
    engine->cueadvance();
    fakes.fake(WindowId::WavPlayer).failOn = {"Preload"};  // cue 2's GO shows its module box
    expectSkipped(2);  // the failing step of cue 2's and cue 3's GO
    int opened = 0;
    prompter().whileOpen = [&](const PromptRecord&) {
        if (++opened > 1) return;
        EXPECT_EQ(countdown().linkSource(), 2);
        time().advance(2000);
        EXPECT_EQ(list.barValue, 20);  // cue 2's link has counted two of its five seconds
    };
    time().advance(1000);

    EXPECT_EQ(opened, 1);
    EXPECT_EQ(history(), (std::vector<int16_t>{0, 0, 1}));
    EXPECT_EQ(cuePositions().currentCue, 2);
    time().advance(3000);
    EXPECT_EQ(cuePositions().currentCue, 3);  // on time: five seconds after cue 2
}

}  // namespace
