// Renumbering the cue list and reordering whole acts.
#include "cues/engine/actarrange.h"
#include "cues/engine/cuerows.h"
#include "cues/engine/cuenumber.h"
#include "cues/engine/renumber.h"
#include "gotest.h"

using namespace zel;
using namespace zel::test;

namespace {

// A number as the dialog's boxes give it.
cuenumber::Value num(double v) { return cuenumber::valueOf(QString::number(v, 'f', 2)); }

// The helpers read the show through its running order and not by slot, so the expected lists show
// what order the cues play in even after slots have changed places.
class RenumberTest : public GoTest {
protected:
    // The walk includes slot 0, the header, which is why "0.00" leads each expected list.
    QStringList numbers() {
        QStringList out;
        for (int16_t c : cues::runningOrder(show())) out << cue(c).cueNumber;
        return out;
    }
    // Slot 0 is left out here, so the list holds one act per cue.
    QStringList acts() {
        QStringList out;
        for (int16_t c : cues::runningOrder(show()))
            if (c != 0) out << cue(c).act;
        return out;
    }
    // checkRenumber answers with either a refusal text or the slot to start from. A slot becomes
    // the empty string, so one table can hold both accepted and refused cases.
    static QString refusal(const std::variant<QString, int16_t>& r) {
        return std::holds_alternative<QString>(r) ? std::get<QString>(r) : QString();
    }
};

TEST_F(RenumberTest, ChecksRefuseOutOfRangeValues) {
    buildShow(4);
    // Slots 2 and 3 get 4.00 and 5.00 so that a start from selected slot 3 is measured against its
    // predecessor: 4.00 is refused as equal, while 4.01 passes although it is below the selected
    // cue's own number.
    cue(3).cueNumber = "5.00";
    cue(2).cueNumber = "4.00";
    const QString startRange = "Please enter a Starting Cue Number between 1.00 and 800.00";
    const QString incRange = "Please enter an Increment Value between 1.0 and 10.0";
    const QString prev = "Starting Point must be greater than previous cue!";
    struct Case {
        double start, inc;
        bool fromSelected;
        QString refusal;
    };
    // The limits themselves are accepted: a start of 800 or an increment of 10 passes, 800.5 or
    // 10.5 does not. The rows with false are not held against a previous cue.
    const Case cases[] = {
        {800, 1, false, ""},      {800.5, 1, false, startRange}, {0.99, 1, false, startRange},
        {1, 10, false, ""},       {1, 10.5, false, incRange},    {1, 0.9, false, incRange},
        {4.00, 1, true, prev},    {4.01, 1, true, ""},
    };
    cuePositions().selectedCue = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(refusal(cues::checkRenumber(num(c.start), num(c.inc), c.fromSelected, 3)), c.refusal);
    }
}

TEST_F(RenumberTest, TheLastNumberMayNotPass900) {
    const QString range =
        "Final cue values will exceed cue range 1.00 - 900.00. Please change Starting cue or increment value.";
    // Starting at 1 in steps of 1, 900 cues end at 1 + 899 = 900, the last number allowed; one cue
    // more would end at 901.
    buildShow(900);
    EXPECT_EQ(refusal(cues::checkRenumber(num(1), num(1), false, 0)), "");
    TearDown();
    SetUp();
    buildShow(901);
    EXPECT_EQ(refusal(cues::checkRenumber(num(1), num(1), false, 0)), range);
}

TEST_F(RenumberTest, NumbersFollowTheRunningOrderFromTheFirstCue) {
    buildShow(4);
    auto first = cues::checkRenumber(num(10), num(2.5), false, 0);
    // The slot returned by the check is what renumberCues takes as its starting point; without a
    // selection it is the first cue after the header.
    ASSERT_EQ(std::get<int16_t>(first), 1);
    cues::renumberCues(num(10), num(2.5), 1);
    EXPECT_EQ(numbers(), (QStringList{"0.00", "10.00", "12.50", "15.00", "17.50"}));

    // From the selected cue: the cues before it keep their numbers.
    first = cues::checkRenumber(num(20), num(1), true, 3);
    ASSERT_EQ(std::get<int16_t>(first), 3);
    cues::renumberCues(num(20), num(1), 3);
    EXPECT_EQ(numbers(), (QStringList{"0.00", "10.00", "12.50", "20.00", "21.00"}));

    // The header selected: the whole list, the header stays "0.00".
    first = cues::checkRenumber(num(1), num(1), true, 0);
    // The answer is slot 1 although slot 0 was selected, and that keeps the header out of the
    // renumbering.
    ASSERT_EQ(std::get<int16_t>(first), 1);
    cues::renumberCues(num(1), num(1), 1);
    EXPECT_EQ(numbers(), (QStringList{"0.00", "1.00", "2.00", "3.00", "4.00"}));
}

TEST_F(RenumberTest, AShowWithoutCuesChangesNothing) {
    buildShow(0);
    auto first = cues::checkRenumber(num(1), num(1), false, 0);
    // An empty list is no refusal: the check succeeds with the end-of-chain mark, and renumberCues
    // must accept that mark and do nothing.
    ASSERT_EQ(std::get<int16_t>(first), kEndOfChain);
    cues::renumberCues(num(1), num(1), kEndOfChain);
    EXPECT_EQ(numbers(), (QStringList{"0.00"}));
    EXPECT_TRUE(cues::collectActs(show()).empty());
}

TEST_F(RenumberTest, ActsAreFoundByTheirFirstCueAndReorderedWhole) {
    buildShow(4, [](int i, CueRecord& c) {
        const char* act[] = {"", "A", "B", "A", ""};
        c.act = QString::fromLatin1(act[i]);
    });
    standOn(3);
    std::vector<QString> list = cues::collectActs(show());
    // Acts are listed in the order they first appear, so the second "A" adds no entry. Collecting
    // also writes to the show: cue 4, whose act was empty, now carries "<default>".
    EXPECT_EQ(list, (std::vector<QString>{"A", "B", "<default>"}));
    EXPECT_EQ(cue(4).act, "<default>");

    EXPECT_FALSE(cues::moveAct(list, 0, -1)) << "the first act cannot move up";
    EXPECT_FALSE(cues::moveAct(list, 2, +1)) << "the last act cannot move down";
    ASSERT_TRUE(cues::moveAct(list, 1, -1));
    cues::applyActOrder(list);

    EXPECT_EQ(acts(), (QStringList{"B", "A", "A", "<default>"}));
    EXPECT_EQ(numbers(), (QStringList{"0.00", "1.00", "2.00", "3.00", "4.00"}));
    // Cues stay in their slots; only links and numbers change. Moving B up makes the chain 0, 2,
    // 1, 3, 4, so slot 2 becomes 1.00 and slot 1 becomes 2.00, and the two A cues, once split by
    // B, keep their relative order.
    EXPECT_EQ(cue(2).cueNumber, "1.00");
    EXPECT_EQ(cue(1).cueNumber, "2.00");
    EXPECT_EQ(cue(3).cueNumber, "3.00");
    EXPECT_EQ(cue(2).prevCue, 0);
    EXPECT_EQ(cue(4).nextCue, kEndOfChain);
    EXPECT_EQ(cue(3).prevCue, 1);
    // The current cue is still the same slot; GO goes on by the new order.
    EXPECT_EQ(cuePositions().currentCue, 3);
    EXPECT_EQ(cue(3).nextCue, 4);
}

}  // namespace
