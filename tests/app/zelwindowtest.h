#pragma once
// Fixture for tests that drive the main window as the operator does: the
// window shown at a working size with a new show (the show of the start not
// kept), active, so the keys typed go to it. For binaries that link the
// windows.

#include "support/zeltest.h"
#include "ui/zel.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

namespace zel::test {

class ZelWindowTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        z = reg().main<Zel>();
        z->resize(1000, 700);
        z->show();
        prompter().msgAnswers = {MsgAnswer::No};  // the show of the start is not kept
        z->mnuNew_Click();                        // a new show: its menus and the cue list
        ASSERT_TRUE(QTest::qWaitForWindowActive(z));
    }

    // Opens the menu with its access key, then chooses the item by its own.
    void choose(Qt::Key menu, Qt::Key item) {
        QTest::keyClick(z, menu, Qt::AltModifier);
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, item);
        // The menu has closed and the main window is the active one again.
        ASSERT_TRUE(QTest::qWaitFor([popup] { return !popup->isVisible(); }));
        z->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(z));
    }

    Zel* z = nullptr;
};

}  // namespace zel::test
