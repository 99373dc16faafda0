// The External Trigger Lists window over the real engine: choosing a list,
// clicking rows, firing and resetting by hand, inserting, edit mode with
// Enter, the size rule, and the boxes after a cue's deletion.

#include "api/iclist.h"
#include "api/inetwork.h"
#include "control/exttrig.h"
#include "control/exttrigview.h"
#include "core/commandtable.h"
#include "core/positions.h"
#include "core/show.h"
#include "core/twips.h"
#include "core/win.h"
#include "fakes/clist.h"
#include "fakes/network.h"
#include "support/qstringprint.h"
#include "support/zeltest.h"
#include "control/testshow.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gmock/gmock.h>

namespace zel {
namespace {

using ::testing::ElementsAre;

class ExtTrigViewTest : public test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<Iclist>();
        fakes.use<Inetwork>();
        test::buildNumberedCues(4);
        Show& s = show();
        TrigListEntry a;
        a.title = QStringLiteral("first");
        a.cue = 1;
        TrigListEntry b = a;
        b.title = QStringLiteral("second");
        b.cue = 2;
        s.trigList(1) = {TrigListEntry{}, a, b};
        s.trigList(2) = {TrigListEntry{}, b};
        view = dynamic_cast<extTrig*>(reg().window(WindowId::extTrig));
        ASSERT_NE(view, nullptr);
    }
    ExtTrigEngine& engine() { return dynamic_cast<ExtTrigEngine&>(win<IextTrig>()); }
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < view->trigList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = view->trigList->topLevelItem(i);
            out << it->text(1) + "|" + it->text(2) + (it->icon(0).isNull() ? "" : "|*");
        }
        return out;
    }
    int selected() const { return view->trigList->indexOfTopLevelItem(view->trigList->currentItem()) + 1; }
    void click(int row) {
        QTreeWidgetItem* it = view->trigList->topLevelItem(row - 1);
        view->trigList->setCurrentItem(it);
        emit view->trigList->itemClicked(it, 1);
    }
    extTrig* view = nullptr;
};

TEST_F(ExtTrigViewTest, ListsShowTheirEntriesTheEndRowAndTheMarkerOnThePosition) {
    EXPECT_THAT(rows(), ElementsAre("first|1.00|*", "second|2.00", "-- END --|"));
    EXPECT_TRUE(view->list1[0]->isChecked());
    view->list1[1]->click();
    EXPECT_THAT(rows(), ElementsAre("second|2.00|*", "-- END --|"));
    // A click on the end row: the list stands past its end, no marker.
    click(2);
    EXPECT_EQ(show().trigListPos[2], 2);
    EXPECT_THAT(rows(), ElementsAre("second|2.00", "-- END --|"));
    view->sendTrig->click();  // fires nothing
    EXPECT_THAT(calls(), testing::IsEmpty());
    view->topAllLists->click();
    EXPECT_EQ(show().trigListPos[2], 1);
    EXPECT_THAT(rows(), ElementsAre("second|2.00|*", "-- END --|"));
}

TEST_F(ExtTrigViewTest, ARowClickLoadsTheEntryAndFiringByHandMovesTheMarkerAndLamp) {
    click(2);
    EXPECT_EQ(view->eventTitle->text(), "second");
    EXPECT_EQ(view->cueNames->currentIndex(), 2);
    EXPECT_EQ(show().trigListPos[1], 2);
    view->sendTrig->click();
    EXPECT_THAT(calls(), ElementsAre("clist.fireCue(2,goTo)"));
    EXPECT_EQ(selected(), 3);
    EXPECT_THAT(rows(), ElementsAre("first|1.00", "second|2.00", "-- END --|"));
    EXPECT_NE(view->trigLED[0]->styleSheet(), view->trigLED[1]->styleSheet());
    time().advance(200);
    EXPECT_EQ(view->trigLED[0]->styleSheet(), view->trigLED[1]->styleSheet());
}

TEST_F(ExtTrigViewTest, InsertAtTheEndRowAppendsWithTheTypedTitle) {
    click(3);
    view->cueNames->setCurrentIndex(view->cueNames->count() - 3);  // GO
    view->eventTitle->setText(QStringLiteral("typed"));
    view->insTrig->click();
    EXPECT_THAT(rows(), ElementsAre("first|1.00", "second|2.00", "typed|GO", "-- END --|"));
    EXPECT_EQ(view->eventTitle->text(), "GO");
    EXPECT_EQ(selected(), 4);
    EXPECT_EQ(show().trigListPos[1], 4);
    // Without a choice nothing is inserted.
    view->cueNames->setCurrentIndex(-1);
    view->insTrig->click();
    EXPECT_EQ(show().trigList(1).size(), 4u);
}

// A title typed over the one the cue box put there is stored as typed, on
// insert and on apply: spaces, case and accents kept.
TEST_F(ExtTrigViewTest, TitlesAreStoredAsTyped) {
    const QString typed = QString::fromUtf8("  Fly out \u2013 Caf\u00e9 scene  ");
    click(3);
    view->cueNames->setCurrentIndex(2);
    emit view->cueNames->activated(2);
    EXPECT_EQ(view->eventTitle->text(), "cue 2") << "the choice names its cue";
    view->eventTitle->selectAll();
    view->eventTitle->insert(typed);  // as typed over the selection
    view->insTrig->click();
    ASSERT_EQ(show().trigList(1).size(), 4u);
    EXPECT_EQ(show().trigList(1)[3].title, typed);
    EXPECT_EQ(show().trigList(1)[3].cue, 2);

    click(1);
    emit view->trigList->itemDoubleClicked(view->trigList->topLevelItem(0), 1);
    ASSERT_TRUE(view->editTrig->isEnabled());
    view->eventTitle->setText(typed.trimmed().toUpper());
    view->editTrig->click();
    EXPECT_EQ(show().trigList(1)[1].title, typed.trimmed().toUpper());
    EXPECT_EQ(show().trigList(1)[1].cue, 1);
}

TEST_F(ExtTrigViewTest, EditModeLocksTheListAndEnterAppliesKeepingTheChosenRegion) {
    click(1);
    emit view->trigList->itemDoubleClicked(view->trigList->topLevelItem(0), 1);
    ASSERT_TRUE(view->editTrig->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{view->insTrig, view->delTrig, view->topAllLists, view->sendTrig,
                                                      view->trigList, view->list1[3]})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    view->useRegions->setChecked(true);
    view->enCombo->setCurrentIndex(1);
    view->disCombo->setCurrentIndex(2);
    // The cue box's focus refills the boxes; the region chosen stays.
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(view->cueNames, &focus);
    EXPECT_EQ(view->cueNames->currentIndex(), -1);
    EXPECT_EQ(view->enCombo->currentIndex(), 1);
    EXPECT_EQ(view->disCombo->currentIndex(), 2);
    view->eventTitle->clear();
    QTest::keyClick(view->eventTitle, Qt::Key_Return);
    EXPECT_FALSE(view->editTrig->isEnabled());
    EXPECT_TRUE(view->insTrig->isEnabled());
    const TrigListEntry& e = show().trigList(1)[1];
    EXPECT_EQ(e.cue, 1) << "no cue chosen: the old one stays";
    EXPECT_EQ(e.title, "<no title>");
    EXPECT_EQ(e.regionStart, 1);
    EXPECT_EQ(e.regionEnd, 2);
    // The end row does not start an edit.
    click(3);
    emit view->trigList->itemDoubleClicked(view->trigList->topLevelItem(2), 1);
    EXPECT_FALSE(view->editTrig->isEnabled());
}

TEST_F(ExtTrigViewTest, TheWidthIsFixedAndAShortWindowSnapsTo2800Twips) {
    view->show();
    // The laid-out width, or wider where the font's texts need it.
    const int fixed = view->width();
    EXPECT_GE(fixed, px(4125));
    view->resize(px(6000), px(2000));
    EXPECT_EQ(view->width(), fixed);
    EXPECT_EQ(view->height(), px(2800));
    EXPECT_EQ(view->trigList->height(), px(2800) - px(2550));
    view->resize(px(3000), px(5000));
    EXPECT_EQ(view->width(), fixed);
    EXPECT_EQ(view->height(), px(5000));
}

// The two check boxes of a row show their whole texts side by side in any
// font, and the list still spans the window.
TEST_F(ExtTrigViewTest, TheCheckBoxTextsAreWhole) {
    for (const QCheckBox* box : {view->useRegions, view->autoAdvance})
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
    EXPECT_GT(view->autoAdvance->x(), view->useRegions->geometry().right());
    EXPECT_LE(view->autoAdvance->geometry().right(), view->width());
    EXPECT_EQ(view->trigList->width(), view->width() - px(30));
}

// As the operator does it: the cue box opened with the mouse, a cue picked in
// its list (the box takes the focus back as the list closes), Insert.
TEST_F(ExtTrigViewTest, ACueChosenWithTheMouseStaysChosenAndIsInserted) {
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    QTest::mouseClick(view->trigList->viewport(), Qt::LeftButton, {},
                      view->trigList->visualItemRect(view->trigList->topLevelItem(2)).center());
    ASSERT_EQ(selected(), 3);
    QTest::mouseClick(view->cueNames, Qt::LeftButton);
    QAbstractItemView* popup = view->cueNames->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup->window()));
    const QRect item = popup->visualRect(popup->model()->index(3, 0));
    // The pointer moves onto the item, as a hand does, before it clicks.
    QTest::mouseMove(popup->viewport(), item.center());
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, item.center());
    ASSERT_FALSE(popup->window()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(view->cueNames->currentIndex(), 3);
    EXPECT_EQ(view->eventTitle->text(), "cue 3");
    QTest::mouseClick(view->insTrig, Qt::LeftButton);
    EXPECT_THAT(rows(), ElementsAre("first|1.00", "second|2.00", "cue 3|3.00", "-- END --|"));
}

// A double-click on a row starts edit mode; the click that begins it keeps
// the rows (only their marks and texts change), or no double-click is seen.
TEST_F(ExtTrigViewTest, ADoubleClickOnARowStartsEditMode) {
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    QTreeWidgetItem* second = view->trigList->topLevelItem(1);
    const QPoint at = view->trigList->visualItemRect(second).center();
    QTest::mouseClick(view->trigList->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(view->trigList->topLevelItem(1), second) << "the click rebuilt the rows";
    EXPECT_THAT(rows(), ElementsAre("first|1.00", "second|2.00|*", "-- END --|"));
    EXPECT_FALSE(view->editTrig->isEnabled());
    QTest::mouseDClick(view->trigList->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(view->editTrig->isEnabled());
    EXPECT_FALSE(view->trigList->isEnabled());
    // The locked list hands the focus on without emptying the cue box.
    EXPECT_EQ(view->cueNames->currentIndex(), 2);
    EXPECT_EQ(view->eventTitle->text(), "second");
    // The entry is changed in place with the mouse and keys.
    QTest::mouseClick(view->eventTitle, Qt::LeftButton);
    view->eventTitle->selectAll();
    QTest::keyClicks(view->eventTitle, "renamed");
    QTest::mouseClick(view->editTrig, Qt::LeftButton);
    EXPECT_FALSE(view->editTrig->isEnabled());
    EXPECT_EQ(show().trigList(1)[2].title, "renamed");
    EXPECT_EQ(show().trigList(1)[2].cue, 2);
}

TEST_F(ExtTrigViewTest, ADeletedCueLeavesTheBoxesAndItsEntriesGo) {
    Show& s = show();
    // Cue 2.00 leaves the running order as the cue list's delete does it.
    s.cueList[1].nextCue = 3;
    s.cueList[3].prevCue = 1;
    dropTrigListReferences(s, 2, 1, 3);
    int16_t c = 2;
    win<IextTrig>().deletecueassign(c);
    win<IextTrig>().fillCueNames();
    EXPECT_THAT(rows(), ElementsAre("first|1.00|*", "-- END --|"));
    QStringList items;
    for (int i = 0; i < view->cueNames->count(); ++i) items << view->cueNames->itemText(i);
    EXPECT_THAT(items, ElementsAre("0.00  cue 0", "1.00  cue 1", "3.00  cue 3", "GO", "STOP", "[LOOP]"));
    EXPECT_EQ(view->disCombo->currentText(), "3.00");
}

}  // namespace
}  // namespace zel
