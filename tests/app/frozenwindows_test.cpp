// The windows an editor freezes, driven with the mouse as an operator would
// while the editor stands: nothing in them acts, and the edit is committed
// whole on OK.
#include "api/windowid.h"
#include "core/show.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "cues/cuelistwindow.h"
#include "cues/edit.h"
#include "cues/engine/cuerows.h"
#include "cues/editstate.h"
#include "cues/showbuilder.h"
#include "app/zelwindowtest.h"
#include "ui/zel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

using namespace zel;
using zel::test::appendCue;
using zel::test::ZelWindowTest;

namespace {

// The show's cues in running order: number and description.
std::vector<std::pair<QString, QString>> runningOrder() {
    std::vector<std::pair<QString, QString>> out;
    const Show& s = show();
    for (int16_t at = s.cueList[0].nextCue; at != kEndOfChain; at = s.cueList[static_cast<std::size_t>(at)].nextCue)
        out.emplace_back(s.cueList[static_cast<std::size_t>(at)].cueNumber,
                         s.cueList[static_cast<std::size_t>(at)].description);
    return out;
}

// One way the mouse reaches a point of a widget.
struct Gesture {
    const char* name;
    std::function<void(QWidget*, QPoint, QPoint)> run;  // widget, point, a second point for a drag
};

const Gesture kGestures[] = {
    {"right-click", [](QWidget* w, QPoint at, QPoint) { QTest::mouseClick(w, Qt::RightButton, {}, at); }},
    {"double-click", [](QWidget* w, QPoint at, QPoint) { QTest::mouseDClick(w, Qt::LeftButton, {}, at); }},
    {"drag",
     [](QWidget* w, QPoint from, QPoint to) {
         QTest::mousePress(w, Qt::LeftButton, {}, from);
         QTest::mouseMove(w, (from + to) / 2);
         QTest::mouseMove(w, to);
         QTest::mouseRelease(w, Qt::LeftButton, {}, to);
     }},
};

class FrozenWindowsTest : public ZelWindowTest {
protected:
    void open(Qt::Key shortcut) { QTest::keyClick(z, shortcut, Qt::ShiftModifier); }
    QMdiSubWindow* frame(QWidget* w) { return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr; }
};

// The cue editor open on a cue with its description changed; every other
// window shown, its frame and its controls, right-clicked, double-clicked
// and dragged on (the cue list on its rows): no menu opens, no box asks
// anything, no window comes in front of the editor, and the edit, the cue
// and the running order stay as they are. OK then commits the edit whole.
TEST_F(FrozenWindowsTest, NothingInAWindowTheCueEditorFreezesAnswersTheMouse) {
    for (int i = 1; i <= 4; ++i) appendCue(show(), QStringLiteral("%1.00").arg(i), QStringLiteral("Cue %1").arg(i));
    // The cue list and the usual windows of a show.
    for (Qt::Key k : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F8, Qt::Key_F9}) open(k);
    auto* cues = reg().get<clist>(WindowId::clist);
    cues->refreshCuelist();
    QTreeWidget* lv = cues->cuelistlv;
    ASSERT_GE(lv->topLevelItemCount(), 5);
    // Row 3.00 chosen, the editor opened on it by its shortcut.
    QTreeWidgetItem* chosen = lv->topLevelItem(3);
    ASSERT_EQ(chosen->text(cues::colCueNo), QStringLiteral("3.00"));
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, lv->visualItemRect(chosen).center());
    ASSERT_EQ(lv->currentItem(), chosen);
    QTest::keyClick(z, Qt::Key_E, Qt::ControlModifier);
    auto* edit = reg().get<Edit>(WindowId::Edit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }));
    ASSERT_EQ(editState().editMode, 2);
    ASSERT_EQ(edit->cuenum->text(), QStringLiteral("3.00"));
    edit->cuename->selectAll();
    QTest::keyClicks(edit->cuename, QStringLiteral("Blackout"));
    ASSERT_EQ(edit->cuename->text(), QStringLiteral("Blackout"));

    const auto before = runningOrder();
    const std::size_t boxes = prompter().records.size();
    std::vector<ToolWindow*> frozen;
    for (WindowId id : frozenWindows())
        if (reg().windowShown(id))
            if (auto* w = qobject_cast<ToolWindow*>(reg().loadedWindow(id))) frozen.push_back(w);
    ASSERT_GE(frozen.size(), 7u);

    // Every place tried: the cue list's rows, each window's middle and its frame's title bar.
    struct Place {
        std::string what;
        QWidget* widget;
        QPoint at;
        QPoint to;
    };
    std::vector<Place> places;
    places.push_back({"the cue list's row 1.00", lv->viewport(), lv->visualItemRect(lv->topLevelItem(1)).center(),
                      lv->visualItemRect(lv->topLevelItem(4)).center()});
    places.push_back({"the cue list's row 4.00", lv->viewport(), lv->visualItemRect(lv->topLevelItem(4)).center(),
                      lv->visualItemRect(lv->topLevelItem(1)).center()});
    for (ToolWindow* w : frozen) {
        const std::string name = windowName(w->windowId()).toStdString();
        QPoint middle = w->rect().center();
        QWidget* inner = w->childAt(middle);
        QWidget* target = inner ? inner : w;
        const QPoint at = target->mapFrom(w, middle);
        places.push_back({name + "'s middle", target, at, at + QPoint(40, 20)});
        if (QMdiSubWindow* f = frame(w)) {
            const QPoint title(f->width() / 2, std::max(2, f->widget()->geometry().top() / 2));
            places.push_back({name + "'s title bar", f, title, title + QPoint(60, 40)});
        }
    }
    ASSERT_NE(frame(edit), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return z->mdiArea()->activeSubWindow() == frame(edit); }));
    const QList<QMdiSubWindow*> stacking = z->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    QMdiSubWindow* const active = z->mdiArea()->activeSubWindow();
    for (const Place& p : places) {
        for (const Gesture& g : kGestures) {
            SCOPED_TRACE(p.what + ", " + g.name);
            const QRect frameAt = frame(p.widget) ? frame(p.widget)->geometry() : QRect();
            g.run(p.widget, p.at, p.to);
            QCoreApplication::processEvents();
            QWidget* popup = QApplication::activePopupWidget();
            EXPECT_EQ(popup, nullptr) << "a menu opened";
            if (popup) popup->close();
            EXPECT_EQ(prompter().records.size(), boxes) << "a box asked";
            EXPECT_TRUE(edit->isVisible());
            EXPECT_EQ(editState().editMode, 2);
            EXPECT_EQ(edit->cuenum->text(), QStringLiteral("3.00"));
            EXPECT_EQ(edit->cuename->text(), QStringLiteral("Blackout"));
            EXPECT_EQ(z->mdiArea()->subWindowList(QMdiArea::StackingOrder), stacking) << "a frozen window was raised";
            EXPECT_EQ(z->mdiArea()->activeSubWindow(), active) << "a frozen window was activated";
            if (frame(p.widget)) EXPECT_EQ(frame(p.widget)->geometry(), frameAt) << "a frozen window moved";
            EXPECT_EQ(runningOrder(), before);
            EXPECT_EQ(lv->currentItem(), chosen);
        }
    }

    QTest::mouseClick(edit->OK, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->isVisible(); }));
    EXPECT_EQ(prompter().records.size(), boxes) << "no box at OK";
    auto after = before;
    after[2].second = QStringLiteral("Blackout");
    EXPECT_EQ(runningOrder(), after);
    EXPECT_EQ(editState().editMode, 0);
    EXPECT_TRUE(lv->isEnabled());
}

}  // namespace
