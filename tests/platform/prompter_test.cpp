#include "platform/testprompter.h"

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
