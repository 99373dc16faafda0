// The button box engine on the scripted controller under virtual time, with
// fakes of the cue list, the players and the trigger lists.

#include "api/ibuttonbox.h"
#include "api/iclist.h"
#include "api/idsplayer.h"
#include "api/iexttrig.h"
#include "fakes/clist.h"
#include "fakes/dsplayer.h"
#include "fakes/exttrig.h"
#include "control/buttonbox.h"
#include "control/testshow.h"
#include "core/positions.h"
#include "core/win.h"
#include "core/settings.h"
#include "platform/joystick/joystick.h"
#include "platform/timecritical.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <gmock/gmock.h>

#include "support/qstringprint.h"

namespace zel::test {
namespace {

using joy::JoyState;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr JoyState kIdle{true, 65535, 65535, 0};  // a box at rest: axes high, nothing pressed

// Tests put a state on the scripted pad, let virtual time run for one poll, and compare the calls
// the fakes recorded, in order.
class ButtonBoxTest : public ZelTest {
public:
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<Iclist>();
        fakes.use<IDSplayer>();
        fakes.use<IextTrig>();
        buildNetworkTestShow();
        // Cue 1 has a neighbour on both sides here, so standby moves run either way; at cue 0 or
        // cue 2 one direction makes no call.
        cuePositions().selectedCue = 1;
        reg().setWindowShown(WindowId::clist, true);
        pad().set(kIdle);
        box().joyEnable();
    }
    static joy::FakeJoystick& pad() { return dynamic_cast<joy::FakeJoystick&>(platform().joystick()); }
    static ButtonBox& box() { return dynamic_cast<ButtonBox&>(win<IButtonBox>()); }
    // The controller holds this state for one poll.
    void hold(JoyState s) {
        // The state goes in before time moves, since the poll reads whatever the pad holds when it
        // comes due. Calls the poll posts have run by the time this returns.
        pad().set(s);
        time().advance(buttonbox::kPollMs);
    }
    void press(std::uint32_t bits) { hold({true, 65535, 65535, bits}); }
    void release() { hold(kIdle); }
    // Button n (1..4) pressed and released.
    void tap(int n) {
        // Button 3 gives 1 shifted by 2, which is 0b100. The release is needed because a held
        // button acts once, so a second tap without it would do nothing.
        press(1U << (n - 1));
        release();
    }
    static void setAction(int button, int action) {
        RegistrySettings& s = settings();
        // The button must be 1 to 8: button - 1 indexes this array with no check.
        std::int16_t* b[] = {&s.button1, &s.button2, &s.button3, &s.button4,
                             &s.button5, &s.button6, &s.button7, &s.button8};
        *b[button - 1] = static_cast<std::int16_t>(action);
    }
};

TEST_F(ButtonBoxTest, EachActionMakesItsCallAfterThePollHasReturned) {
    // Actions 12 and 13 are left out because they are winds: a tap would record a start and a
    // stop, not one call.
    const std::pair<int, const char*> table[] = {
        {0, "clist.cueadvance"},          {1, "clist.pressStop"},
        {2, "clist.highlightPrev(true)"}, {3, "clist.highlightNext(true)"},
        {4, "clist.RestartShow"},         {5, "clist.pressBack"},
        {6, "clist.SendCurrent"},         {7, "clist.highlightPrev(false)"},
        {8, "clist.highlightNext(false)"}, {9, "clist.nextAct"},
        {10, "DSplayer.pauseAll"},        {11, "DSplayer.resumeAll"},
        {14, "DSplayer.fadeAllAudio(5)"}, {15, "extTrig.fireTrigger(1)"},
        {16, "extTrig.fireTrigger(2)"},   {17, "extTrig.fireTrigger(3)"},
        {18, "extTrig.fireTrigger(4)"},
    };
    for (const auto& [action, call] : table) {
        SCOPED_TRACE(buttonbox::kActionNames[static_cast<std::size_t>(action)]);
        setAction(3, action);
        calls().clear();
        // Ends any GO guard left by an earlier row. Actions 0, 6 and 9 share that guard, so
        // without this a row could find its call swallowed by a former one.
        box().updateDebounceTime();
        tap(3);
        EXPECT_THAT(calls(), ElementsAre(call));
    }
    // Nothing runs inside the poll itself: it only posts.
    setAction(1, 0);
    pad().set({true, 65535, 65535, 1});
    calls().clear();
    {
        const TimeCriticalScope outside("test");
        // Called by hand because hold() would also let the posted call run, which would hide
        // whether the poll made it directly.
        box().poll();
        EXPECT_THAT(calls(), IsEmpty());
    }
    QCoreApplication::processEvents();
    EXPECT_THAT(calls(), ElementsAre("clist.cueadvance"));
    // An action number outside the list does nothing.
    setAction(2, 19);
    calls().clear();
    tap(2);
    EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(ButtonBoxTest, ButtonBitsAndAxisLatchesPressEachButtonOnce) {
    settings().joyControlEx = true;
    for (int b = 1; b <= 8; ++b) setAction(b, 14 + (b <= 4 ? 0 : 0));
    // Each button fires trigger list (b % 4) + 1, so the call names the button.
    const int lists[] = {15, 16, 17, 18, 15, 16, 17, 18};
    // Actions 15 to 18 fire lists 1 to 4, so buttons 1 and 5 both show as fireTrigger(1), and
    // buttons 4 and 8 as fireTrigger(4).
    for (int b = 1; b <= 8; ++b) setAction(b, lists[b - 1]);
    // Each entry of polls is held for one poll, and calls is the full expected result in order. In
    // the failed read row the first state presses buttons 1, 6 and 8, which fire lists 1, 2 and 4;
    // the false reading drops all three, so the same state afterwards fires them again.
    struct Case {
        const char* what;
        std::vector<JoyState> polls;
        std::vector<const char*> calls;
    } cases[] = {
        {"bits 1 2 4 8 are buttons 1-4", {{true, 65535, 65535, 0b1111}},
         {"extTrig.fireTrigger(1)", "extTrig.fireTrigger(2)", "extTrig.fireTrigger(3)", "extTrig.fireTrigger(4)"}},
        {"a held button acts once", {{true, 65535, 65535, 1}, {true, 65535, 65535, 1}, {true, 65535, 65535, 1}},
         {"extTrig.fireTrigger(1)"}},
        {"pressed again after release, it acts again",
         {{true, 65535, 65535, 1}, kIdle, {true, 65535, 65535, 1}},
         {"extTrig.fireTrigger(1)", "extTrig.fireTrigger(1)"}},
        {"X at 10000 is button 5", {{true, 10000, 65535, 0}}, {"extTrig.fireTrigger(1)"}},
        {"X at 2000 is button 6", {{true, 2000, 65535, 0}}, {"extTrig.fireTrigger(2)"}},
        {"Y at 3000 is button 8, at 3001 button 7", {{true, 65535, 3000, 0}, kIdle, {true, 65535, 3001, 0}},
         {"extTrig.fireTrigger(4)", "extTrig.fireTrigger(3)"}},
        {"10000 to 2000 without passing the threshold presses nothing new",
         {{true, 10000, 65535, 0}, {true, 2000, 65535, 0}}, {"extTrig.fireTrigger(1)"}},
        {"at the threshold the axis is free", {{true, 17000, 65535, 0}}, {}},
        {"a failed read releases everything", {{true, 2000, 2000, 1}, {false, 2000, 2000, 1}, {true, 2000, 2000, 1}},
         {"extTrig.fireTrigger(1)", "extTrig.fireTrigger(2)", "extTrig.fireTrigger(4)", "extTrig.fireTrigger(1)",
          "extTrig.fireTrigger(2)", "extTrig.fireTrigger(4)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A row can end with a button still down. Releasing it here lets the next row press it
        // afresh, and clearing afterwards leaves the row with an empty record.
        release();
        calls().clear();
        for (const JoyState& s : c.polls) hold(s);
        EXPECT_EQ(calls(), QStringList(c.calls.begin(), c.calls.end()));
    }
    // Without the extended option the axes are not read at all.
    settings().joyControlEx = false;
    release();
    calls().clear();
    hold({true, 0, 0, 0});
    EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(ButtonBoxTest, NoControllerHoldsNoButtonDown) {
    // All zero is what a failed read left before: with the extended buttons
    // on it read as RESUME ALL and an endless forward wind.
    settings().joyControlEx = true;
    // Every button bit is set and both axes read 0, so the box stays quiet just because the first
    // field says the read failed.
    pad().set({false, 0, 0, 0xffff});
    calls().clear();
    time().advance(1000);
    EXPECT_THAT(calls(), IsEmpty());
    EXPECT_FALSE(box().searchHeld());
}

TEST_F(ButtonBoxTest, OneGoGuardServesGoSendAndNextActAndEndsWhenItsTimerStops) {
    settings().goDebounce = 999;
    box().updateDebounceTime();
    setAction(1, 0);
    setAction(2, 6);
    setAction(3, 9);
    calls().clear();
    // The five taps take 500 ms, so all fall within the 999 ms guard that the first GO starts. The
    // second GO, the send on button 2 and the next act on button 3 are dropped.
    tap(1);  // 100 ms
    tap(1);
    tap(2);
    tap(3);
    tap(4);  // button 4 is STANDBY +: not guarded
    EXPECT_THAT(calls(), ElementsAre("clist.cueadvance", "clist.highlightNext(true)"));
    // This carries time past the guard's end, so the send runs and starts the guard anew, which
    // drops the next act tapped after it.
    time().advance(999);
    calls().clear();
    tap(2);
    tap(3);
    EXPECT_THAT(calls(), ElementsAre("clist.SendCurrent"));
    time().advance(1000);
    // Stopping the guard's timer from outside ends the guard with it.
    for (auto stopTimer : {+[] { box().updateDebounceTime(); }, +[] {
                               box().joyDisable();
                               box().joyEnable();
                           }}) {
        calls().clear();
        tap(1);
        EXPECT_TRUE(box().goGuard());
        stopTimer();
        EXPECT_FALSE(box().goGuard());
        tap(1);
        EXPECT_THAT(calls(), ElementsAre("clist.cueadvance", "clist.cueadvance"));
        time().advance(1000);
    }
}

TEST_F(ButtonBoxTest, AWindLastsWhileItsButtonIsHeldAndBlocksOtherButtons) {
    for (const auto& [action, start] : {std::pair{12, "DSplayer.searchBack"}, std::pair{13, "DSplayer.searchforward"}}) {
        SCOPED_TRACE(start);
        setAction(1, action);
        // Button 2 is GO, so if the wind failed to block it, clist.cueadvance would appear in the
        // record.
        setAction(2, 0);
        calls().clear();
        press(1);
        press(1);
        EXPECT_TRUE(box().searchHeld());
        press(0b11);  // GO meanwhile: ignored, not even latched
        press(1);
        EXPECT_THAT(calls(), ElementsAre(start));
        release();
        EXPECT_FALSE(box().searchHeld());
        EXPECT_THAT(calls(), ElementsAre(start, "DSplayer.StopSearch"));
    }
}

TEST_F(ButtonBoxTest, StandbyAndPreviewStopAtTheEndsAndSetTheStandbyInTheExpandedView) {
    for (int b = 1; b <= 4; ++b) setAction(b, std::array{2, 3, 7, 8}[static_cast<std::size_t>(b - 1)]);
    // The expanded view turns the false of actions 7 and 8 into true. At cue 2 there is nothing
    // after it, so buttons 2 and 4 make no call and buttons 1 and 3 each give highlightPrev(true).
    struct Case {
        std::int16_t selected;
        bool expanded;
        std::vector<const char*> calls;
    } cases[] = {
        {1, false,
         {"clist.highlightPrev(true)", "clist.highlightNext(true)", "clist.highlightPrev(false)",
          "clist.highlightNext(false)"}},
        {1, true,
         {"clist.highlightPrev(true)", "clist.highlightNext(true)", "clist.highlightPrev(true)",
          "clist.highlightNext(true)"}},
        {0, false, {"clist.highlightNext(true)", "clist.highlightNext(false)"}},  // the header cue
        {2, true, {"clist.highlightPrev(true)", "clist.highlightPrev(true)"}},    // the last cue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cue " << c.selected << (c.expanded ? " expanded" : ""));
        cuePositions().selectedCue = c.selected;
        settings().expandedView = c.expanded;
        calls().clear();
        for (int b = 1; b <= 4; ++b) tap(b);
        EXPECT_EQ(calls(), QStringList(c.calls.begin(), c.calls.end()));
    }
}

TEST_F(ButtonBoxTest, NothingActsUnderAModalEditorOrWithTheCueListHidden) {
    setAction(1, 0);
    reg().modalOpen = true;
    tap(1);
    // Cleared before the second tap, so that the hidden cue list alone has to stop it.
    reg().modalOpen = false;
    reg().setWindowShown(WindowId::clist, false);
    tap(1);
    EXPECT_THAT(calls(), IsEmpty());
    // A GO that was refused must not start the guard, or the next real GO would be dropped.
    EXPECT_FALSE(box().goGuard());
}

TEST_F(ButtonBoxTest, WithTheLampTestOnButtonsLightLampsAndRunNothing) {
    settings().joyControlEx = true;
    QStringList lamps;
    // The callback writes to the local list by reference, so it must not run after this body ends.
    box().setLampTest([&](int n, bool lit) { lamps << QStringLiteral("%1%2").arg(n).arg(lit ? '+' : '-'); });
    calls().clear();
    press(0b100);
    press(0b100);
    release();
    hold({true, 2000, 65535, 0});
    release();
    EXPECT_EQ(lamps, (QStringList{"3+", "3-", "6+", "6-"}));
    EXPECT_THAT(calls(), IsEmpty());
    box().setLampTest(nullptr);
    tap(3);
    EXPECT_THAT(calls(), ElementsAre("clist.highlightPrev(true)"));
}

TEST_F(ButtonBoxTest, PollingFollowsEnableAndDisable) {
    const int before = pad().reads();
    time().advance(500);
    EXPECT_EQ(pad().reads() - before, 10);
    box().joyDisable();
    EXPECT_FALSE(box().polling());
    time().advance(500);
    EXPECT_EQ(pad().reads() - before, 10);
}

TEST_F(ButtonBoxTest, CalibrationTakesXPlus3000OrSaysWhy) {
    box().joyDisable();
    // Rows depend on their order, as the threshold is not reset between them. 14000 + 3000 gives
    // 17000 and 30000 + 3000 gives 33000; 30001 is refused and leaves the 33000 of the row before;
    // a failed read puts back 17000.
    struct Case {
        JoyState pad;
        std::int32_t threshold;
        const char* title;
        const char* text;
        MsgIcon icon;
    } cases[] = {
        {{true, 14000, 65535, 0}, 17000, "Gameport", "New threshold: 17000", MsgIcon::Information},
        {{true, 30000, 65535, 0}, 33000, "Gameport", "New threshold: 33000", MsgIcon::Information},
        {{true, 30001, 65535, 0}, 33000, "Gameport", "Press and Hold Button 5!", MsgIcon::Critical},
        {{false, 0, 0, 0}, 17000, "Gameport Axis Calibration", "Unable to calibrate Extended buttons. Setting to default.",
         MsgIcon::Critical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pad().set(c.pad);
        box().calibrateEx();
        EXPECT_EQ(settings().joyAxisThreshold, c.threshold);
        ASSERT_FALSE(prompter().boxes().empty());
        const PromptRecord b = prompter().boxes().back();
        EXPECT_EQ(b.title, QLatin1String(c.title));
        EXPECT_EQ(b.text, QLatin1String(c.text));
        EXPECT_EQ(b.icon, c.icon);
    }
}

}  // namespace
}  // namespace zel::test
