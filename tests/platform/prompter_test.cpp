#include "platform/guiprompter.h"
#include "platform/testprompter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace zel;

TEST(TestPrompterTest, ScriptedAnswersThenDefaults) {
    TestPrompter p;
    p.msgAnswers = {MsgAnswer::No};
    EXPECT_EQ(p.messageBox("T", "Save?", MsgIcon::Question, MsgButtons::YesNoCancel), MsgAnswer::No);
    EXPECT_EQ(p.messageBox("T", "Save?", MsgIcon::Question, MsgButtons::YesNoCancel), MsgAnswer::Yes);
    EXPECT_EQ(p.messageBox("T", "Retry?", MsgIcon::Exclamation, MsgButtons::RetryCancel), MsgAnswer::Retry);
    ASSERT_EQ(p.boxes().size(), 3u);
    EXPECT_TRUE(p.boxes()[0].scripted);
    EXPECT_FALSE(p.boxes()[1].scripted);

    p.textAnswers = {QString("/tmp/a.zel"), std::nullopt};
    EXPECT_EQ(p.openFile({"Open", "*.zel", "", ""}), QString("/tmp/a.zel"));
    EXPECT_EQ(p.saveFile({"Save", "*.zel", "", ""}), std::nullopt);
    EXPECT_EQ(p.openFile({"Open", "*.zel", "", ""}), std::nullopt);  // unscripted: cancelled
    EXPECT_EQ(p.inputBox("Name", "Enter", "def"), QString("def"));
    EXPECT_EQ(p.records.size(), 7u);
    EXPECT_EQ(p.lastBox()->text, "Retry?");
}

// A short text in a box with a longer title: the box is as wide as the
// whole title in bold with a window manager's icon and buttons beside it
// (Qt's own allowance for them is too small), so the title bar does not cut it.
TEST(GuiPrompterTest, ABoxLeavesRoomForItsWholeTitle) {
    const QString title = "Zel Load Error: a title much longer than the text of its box";
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int titleWidth = QFontMetrics(bold).horizontalAdvance(title) + 120;
    QMessageBox plain;  // as wide as its text alone
    plain.setWindowTitle(title);
    plain.setText("Zel already running!");
    plain.show();
    ASSERT_LT(plain.width(), titleWidth);

    QMessageBox box;
    box.setWindowTitle(title);
    box.setText("Zel already running!");
    roomForTitle(box, title);
    box.show();
    EXPECT_GT(box.width(), titleWidth);
}
