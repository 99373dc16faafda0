// Moving a cue by drag on the show data: swaps with neighbours, the number
// at the drop, and the revert.
#include "cues/engine/cuemove.h"
#include "cues/engine/cuenumber.h"
#include "cues/engine/cuerows.h"
#include "gotest.h"

using namespace zel;
using namespace zel::test;
using cues::DragState;

namespace {

TEST(MovedCueNumber, TakesTheFirstRuleThatFits) {
    struct Case {
        const char* prev;
        std::optional<QString> next;
        const char* moved;
        std::optional<QString> result;
    };
    // A missing next is a drop at the end of the list. Between 3.95 and 4.00 the next tenth is
    // already 4.00, so 3.96 is taken; after 3.99 even the hundredth reaches the neighbour and
    // there is no result.
    const Case cases[] = {
        {"3.00", "6.00", "9.00", "4.00"},   {"3.00", "6.00", "5.00", "4.00"},
        {"3.00", "4.00", "3.50", "3.50"},   {"3.00", "4.00", "9.00", "3.10"},
        {"3.00", "3.10", "9.00", "3.01"},   {"3.00", "3.01", "9.00", std::nullopt},
        {"0.00", "1.00", "9.00", "0.10"},   {"12.34", std::nullopt, "2.00", "13.00"},
        {"4.00", "6.00", "4.50", "5.00"},   {"4.00", std::nullopt, "10.00", "5.00"},
        {"3.95", "4.00", "9.00", "3.96"},   {"3.99", "4.00", "9.00", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prev) + " " + c.next.value_or("none").toStdString() + " " + c.moved);
        EXPECT_EQ(cues::movedCueNumber(c.prev, c.moved, c.next), c.result);
    }
}

TEST(CueNumberFormat, TwoDecimalsRoundedHalfAwayFromZero) {
    EXPECT_EQ(cuenumber::formatText("3.1"), "3.10");
    EXPECT_EQ(cuenumber::formatText("0.1"), "0.10");
    // As a double 1.005 lies just under the half, so getting 1.01 needs rounding on the decimal
    // value.
    EXPECT_EQ(cuenumber::formatText("1.005"), "1.01");
    EXPECT_EQ(cuenumber::formatNoLeadingZero(cuenumber::valueOf("0.5")), ".50");
    EXPECT_EQ(cuenumber::formatNoLeadingZero(cuenumber::valueOf("-0.5")), "-.50");
    EXPECT_EQ(cuenumber::formatNoLeadingZero(cuenumber::valueOf("12.5")), "12.50");
    EXPECT_EQ(cuenumber::valueOf("3.5abc"), cuenumber::Value::fromHundredths(350));
    EXPECT_EQ(cuenumber::valueOf(""), cuenumber::Value());
}

// One DragState carries a drag from startDrag through the swaps of instantmove to the drop in
// changecuenumber.
class CueMoveTest : public GoTest {
protected:
    // Cues numbered as given, slots 1..n in running order, rows 2..n+1.
    void numbered(const QStringList& numbers) {
        buildShow(static_cast<int>(numbers.size()),
                  [&](int i, CueRecord& c) { c.cueNumber = numbers[i - 1]; });
    }
    // Drags cue `slot` over the rows of the given cues in turn, then drops.
    std::optional<QString> drag(int16_t slot, std::initializer_list<int16_t> over) {
        // An ASSERT returns without a value, so a helper with a result has to use EXPECT.
        EXPECT_TRUE(cues::startDrag(cue(slot).cueNumber, slot, d));
        // The target's row is read at each step because earlier swaps change listRow.
        for (int16_t target : over) cues::instantmove(target, cue(target).listRow, d);
        return cues::changecuenumber(d);
    }
    QStringList order() {
        QStringList out;
        for (int16_t c : cues::runningOrder(show())) out << cue(c).cueNumber;
        return out;
    }
    DragState d;
};

TEST_F(CueMoveTest, DropPositionsGiveANewNumberOrRevert) {
    struct Case {
        const char* name;
        QStringList numbers;
        int16_t dragged;
        std::vector<int16_t> over;
        QStringList after;  // running order after the drop
    };
    // "down two" leaves 2.00 between 4.00 and 9.00, hence 5.00; "to the top" leaves 3.00 between
    // the header's 0.00 and 1.00, hence 0.10. In "taken number" 9.00 lands between 3.00 and 6.00,
    // where 4.00 would fit but the last cue holds it.
    const Case cases[] = {
        {"down one", {"1.00", "2.00", "3.00", "6.00"}, 2, {3}, {"0.00", "1.00", "3.00", "4.00", "6.00"}},
        {"down two", {"1.00", "2.00", "3.00", "4.00", "9.00"}, 2, {3, 4}, {"0.00", "1.00", "3.00", "4.00", "5.00", "9.00"}},
        {"to the end", {"1.00", "2.00", "12.34"}, 1, {2, 3}, {"0.00", "2.00", "12.34", "13.00"}},
        {"to the top", {"1.00", "2.00", "3.00"}, 3, {2, 1}, {"0.00", "0.10", "1.00", "2.00"}},
        {"between tenths", {"3.00", "3.10", "9.00"}, 3, {2}, {"0.00", "3.00", "3.01", "3.10"}},
        {"no room: back", {"3.00", "3.01", "9.00"}, 3, {2}, {"0.00", "3.00", "3.01", "9.00"}},
        {"not moved: fits", {"4.00", "4.50", "6.00"}, 2, {}, {"0.00", "4.00", "5.00", "6.00"}},
        {"not moved: kept", {"3.00", "3.50", "4.00"}, 2, {}, {"0.00", "3.00", "3.50", "4.00"}},
        // The number that fits belongs to another cue: refused like no room.
        {"taken number: back", {"1.00", "3.00", "6.00", "9.00", "4.00"}, 4, {3}, {"0.00", "1.00", "3.00", "6.00", "9.00", "4.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework runs these two once per test, so the loop calls them itself to give each
        // case a fresh show.
        TearDown();
        SetUp();
        numbered(c.numbers);
        EXPECT_TRUE(cues::startDrag(cue(c.dragged).cueNumber, c.dragged, d));
        for (int16_t target : c.over) ASSERT_TRUE(cues::instantmove(target, cue(target).listRow, d));
        cues::changecuenumber(d);
        EXPECT_EQ(order(), c.after);
        // The chain runs both ways.
        for (int16_t slot : cues::runningOrder(show()))
            if (cue(slot).nextCue != kEndOfChain) {
                EXPECT_EQ(cue(cue(slot).nextCue).prevCue, slot);
            }
    }
}

TEST_F(CueMoveTest, OnlyNeighboursBelowTheHeaderSwap) {
    numbered({"1.00", "2.00", "3.00", "4.00"});
    ASSERT_TRUE(cues::startDrag("2.00", 2, d));
    EXPECT_FALSE(cues::instantmove(4, 5, d)) << "a row two cues away";
    EXPECT_FALSE(cues::instantmove(2, 3, d)) << "its own row";
    // The result describes both rows after the swap: row 3 now shows cue 3, and row 4 the dragged
    // cue 2.
    auto swap = cues::instantmove(3, 4, d);
    ASSERT_TRUE(swap);
    EXPECT_EQ(swap->rowD, 3);
    EXPECT_EQ(swap->cueAtRowD, 3);
    EXPECT_EQ(swap->rowT, 4);
    EXPECT_EQ(swap->cueAtRowT, 2);
    EXPECT_EQ(cue(2).listRow, 4);
    EXPECT_EQ(cue(3).listRow, 3);
    EXPECT_EQ(d.dragTarget, 3);
    // And back over the row that now shows the neighbour.
    ASSERT_TRUE(cues::instantmove(3, 3, d));
    EXPECT_EQ(order(), (QStringList{"0.00", "1.00", "2.00", "3.00", "4.00"}));

    ASSERT_TRUE(cues::startDrag("1.00", 1, d));
    EXPECT_FALSE(cues::instantmove(0, 1, d)) << "nothing moves above the header";
    EXPECT_FALSE(cues::startDrag("0.00", 0, d));
    EXPECT_FALSE(cues::startDrag("", 3, d)) << "an event row";
}

TEST_F(CueMoveTest, PositionsNameTheSameCuesAfterAMove) {
    numbered({"1.00", "2.00", "3.00"});
    standOn(1);
    // Dropped between 2.00 and 3.00, the cue finds no whole number free and its own 1.00 too low,
    // so it gets 2.10. Positions and links hold slots, which a move leaves alone: the chain
    // becomes 0, 2, 1, 3 and the current cue is still slot 1.
    EXPECT_EQ(drag(1, {2}), std::optional<QString>("2.10"));
    EXPECT_EQ(cuePositions().currentCue, 1);
    EXPECT_EQ(cue(1).nextCue, 3);
    EXPECT_EQ(cue(0).nextCue, 2);
}

}  // namespace
