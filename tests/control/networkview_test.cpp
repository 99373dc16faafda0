// The messaging window over the network engine on the fake network.
#include "control/network.h"
#include "control/networkview.h"
#include "core/settings.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "fakes/all.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>

namespace zel::test {
namespace {

class NetworkViewTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<IZel>();
        win<Inetwork>().disableNetwork();
        view = dynamic_cast<network*>(reg().window(WindowId::network));
        ASSERT_TRUE(view);
    }
    network* view = nullptr;
};

TEST_F(NetworkViewTest, TypingOnlyEverAddsPrintableCharactersAtTheEnd) {
    view->show();
    QTest::keyClicks(view->outgoing, "ab");
    // the caret moved to the start: the next character still goes at the end
    QTextCursor c = view->outgoing->textCursor();
    c.movePosition(QTextCursor::Start);
    view->outgoing->setTextCursor(c);
    QTest::keyClicks(view->outgoing, "c");
    QTest::keyClick(view->outgoing, Qt::Key_E, Qt::NoModifier);
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("é"));
    QCoreApplication::sendEvent(view->outgoing, &accented);
    QTest::keyClick(view->outgoing, Qt::Key_Backspace);
    EXPECT_EQ(view->pendingText(), "abc");
    EXPECT_EQ(view->outgoing->toPlainText(), "abc");
    // a paste is undone at once
    view->outgoing->insertPlainText("<b>pasted</b>");
    EXPECT_EQ(view->outgoing->toPlainText(), "abc");
    // Enter sends: without a network the log says so and the box empties
    QTest::keyClick(view->outgoing, Qt::Key_Return);
    EXPECT_EQ(view->outgoing->toPlainText(), "");
    EXPECT_TRUE(view->incoming->toPlainText().endsWith("-- Not Connected --"));
    // an empty box sends nothing
    view->send_Click();
    EXPECT_EQ(view->incoming->toPlainText().count("Not Connected"), 1);
}

TEST_F(NetworkViewTest, CloseOnlyHidesAndTheLogShowsLinesAsText) {
    settings().netmaster = true;
    view->show();
    view->close();
    EXPECT_TRUE(reg().windowLoaded(WindowId::network));
    EXPECT_FALSE(view->isVisible());
    auto& engine = dynamic_cast<NetworkEngine&>(win<Inetwork>());
    engine.enableMaster();
    engine.sendChat("<b>bold</b>");
    EXPECT_TRUE(view->incoming->toPlainText().endsWith("] <b>bold</b>"));
}

}  // namespace
}  // namespace zel::test
