// The library and assignment rules on a show of their own.
#include "api/imidiseq.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/win.h"
#include "cues/showbuilder.h"
#include "fakes/expandedview.h"
#include "sequences/library.h"
#include "sequences/seqbuilder.h"
#include "support/zeltest.h"

#include <gmock/gmock.h>

namespace zel::sequences {
namespace {

using test::addSequence;
using test::appendCue;
using test::cue;
using ::testing::ElementsAre;

class SeqLibrary : public test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        for (int16_t* c : {&c1, &c2, &c3, &c4}) *c = appendCue(s, QString::number(c - &c1 + 1));
    }
    Show& s = show();
    int16_t c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    SeqAssignment seq(int16_t k, int16_t action = kActionPlay) {
        SeqAssignment a;
        a.sequence = k;
        a.action = action;
        return a;
    }
};

// Rows are taken from the free stack, last released first, before the pool
// grows; a row goes back when its last used player is cleared or its cue is
// deleted.
TEST_F(SeqLibrary, RowsAreReleasedAndTakenLastInFirstOut) {
    const int16_t k = addSequence(s, "a.zms", {{0, 0x90, 60, 100}});
    assign(s, c1, 1, seq(k));
    assign(s, c2, 2, seq(k));
    assign(s, c2, 3, seq(k, kActionLoop));
    EXPECT_EQ(cue(s, c1).seqRow, 1);
    EXPECT_EQ(cue(s, c2).seqRow, 2);

    EXPECT_TRUE(clearAssignment(s, c2, 2));  // player 3 still loops
    EXPECT_EQ(cue(s, c2).seqRow, 2);
    EXPECT_TRUE(clearAssignment(s, c1, 1));
    EXPECT_EQ(cue(s, c1).seqRow, 0);
    EXPECT_FALSE(clearAssignment(s, c1, 1));  // no row: nothing
    freeRow(s, cue(s, c2).seqRow);
    EXPECT_EQ(s.cueSeqPlayers(3, 2), SeqAssignment{});
    EXPECT_THAT(s.freeSeqRows, ElementsAre(0, 1, 2));

    assign(s, c3, 1, seq(k));
    assign(s, c4, 1, seq(k));
    EXPECT_EQ(cue(s, c3).seqRow, 2);
    EXPECT_EQ(cue(s, c4).seqRow, 1);
    assign(s, c1, 4, seq(k));
    EXPECT_EQ(cue(s, c1).seqRow, 3);
    EXPECT_EQ(s.cueSeqPlayers.size2(), 4);
    EXPECT_THROW(freeRow(s, 0), std::out_of_range);
    EXPECT_THROW(freeRow(s, 4), std::out_of_range);
}

TEST_F(SeqLibrary, ARowIsInUseWhileAPlayerHasASequenceOrStopOrLoop) {
    struct Case {
        const char* what;
        int16_t sequence, action;
        bool kept;
    } const cases[] = {
        {"Loop without a sequence", 0, kActionLoop, true},
        {"Stop", 0, kActionStop, true},
        {"a sequence with Play", 1, kActionPlay, true},
        {"Play without a sequence", 0, kActionPlay, false},
    };
    addSequence(s, "a.zms", {{0, 0x90, 60, 100}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        assign(s, c1, 1, seq(1));
        assign(s, c1, 2, seq(c.sequence, c.action));
        clearAssignment(s, c1, 1);
        EXPECT_EQ(cue(s, c1).seqRow != 0, c.kept);
        if (cue(s, c1).seqRow) clearAssignment(s, c1, 2);
        EXPECT_EQ(cue(s, c1).seqRow, 0);
    }
}

// The cue list's calls: cueDelete only for a player with a sequence or
// Stop; killcue of a row outside the pool is skipped and logged.
TEST_F(SeqLibrary, TheCueListsCallsReachTheRows) {
    auto& expanded = fakes.use<IExpandedView>();
    (void)expanded;
    settings().expandedView = true;
    const int16_t k = addSequence(s, "a.zms", {{0, 0x90, 60, 100}});
    assign(s, c1, 1, seq(k));
    assign(s, c1, 2, seq(0, kActionPlay));
    cuePositions().selectedCue = c1;
    win<ImidiSeq>().cueDelete("2");  // neither a sequence nor Stop
    EXPECT_EQ(cue(s, c1).seqRow, 1);
    EXPECT_TRUE(calls().isEmpty());
    win<ImidiSeq>().cueDelete("1");
    EXPECT_EQ(cue(s, c1).seqRow, 0);
    EXPECT_EQ(calls(), QStringList{"clist.delexpanded"});

    assign(s, c2, 1, seq(k));
    int16_t row = cue(s, c2).seqRow;
    win<ImidiSeq>().killcue(row);
    EXPECT_EQ(s.freeSeqRows.back(), row);
    int16_t bad = 77;
    expectSkipped(1);
    win<ImidiSeq>().killcue(bad);
}

TEST_F(SeqLibrary, AddRemoveAndReloadKeepTheChainAndTheSlots) {
    const Show empty = s;
    // A file that cannot be read, or a title already there, changes nothing.
    auto unreadable = [](const QString&) { return std::optional<SequenceRead>{}; };
    EXPECT_EQ(sequences::addSequence(s, "x.zms", "/x.zms", unreadable), AddResult::Unreadable);
    EXPECT_EQ(s, empty);
    const int16_t a = addSequence(s, "a.zms", {{0, 0x90, 1, 1}});
    const int16_t b = addSequence(s, "b.zms", {{0, 0x90, 2, 1}, {700, 0x80, 2, 0}});
    const int16_t c = addSequence(s, "c.zms", {{0, 0x90, 3, 1}});
    EXPECT_THAT(libraryOrder(s), ElementsAre(1, 2, 3));
    EXPECT_EQ(s.seqDirectory[std::size_t(b)].lengthMs, 700);
    EXPECT_EQ(s.seqDirectory[std::size_t(b)].tempo, 120);
    const Show three = s;
    auto readable = [](const QString&) { return std::optional<SequenceRead>{SequenceRead{}}; };
    EXPECT_EQ(sequences::addSequence(s, "b.zms", "/other/b.zms", readable), AddResult::DuplicateTitle);
    EXPECT_EQ(s, three);

    // Refused while assigned.
    assign(s, c1, 2, seq(b));
    EXPECT_FALSE(removeSequence(s, b));
    EXPECT_EQ(s.seqDirectory, three.seqDirectory);
    EXPECT_EQ(s.seqData, three.seqData);
    clearAssignment(s, c1, 2);

    EXPECT_TRUE(removeSequence(s, b));
    EXPECT_THAT(libraryOrder(s), ElementsAre(a, c));
    EXPECT_EQ(s.seqData[std::size_t(b)].name, kFreeSlotName);
    EXPECT_EQ(s.seqData[std::size_t(b)].events.size(), 1u);
    EXPECT_EQ(s.seqDirectory[std::size_t(b)], SeqDirEntry{});
    // The freed position and slot are taken again, the same number, last in order.
    const int16_t d = addSequence(s, "d.zms", {{5, 0x90, 4, 1}});
    EXPECT_EQ(d, b);
    EXPECT_EQ(s.seqDirectory[std::size_t(d)].dataSlot, b);
    EXPECT_THAT(libraryOrder(s), ElementsAre(a, c, d));
    // Removing the last makes its predecessor end the chain.
    EXPECT_TRUE(removeSequence(s, d));
    EXPECT_EQ(s.seqDirectory[std::size_t(c)].next, kEndOfChain);
    EXPECT_TRUE(removeSequence(s, a));
    EXPECT_EQ(s.seqDirectory[0].next, c);

    // A reload replaces events and file facts, keeping title, slot and place.
    SequenceRead again;
    again.records = test::records({{0, 0x90, 9, 9}, {1234, 0x80, 9, 0}});
    again.fileSize = 999;
    EXPECT_TRUE(reloadSequence(s, c, "/new/c.zms", again));
    const SeqDirEntry& e = s.seqDirectory[std::size_t(c)];
    EXPECT_EQ(e.title, "c.zms");
    EXPECT_EQ(e.path, "/new/c.zms");
    EXPECT_EQ(e.lengthMs, 1234);
    EXPECT_EQ(e.fileSize, 999);
    EXPECT_EQ(s.seqData[std::size_t(c)].name, "c.zms");
    EXPECT_EQ(s.seqData[std::size_t(c)].events, again.records);
    EXPECT_FALSE(reloadSequence(s, a, "/a.zms", again));  // removed
}

// A damaged chain ends the walk where it goes wrong: never a hang.
TEST_F(SeqLibrary, AWalkOfADamagedChainEnds) {
    for (int i = 0; i < 3; ++i) addSequence(s, QStringLiteral("s%1.zms").arg(i), {{0, 0x90, 1, 1}});
    struct Case {
        const char* what;
        int16_t nextOf3;
        std::vector<int16_t> order;
    } const cases[] = {{"back to the first", 1, {1, 2, 3}}, {"to itself", 3, {1, 2, 3}},
                       {"outside", 40, {1, 2, 3}},          {"to the head", 0, {1, 2, 3}},
                       {"negative", -5, {1, 2, 3}}};
    for (const Case& c : cases) {
        s.seqDirectory[3].next = c.nextOf3;
        EXPECT_EQ(libraryOrder(s), c.order) << c.what;
    }
    s.seqDirectory[1].next = 2;
    s.seqDirectory[2].dataSlot = 0;  // a free entry on the chain
    EXPECT_THAT(libraryOrder(s), ElementsAre(1)) ;
}

}  // namespace
}  // namespace zel::sequences
