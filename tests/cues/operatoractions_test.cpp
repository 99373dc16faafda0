// The operator's actions on the cue list's engine, with no cue list window
// made: every input (the network, MIDI, clock triggers, trigger lists, the
// button box) runs the show through them.
#include "core/positions.h"
#include "core/settings.h"
#include "core/win.h"
#include "cues/engine/cuelistengine.h"
#include "core/operatoractions.h"
#include "cues/showbuilder.h"
#include "fakes/all.h"
#include "support/zeltest.h"

using namespace zel;
using zel::test::appendCue;

namespace {

class OperatorActionsTest : public zel::test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        useModuleFakes(fakes);
        for (int i = 1; i <= 4; ++i)
            appendCue(show(), QStringLiteral("%1.00").arg(i), QStringLiteral("Cue %1").arg(i));
    }
    bool listMade() const { return registry().windowLoaded(WindowId::clist); }
};

TEST_F(OperatorActionsTest, GoBackAndJumpsMoveTheShowWithoutTheWindow) {
    struct Step {
        OperatorAction action;
        int argument;
        int16_t currentAfter;
    };
    const Step steps[] = {
        {OperatorAction::go, 0, 1},          {OperatorAction::go, 0, 2},
        {OperatorAction::back, 0, 1},        {OperatorAction::goToCue, 4, 4},
        {OperatorAction::triggerCue, 3, 3},  {OperatorAction::previousCue, 0, 4},
        {OperatorAction::sendCue, 2, 4},     {OperatorAction::restart, 0, 0},
    };
    for (const Step& s : steps) {
        perform(s.action, s.argument);
        EXPECT_EQ(cuePositions().currentCue, s.currentAfter) << static_cast<int>(s.action);
    }
    // The restart shows the list, as it always did; nothing before it made one.
    EXPECT_TRUE(listMade());
}

TEST_F(OperatorActionsTest, NoGoStepMakesTheWindow) {
    perform(OperatorAction::go);
    perform(OperatorAction::sendCurrent);
    perform(OperatorAction::goToCue, 3);
    perform(OperatorAction::stop);
    EXPECT_EQ(cuePositions().currentCue, 3);
    EXPECT_FALSE(listMade());
}

TEST_F(OperatorActionsTest, TheStagedStopEndsALinkCountdownFirst) {
    show().cueList.at(1).linkTime = 5;
    perform(OperatorAction::go);
    CueListEngine& engine = dynamic_cast<CueListEngine&>(win<Iclist>());
    ASSERT_TRUE(engine.goEngine().countdown().running());
    perform(OperatorAction::stop);
    EXPECT_FALSE(engine.goEngine().countdown().running());
    EXPECT_FALSE(calls().contains("DSplayer.stopallplayers"));
    perform(OperatorAction::stop);
    EXPECT_TRUE(calls().contains("DSplayer.stopcurrentfade"));
    EXPECT_FALSE(listMade());
}

// The GO press keeps its debounce without the list: a second press within
// 100 ms of the last GO does nothing.
TEST_F(OperatorActionsTest, TheGoPressIsDebouncedOnTheEngine) {
    Iclist& list = win<Iclist>();
    list.pressGo();
    time().advance(60);
    list.pressGo();
    EXPECT_EQ(cuePositions().currentCue, 1);
    time().advance(40);
    list.pressGo();
    EXPECT_EQ(cuePositions().currentCue, 2);
    EXPECT_FALSE(listMade());
}

}  // namespace
