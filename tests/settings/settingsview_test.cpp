// The settings window: its tabs, the load's handler runs, the System PC
// relabel, the in-use list's name editor, Cancel and the Settings command.

#include "settingstest.h"

#include "settings/settingsview.h"
#include "support/qstringprint.h"
#include "ui/zel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest/QTest>

namespace zel::test {
namespace {

class SettingsViewTest : public SettingsTest {
protected:
    Settings* open() {
        reg().showWindow(WindowId::Settings);
        auto* s = reg().get<Settings>(WindowId::Settings);
        EXPECT_NE(s, nullptr);
        return s;
    }
    void drain() { QCoreApplication::sendPostedEvents(); }
};

TEST_F(SettingsViewTest, SixTabsWithTheUnbuiltOnesDisabled) {
    Settings* s = open();
    QStringList captions;
    for (int i = 0; i < s->SSTab1->count(); ++i) captions << s->SSTab1->tabText(i);
    EXPECT_EQ(captions, (QStringList{"MIDI ", "General", "Audio", "Network", "Serial", "Remote"}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s->SSTab1->isTabEnabled(i), i < 3 || i == 4) << i;
    EXPECT_EQ(s->SSTab1->tabToolTip(3), QStringLiteral("Not available in this version."));
    EXPECT_EQ(s->SSTab1->currentIndex(), 0);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Zel Settings"));
    EXPECT_FALSE(s->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(settingsdlg::settingsOpen());
    EXPECT_TRUE(reg().modalOpen);
}

TEST_F(SettingsViewTest, OpeningReappliesTheGridAndCancelKeepsWhatActedAtOnce) {
    settings().optionsCueGrid = true;
    settings().optimize = 5;
    Settings* s = open();
    EXPECT_TRUE(calls().contains("clist.applySettings"));
    EXPECT_EQ(s->optimize->currentText(), QStringLiteral("44100"));
    s->loadshow->click();  // on by default: now off, at once
    s->cancelLink->click();  // taken only by OK
    EXPECT_FALSE(settings().optionsLoadStartup);
    s->cancel->click();
    drain();
    EXPECT_FALSE(reg().windowLoaded(WindowId::Settings));
    EXPECT_FALSE(settingsdlg::settingsOpen());
    EXPECT_FALSE(reg().modalOpen);
    EXPECT_FALSE(settings().optionsLoadStartup);
    EXPECT_FALSE(settings().cancelGo);
    EXPECT_EQ(settings().optimize, 1);
    EXPECT_TRUE(settings().optionsCueGrid);
}

TEST_F(SettingsViewTest, SystemPcRelabelsTheTriggerListsKeepingPositions) {
    settings().pcTrig2 = 5;
    Settings* s = open();
    QComboBox* pc = s->pcTrig[1];
    EXPECT_EQ(pc->currentText(), QStringLiteral("5"));  // counted from 1
    s->systemPC->click();
    EXPECT_EQ(pc->currentIndex(), 5);
    EXPECT_EQ(pc->currentText(), QStringLiteral("4"));
    EXPECT_EQ(pc->itemText(128), QStringLiteral("127"));
    s->systemPC->click();
    EXPECT_EQ(pc->currentText(), QStringLiteral("5"));
    EXPECT_EQ(pc->itemText(128), QStringLiteral("128"));
    EXPECT_EQ(settings().systemPC0, 1);  // taken by OK only
}

TEST_F(SettingsViewTest, TheNameEditorOpensOverDescriptionsOnly) {
    Settings* s = open();
    s->SSTab1->setCurrentIndex(2);
    QTreeWidget* list = s->dsinuse;
    list->setCurrentItem(list->topLevelItem(1));
    QHeaderView* header = list->header();
    const int y = list->visualItemRect(list->topLevelItem(1)).center().y();
    const auto clickColumn = [&](int column) {
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, y));
    };
    clickColumn(1);
    EXPECT_TRUE(s->editlist->isHidden());
    clickColumn(2);
    ASSERT_FALSE(s->editlist->isHidden());
    EXPECT_EQ(s->editlist->text(), QStringLiteral("Buss 2"));
    QTest::keyClicks(s->editlist, QStringLiteral("Stage Right!"));
    EXPECT_EQ(s->editlist->text(), QStringLiteral("Stage Righ"));
    QTest::keyClick(s->editlist, Qt::Key_Escape);
    EXPECT_FALSE(s->editlist->isHidden());
    QTest::keyClick(s->editlist, Qt::Key_Return);
    EXPECT_TRUE(s->editlist->isHidden());
    EXPECT_EQ(s->form().inUse[1].description, QStringLiteral("Stage Righ"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("Stage Righ"));
}

TEST_F(SettingsViewTest, AudioButtonsEditTheInUseList) {
    Settings* s = open();
    s->dsavail->setCurrentItem(s->dsavail->topLevelItem(2));
    s->addDevice->click();
    s->addDevice->click();
    ASSERT_EQ(s->dsinuse->topLevelItemCount(), 3);
    EXPECT_EQ(s->dsinuse->topLevelItem(2)->text(1), QStringLiteral("Booth"));
    s->dsinuse->setCurrentItem(s->dsinuse->topLevelItem(2));
    s->moveUp->click();
    EXPECT_EQ(s->dsinuse->topLevelItem(1)->text(1), QStringLiteral("Booth"));
    EXPECT_EQ(s->dsinuse->topLevelItem(1)->text(2), QStringLiteral("Buss 2"));
    EXPECT_EQ(s->dsinuse->currentItem(), s->dsinuse->topLevelItem(1));
    s->remDevice->click();
    EXPECT_EQ(s->dsinuse->topLevelItemCount(), 2);
    EXPECT_TRUE(prompter().boxes().empty());
}

TEST_F(SettingsViewTest, OkClosesTheDialogAndCommitsAName) {
    Settings* s = open();
    s->portaCombo->setCurrentIndex(2);
    s->dsinuse->setCurrentItem(s->dsinuse->topLevelItem(0));
    s->dsinuse_MouseUp(s->dsinuse->header()->sectionViewportPosition(2) + 5);
    s->editlist->setText(QStringLiteral("FOH"));
    s->OK->click();
    drain();
    EXPECT_FALSE(reg().windowLoaded(WindowId::Settings));
    EXPECT_EQ(show().midiOutA, 2);
    EXPECT_EQ(show().bussTable[1].bussName, QStringLiteral("FOH"));
}

TEST_F(SettingsViewTest, TheSettingsCommandOpensItModally) {
    Zel* main = reg().main<Zel>();
    main->action(Cmd::mnuSettings)->trigger();
    auto* s = reg().get<Settings>(WindowId::Settings);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(settingsdlg::settingsOpen());
    s->cancel->click();
    drain();
}

}  // namespace
}  // namespace zel::test
