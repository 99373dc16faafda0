// The Renumber Cues and Cue Management dialogs on a loaded cue list.
#include "core/positions.h"
#include "cues/actarrangedialog.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuerows.h"
#include "cues/renumberdialog.h"
#include "cues/showbuilder.h"
#include "fakes/exttrig.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <utility>

using namespace zel;
using zel::test::appendCue;
using zel::test::cue;

namespace {

// Fixture for both dialogs. A test calls load() first, drives a dialog through its public widgets
// and click handlers, then reads the result back from the cue list's rows.
class CueDialogsTest : public zel::test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        // The renumber test looks for "extTrig.refreshTrigList" among the recorded calls, so the
        // fake has to be in place before a dialog runs.
        fakes.use<IextTrig>();
    }
    // Null until load() sets it, and numbers() dereferences it, so even a test without cues calls
    // load({}).
    clist* list = nullptr;
    // Each pair is a cue number and its act. The cues go into the show before the list window is
    // fetched, and they take slots from 1 up in the order given.
    void load(const std::vector<std::pair<const char*, const char*>>& cues) {
        for (const auto& [number, act] : cues) {
            const int16_t slot = appendCue(show(), number);
            cue(show(), slot).act = act;
        }
        list = cueListWindow();
    }
    // Rows count from 1 and the first is the header, "0.00", so a show of three cues gives four
    // entries.
    QStringList numbers() {
        QStringList out;
        for (int r = 1; r <= list->rowCount(); ++r) out << list->row(r)->text(cues::colCueNo);
        return out;
    }
    // Delivers the events posted so far. A dialog that closes itself is still loaded until this
    // runs, so checks on its unloading come after it.
    static void settle() { QCoreApplication::sendPostedEvents(); }
};

TEST_F(CueDialogsTest, RenumberRefusesThenRenumbersAndCloses) {
    load({{"1.00", "Act 1"}, {"2.00", "Act 1"}, {"7.00", "Act 1"}});
    reg().showWindow(WindowId::renumber);
    auto* dlg = reg().get<renumber>(WindowId::renumber);
    EXPECT_EQ(dlg->startCue->text(), "1.00");
    EXPECT_EQ(dlg->incValue->text(), "1.0");

    dlg->incValue->setText("0.5");
    dlg->OK_Click();
    // Fatal on failure, because the lines below dereference lastBox().
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().lastBox()->text, "Please enter an Increment Value between 1.0 and 10.0");
    EXPECT_EQ(prompter().lastBox()->title, "Renumber Cues");
    settle();
    EXPECT_TRUE(reg().windowLoaded(WindowId::renumber)) << "a refusal leaves the dialog open";

    // Start 10 and step 2.5 give 10.00, 12.50 and 15.00; the header keeps 0.00.
    dlg->startCue->setText("10");
    dlg->incValue->setText("2.5");
    dlg->OK_Click();
    EXPECT_EQ(numbers(), (QStringList{"0.00", "10.00", "12.50", "15.00"}));
    // The row keys must follow the new numbers: the second cue, in row 3 after the header, is now
    // found as Q12.50.
    EXPECT_EQ(list->rowByKey("Q12.50"), list->row(3));
    EXPECT_TRUE(calls().contains("extTrig.refreshTrigList"));
    settle();
    EXPECT_FALSE(reg().windowLoaded(WindowId::renumber));
}

// A dialog unloads itself once its handler has returned; when it is gone
// before that, the request goes with it and a dialog opened since stays.
TEST_F(CueDialogsTest, AClosedDialogsLateUnloadLeavesTheNextDialogAlone) {
    load({{"1.00", "Act 1"}});
    // The lambdas look up their dialog only when called, since neither dialog exists while this
    // table is built.
    const std::pair<WindowId, std::function<void()>> dialogs[] = {
        {WindowId::renumber, [this] { reg().get<renumber>(WindowId::renumber)->Cancel_Click(); }},
        {WindowId::actArrange, [this] { reg().get<actArrange>(WindowId::actArrange)->bCancel_Click(); }},
    };
    for (const auto& [id, close] : dialogs) {
        SCOPED_TRACE(windowName(id).toStdString());
        reg().showWindow(id);
        close();
        // Removes the dialog before its own posted unload is delivered, so settle() below runs
        // with the second dialog already open.
        reg().unloadWindow(id);
        reg().showWindow(id);
        settle();
        EXPECT_TRUE(reg().windowLoaded(id));
        EXPECT_TRUE(reg().windowShown(id));
    }
}

TEST_F(CueDialogsTest, RenumberBoxesTakeDigitsAndPointsUpToTheirLength) {
    load({});
    reg().showWindow(WindowId::renumber);
    auto* dlg = reg().get<renumber>(WindowId::renumber);
    dlg->startCue->clear();
    // Of these keys "a" and "-" are refused, leaving 8, 0, 0, the point and 0. That fills the five
    // places, so the last 0 and the 5 are dropped.
    QTest::keyClicks(dlg->startCue, "8a0-0.005");
    EXPECT_EQ(dlg->startCue->text(), "800.0") << "letters and signs refused, nothing past five characters";
    // Backspace has to work in a full box too.
    QTest::keyClick(dlg->startCue, Qt::Key_Backspace);
    EXPECT_EQ(dlg->startCue->text(), "800.");
    // A show without cues: OK closes and changes nothing.
    dlg->OK_Click();
    EXPECT_TRUE(prompter().boxes().empty());
    EXPECT_EQ(numbers(), (QStringList{"0.00"}));
    settle();
    EXPECT_FALSE(reg().windowLoaded(WindowId::renumber));
}

TEST_F(CueDialogsTest, ActsMoveWholeAndOkRenumbersAfterAsking) {
    load({{"1.00", "A"}, {"2.00", "B"}, {"3.00", "A"}});
    reg().showWindow(WindowId::actArrange);
    auto* dlg = reg().get<actArrange>(WindowId::actArrange);
    // Each act is listed once, in order of first appearance, although A has cues on both sides of
    // B.
    EXPECT_EQ(dlg->actList, (std::vector<QString>{"A", "B"}));
    ASSERT_NE(dlg->node("$CUE$3.00"), nullptr);
    EXPECT_TRUE(dlg->collapseList->isChecked());

    dlg->cuesByAct->setCurrentItem(dlg->node("$ACT$A"));
    dlg->moveUp_Click();
    EXPECT_FALSE(dlg->actsMoved) << "the first act stays first";
    dlg->cuesByAct->setCurrentItem(dlg->node("$ACT$B"));
    dlg->moveUp_Click();
    EXPECT_TRUE(dlg->actsMoved);
    // The moved act stays selected, so a further click would move the same act.
    EXPECT_EQ(dlg->cuesByAct->currentItem(), dlg->node("$ACT$B"));

    // Queued before the click, because OK_Click asks its question before it returns.
    prompter().msgAnswers = {MsgAnswer::Yes};
    dlg->OK_Click();
    EXPECT_EQ(prompter().lastBox()->text,
              "Be aware this action will reset all Cue Numbers! Are you sure you want to continue?");
    EXPECT_EQ(prompter().lastBox()->title, "Apply Changes");
    EXPECT_EQ(numbers(), (QStringList{"0.00", "1.00", "2.00", "3.00"}));
    // The numbers read 1.00 to 3.00 before and after the move, so only the array position proves
    // the new order: B was loaded second and sits in slot 2.
    EXPECT_EQ(list->row(2)->text(cues::colArraypos), "2") << "B's cue first";
    settle();
    EXPECT_FALSE(reg().windowLoaded(WindowId::actArrange));
}

TEST_F(CueDialogsTest, NoToTheActQuestionChangesNothing) {
    load({{"1.00", "A"}, {"2.00", "B"}});
    reg().showWindow(WindowId::actArrange);
    auto* dlg = reg().get<actArrange>(WindowId::actArrange);
    dlg->cuesByAct->setCurrentItem(dlg->node("$ACT$A"));
    // Leaves a pending order of B, A, so that answering No has something to discard.
    dlg->moveDown_Click();
    prompter().msgAnswers = {MsgAnswer::No};
    dlg->OK_Click();
    EXPECT_EQ(numbers(), (QStringList{"0.00", "1.00", "2.00"}));
    // The numbers would look the same after a swap; the header's link still leading to slot 1
    // shows that A comes first.
    EXPECT_EQ(show().cueList[0].nextCue, 1);
}

// A dialog unloads itself once the handler that closed it has returned; a
// newer window of the same id, made before that, stays.
TEST_F(CueDialogsTest, AStaleUnloadLeavesANewerDialog) {
    load({{"1.00", "Act 1"}});
    for (const WindowId id : {WindowId::renumber, WindowId::actArrange}) {
        SCOPED_TRACE(windowName(id).toStdString());
        reg().showWindow(id);
        if (id == WindowId::renumber) reg().get<renumber>(id)->Cancel_Click();
        else reg().get<actArrange>(id)->bCancel_Click();
        reg().unloadWindow(id);
        reg().showWindow(id);
        // Taken before settle(), so the check below compares identity: a dialog unloaded and made
        // again would not pass as this one.
        ToolWindow* newer = reg().window(id);
        settle();
        EXPECT_EQ(reg().loadedWindow(id), newer);
        EXPECT_TRUE(reg().windowShown(id));
    }
}

}  // namespace
