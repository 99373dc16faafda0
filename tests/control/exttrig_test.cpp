// The trigger-list engine on virtual time, with a cue list that moves the
// show's current cue as a GO does and asks the lists to step after it, and
// the network behind its fake: which entries may fire, what each kind
// fires, lamps, [LOOP], auto-advance, the slave's position sync, editing,
// and the removal of entries while a list stands somewhere.

#include "api/iclist.h"
#include "api/inetwork.h"
#include "control/exttrig.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/win.h"
#include "fakes/clist.h"
#include "fakes/network.h"
#include "support/qstringprint.h"
#include "support/zeltest.h"

#include <gmock/gmock.h>

namespace zel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using exttrig::kGo;
using exttrig::kLoop;
using exttrig::kStop;

// A GO as the cue list runs it: the fired cue becomes the current cue and
// the trigger lists are asked to step, before the GO returns.
class GoingClist : public test::SilentClist {
public:
    QStringList fired;
    void fireCue(int16_t cue, FireHow how) override {
        if (how == FireHow::dataOnly) {
            fired << QStringLiteral("data %1").arg(cue);
            return;
        }
        fired << QStringLiteral("goto %1").arg(cue);
        land(cue);
    }
    void cueadvance() override {
        fired << QStringLiteral("GO");
        const int16_t next = show().cueList.at(static_cast<std::size_t>(cuePositions().currentCue)).nextCue;
        if (next != kEndOfChain) land(next);
    }
    void pressStop() override { fired << QStringLiteral("STOP"); }
    void land(int16_t cue) {
        cuePositions().currentCue = cue;
        win<IextTrig>().updateTriglist();
    }
};

TrigListEntry cueEntry(int16_t cue, bool dataOnly = false) {
    TrigListEntry e;
    e.title = QStringLiteral("t");
    e.cue = cue;
    e.dataOnly = dataOnly;
    return e;
}
TrigListEntry regionEntry(int16_t cue, int16_t start, int16_t end, bool autoAdvance = false) {
    TrigListEntry e = cueEntry(cue);
    e.useRegions = true;
    e.regionStart = start;
    e.regionEnd = end;
    e.autoAdvance = autoAdvance;
    return e;
}

class ExtTrigTest : public test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<Inetwork>();
        reg().setComponent(WindowId::clist, [this] { return clist; });
        // Header 0.00, then 1.00, 2.00, 9.50, 10.00 in slots 1..4.
        Show& s = show();
        s.cueList.resize(5);
        const char* numbers[] = {"0.00", "1.00", "2.00", "9.50", "10.00"};
        for (int i = 0; i < 5; ++i) {
            s.cueList[static_cast<std::size_t>(i)].cueNumber = QString::fromLatin1(numbers[i]);
            s.cueList[static_cast<std::size_t>(i)].nextCue = static_cast<int16_t>(i == 4 ? kEndOfChain : i + 1);
            s.cueList[static_cast<std::size_t>(i)].prevCue = static_cast<int16_t>(i == 0 ? 0 : i - 1);
        }
        for (int n = 1; n <= 4; ++n) s.trigListPos[static_cast<std::size_t>(n)] = 1;
    }
    ExtTrigEngine& engine() { return dynamic_cast<ExtTrigEngine&>(win<IextTrig>()); }
    void listHas(int n, std::vector<TrigListEntry> entries) {
        entries.insert(entries.begin(), TrigListEntry{});
        show().trigList(n) = entries;
    }
    int16_t pos(int n) { return show().trigListPos[static_cast<std::size_t>(n)]; }
    std::shared_ptr<GoingClist> clist = std::make_shared<GoingClist>();
};

TEST_F(ExtTrigTest, AnEntryMayFireOnlyOnAnEntryNotLoopAndInsideItsRegionByNumber) {
    struct Case {
        const char* name;
        std::vector<TrigListEntry> entries;
        int16_t position;
        int16_t current;
        bool mayFire;
    };
    const std::vector<Case> cases = {
        {"empty list", {}, 1, 0, false},
        {"past the end", {cueEntry(1)}, 2, 0, false},
        {"[LOOP]", {cueEntry(kLoop)}, 1, 0, false},
        {"no region", {cueEntry(1)}, 1, 4, true},
        {"inside", {regionEntry(1, 1, 4)}, 1, 2, true},
        {"at the start cue", {regionEntry(1, 1, 4)}, 1, 1, true},
        {"at the end cue", {regionEntry(1, 1, 4)}, 1, 4, false},
        {"before the start", {regionEntry(1, 2, 4)}, 1, 1, false},
        // As text "9.50" sorts after "10.00"; as numbers it lies before it.
        {"9.50 inside 2.00..10.00", {regionEntry(1, 2, 4)}, 1, 3, true},
        {"10.00 outside 1.00..9.50", {regionEntry(1, 1, 3)}, 1, 4, false},
        {"a bound that is no cue", {regionEntry(1, 1, 40)}, 1, 2, false},
    };
    for (const Case& c : cases) {
        listHas(1, c.entries);
        show().trigListPos[1] = c.position;
        cuePositions().currentCue = c.current;
        EXPECT_EQ(engine().checkTrigState(1, c.position), c.mayFire) << c.name;
    }
}

TEST_F(ExtTrigTest, EachKindOfEntryFiresThroughTheCueListAndTheListStepsOnce) {
    struct Case {
        TrigListEntry entry;
        QStringList fired;
        int16_t currentAfter;
    };
    const std::vector<Case> cases = {
        {cueEntry(3), {"goto 3"}, 3},
        {cueEntry(3, true), {"data 3"}, 1},
        {cueEntry(kGo), {"GO"}, 2},
        {cueEntry(kStop), {"STOP"}, 1},
    };
    for (const Case& c : cases) {
        clist->fired.clear();
        cuePositions().currentCue = 1;
        // The entry after it would step by itself at cue 2 or 3; a GO
        // started by the entry must not step it too.
        listHas(1, {c.entry, regionEntry(1, 1, 3, true), regionEntry(1, 1, 2, true)});
        show().trigListPos[1] = 1;
        engine().fireTrigger(1);
        EXPECT_EQ(clist->fired, c.fired) << c.fired.join(" ").toStdString();
        EXPECT_EQ(cuePositions().currentCue, c.currentAfter);
        EXPECT_EQ(pos(1), 2) << c.fired.join(" ").toStdString();
        EXPECT_TRUE(engine().lampLit(1));
    }
}

TEST_F(ExtTrigTest, AnEntryThatMayNotFireChangesNothingAndSendsNothing) {
    settings().netmaster = true;
    listHas(2, {regionEntry(1, 2, 4)});
    cuePositions().currentCue = 1;
    engine().fireTrigger(2);
    engine().fireTrigger(3);  // empty: position 1 is past its end
    EXPECT_THAT(clist->fired, IsEmpty());
    EXPECT_EQ(pos(2), 1);
    EXPECT_EQ(pos(3), 1);
    EXPECT_FALSE(engine().lampLit(2));
    EXPECT_FALSE(engine().lampLit(3));
    EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(ExtTrigTest, TheLampStaysLitUntil200MsAfterTheLastFiring) {
    listHas(4, {cueEntry(kGo), cueEntry(kGo), cueEntry(kGo)});
    engine().fireTrigger(4);
    time().advance(150);
    engine().fireTrigger(4);
    time().advance(150);
    EXPECT_TRUE(engine().lampLit(4));
    EXPECT_FALSE(engine().lampLit(1));
    time().advance(60);
    EXPECT_FALSE(engine().lampLit(4));
}

TEST_F(ExtTrigTest, LoopGoesBackToTheFirstEntryAndTheSlavesHearTheStepBeforeIt) {
    settings().netmaster = true;
    listHas(1, {cueEntry(2), cueEntry(4), cueEntry(kLoop)});
    for (int i = 0; i < 3; ++i) engine().fireTrigger(1);
    EXPECT_THAT(clist->fired, ElementsAre("goto 2", "goto 4", "goto 2"));
    EXPECT_EQ(pos(1), 2);
    EXPECT_THAT(calls(), ElementsAre("network.triggerSend(1,2)", "network.triggerSend(1,3)",
                                     "network.triggerSend(1,2)"));
    // A list beginning with [LOOP] stays on the [LOOP] it reached.
    listHas(2, {cueEntry(kLoop), cueEntry(1), cueEntry(kLoop)});
    show().trigListPos[2] = 2;
    engine().fireTrigger(2);
    EXPECT_EQ(pos(2), 3);
    engine().fireTrigger(2);
    EXPECT_EQ(pos(2), 3);
    EXPECT_THAT(clist->fired, ElementsAre("goto 2", "goto 4", "goto 2", "goto 1"));
}

TEST_F(ExtTrigTest, AGoLandingOnARegionsEndCueStepsEachListOnce) {
    // List 1: two entries ending at cue 3 (9.50); list 2: one ending at cue 2.
    listHas(1, {regionEntry(1, 1, 3, true), regionEntry(1, 1, 3, true), cueEntry(1)});
    listHas(2, {regionEntry(1, 1, 2, true)});
    listHas(3, {regionEntry(1, 1, 2, false)});
    cuePositions().currentCue = 1;
    clist->cueadvance();  // to 2.00
    EXPECT_EQ(pos(1), 1);
    EXPECT_EQ(pos(2), 2);
    EXPECT_EQ(pos(3), 1) << "no auto-advance asked";
    clist->cueadvance();  // to 9.50
    EXPECT_EQ(pos(1), 2);
    clist->land(3);  // 9.50 again
    EXPECT_EQ(pos(1), 3);
    // A GO that jumps over the end cue does not step.
    listHas(1, {regionEntry(1, 1, 3, true)});
    show().trigListPos[1] = 1;
    clist->land(4);
    EXPECT_EQ(pos(1), 1);
}

TEST_F(ExtTrigTest, ASlaveTakesTheMastersPositionOnlyWhenItNamesOneOfItsEntries) {
    listHas(1, {cueEntry(1), cueEntry(2), cueEntry(3)});
    struct Case {
        int16_t list;
        int16_t position;
        int16_t expected;
    };
    for (const Case& c : std::vector<Case>{{1, 3, 3}, {1, 4, 3}, {1, 0, 3}, {1, -2, 3}, {0, 1, 3}, {5, 1, 3}}) {
        engine().netSetTrigger(c.list, c.position);
        EXPECT_EQ(pos(1), c.expected) << c.list << "/" << c.position;
    }
    int refused = 0;
    for (const LogRecord& r : log().lines())
        if (r.category == "zel.control") ++refused;
    EXPECT_EQ(refused, 5);
    EXPECT_EQ(engine().selectedRow(), 3);
    EXPECT_EQ(engine().marker(), ExtTrigEngine::Marker::inRegion);
}

TEST_F(ExtTrigTest, TheMarkerShowsWhetherTheNextTriggerFires) {
    listHas(1, {regionEntry(1, 2, 4), cueEntry(kLoop), cueEntry(1)});
    cuePositions().currentCue = 1;
    engine().refreshTrigList();
    EXPECT_EQ(engine().marker(), ExtTrigEngine::Marker::outOfRegion);
    clist->land(2);
    EXPECT_EQ(engine().marker(), ExtTrigEngine::Marker::inRegion);
    engine().clickRow(2);
    EXPECT_EQ(engine().marker(), ExtTrigEngine::Marker::none);
    engine().clickRow(4);  // the end row
    EXPECT_EQ(pos(1), 4);
    EXPECT_EQ(engine().marker(), ExtTrigEngine::Marker::none);
    engine().resetTrigLists();
    EXPECT_EQ(pos(1), 1);
    EXPECT_EQ(engine().selectedRow(), 1);
    EXPECT_EQ(engine().marker(), ExtTrigEngine::Marker::inRegion);
}

// A cue deleted mid-show takes its entries with it; the list must still
// fire next what was next.
TEST_F(ExtTrigTest, RemovingEntriesBeforeThePositionKeepsTheNextEntryNext) {
    listHas(1, {cueEntry(2), cueEntry(1), cueEntry(2), cueEntry(3), cueEntry(4)});
    listHas(2, {cueEntry(2)});
    engine().fireTrigger(1);
    engine().fireTrigger(1);
    engine().fireTrigger(1);  // stands on entry 4 (cue 3)
    show().trigListPos[2] = 2;  // past its end
    ASSERT_TRUE(dropTrigListReferences(show(), 2, 1, 3));
    int16_t c = 2;
    engine().deletecueassign(c);
    EXPECT_EQ(show().trigList(1).size(), 4u);
    EXPECT_EQ(pos(1), 2);
    EXPECT_EQ(pos(2), 1) << "past the end stays past the end";
    clist->fired.clear();
    engine().fireTrigger(1);
    EXPECT_THAT(clist->fired, ElementsAre("goto 3"));
    // The window's delete on the current entry: the list stands on its follower.
    engine().clickRow(1);
    engine().deleteTrigger(1);
    EXPECT_EQ(pos(1), 1);
    EXPECT_EQ(show().trigList(1)[1].cue, 3);
}

TEST_F(ExtTrigTest, InsertGoesBeforeTheSelectedRowAndSettlesItsFields) {
    listHas(1, {cueEntry(1), cueEntry(2)});
    engine().refreshTrigList();
    engine().clickRow(3);  // the end row: append
    TrigListEntry e = cueEntry(3);
    e.title.clear();
    e.regionStart = 2;
    e.regionEnd = 4;
    e.autoAdvance = true;
    ASSERT_TRUE(engine().insertTrigEntry(e));
    TrigListEntry stored = cueEntry(3);
    stored.title = QStringLiteral("<no title>");
    EXPECT_EQ(show().trigList(1).back(), stored);
    EXPECT_EQ(pos(1), 4);
    EXPECT_EQ(engine().selectedRow(), 4);
    engine().clickRow(1);
    ASSERT_TRUE(engine().insertTrigEntry(cueEntry(kGo)));
    EXPECT_EQ(show().trigList(1)[1].cue, kGo);
    EXPECT_EQ(show().trigList(1)[2].cue, 1);
    EXPECT_EQ(pos(1), 2);
}

TEST_F(ExtTrigTest, ApplyWritesTheEditedEntryKeepingItsCueWithoutAChoice) {
    listHas(2, {cueEntry(1), regionEntry(2, 1, 4, true)});
    engine().chooseList(2);
    engine().clickRow(2);
    ASSERT_TRUE(engine().startEdit());
    engine().chooseList(1);  // other windows may move things; the edit stays
    TrigListEntry fields = cueEntry(0);
    fields.title = QStringLiteral("typed");
    engine().applyTrigEdit(std::nullopt, fields);
    EXPECT_FALSE(engine().editing());
    EXPECT_EQ(engine().shownList(), 2);
    EXPECT_EQ(pos(2), 2);
    TrigListEntry expected = cueEntry(2);
    expected.title = QStringLiteral("typed");
    EXPECT_EQ(show().trigList(2)[2], expected);
    // A GO, STOP or [LOOP] choice writes its word as the title.
    engine().clickRow(1);
    ASSERT_TRUE(engine().startEdit());
    engine().applyTrigEdit(kStop, fields);
    EXPECT_EQ(show().trigList(2)[1].title, "STOP");
    EXPECT_EQ(show().trigList(2)[1].cue, kStop);
    // The end row cannot be edited.
    engine().clickRow(3);
    EXPECT_FALSE(engine().startEdit());
}

TEST_F(ExtTrigTest, AnEditWhoseEntryMovesWithADeletedCueEndsWritingNothing) {
    listHas(1, {cueEntry(2), cueEntry(3), cueEntry(4)});
    engine().refreshTrigList();
    engine().clickRow(3);
    ASSERT_TRUE(engine().startEdit());
    // An entry after the edited one goes: the edit goes on.
    listHas(3, {cueEntry(4)});
    dropTrigListReferences(show(), 1, 0, 2);
    int16_t c = 1;
    engine().deletecueassign(c);
    EXPECT_TRUE(engine().editing());
    // One before it goes: the edit ends and nothing is written.
    dropTrigListReferences(show(), 2, 1, 3);
    c = 2;
    engine().deletecueassign(c);
    EXPECT_FALSE(engine().editing());
    const auto before = show().trigList(1);
    engine().applyTrigEdit(1, cueEntry(1));
    EXPECT_EQ(show().trigList(1), before);
}

TEST(ExtTrigChoices, TheCueBoxItemsMapToCuesThenGoStopLoop) {
    const std::vector<int16_t> order = {0, 3, 1};
    EXPECT_EQ(exttrig::cueFromChoice(0, order), 0);
    EXPECT_EQ(exttrig::cueFromChoice(1, order), 3);
    EXPECT_EQ(exttrig::cueFromChoice(3, order), kGo);
    EXPECT_EQ(exttrig::cueFromChoice(4, order), kStop);
    EXPECT_EQ(exttrig::cueFromChoice(5, order), kLoop);
    EXPECT_EQ(exttrig::cueFromChoice(-1, order), std::nullopt);
    EXPECT_EQ(exttrig::cueFromChoice(6, order), std::nullopt);
}

}  // namespace
}  // namespace zel
