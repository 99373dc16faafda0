// The settings window: its tabs, the load's handler runs, the System PC
// relabel, the in-use list's name editor, Cancel and the Settings command.

#include "settingstest.h"

#include "settings/settingsview.h"
#include "fakes/network.h"
#include "support/qstringprint.h"
#include "core/commandtable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest/QTest>

namespace zel::test {
namespace {

// Drives the settings window through its own widgets and checks what reaches the shared settings,
// the show and the recorded calls of the faked rooms. A test opens the window through the registry
// or the Settings command, then clicks, types or calls a handler directly. Some options write to
// the settings at once, while others wait in the dialog until OK, and the tests keep the two kinds
// apart. Closing finishes through posted events, so a test drains them before it relies on the
// window being gone. Values a test needs at load must be set before the window opens.
class SettingsViewTest : public SettingsTest {
protected:
    // The null check is an EXPECT because a gtest ASSERT can only return from a void function. A
    // failed open therefore still returns null, and some callers assert the pointer again before
    // using it.
    Settings* open() {
        reg().showWindow(WindowId::Settings);
        auto* s = reg().get<Settings>(WindowId::Settings);
        EXPECT_NE(s, nullptr);
        return s;
    }
    // Delivers what is already posted without running an event loop. An object given to
    // deleteLater outside a loop can outlast this, so a test that checks for destruction must also
    // ask for the deferred deletes by type.
    void drain() { QCoreApplication::sendPostedEvents(); }
};

TEST_F(SettingsViewTest, SixTabsAllEnabled) {
    Settings* s = open();
    QStringList captions;
    for (int i = 0; i < s->SSTab1->count(); ++i) captions << s->SSTab1->tabText(i);
    // The trailing space in the first caption is part of the expected text.
    EXPECT_EQ(captions, (QStringList{"MIDI ", "General", "Audio", "Network", "Serial", "Remote"}));
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(s->SSTab1->isTabEnabled(i)) << i;
    EXPECT_EQ(s->SSTab1->currentIndex(), 0);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Zel Settings"));
    EXPECT_FALSE(s->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(settingsdlg::settingsOpen());
    EXPECT_TRUE(reg().modalOpen);
}

// Covers three fates of a value: corrected by the load, written by the click itself, or dropped
// because OK never ran.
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
    // The 5 stored before opening reads 1 here although no step picked another entry, so the
    // correction survives Cancel.
    EXPECT_EQ(settings().optimize, 1);
    EXPECT_TRUE(settings().optionsCueGrid);
}

TEST_F(SettingsViewTest, SystemPcRelabelsTheTriggerListsKeepingPositions) {
    // The array counts from 0 and the settings from 1, so pcTrig2 shows in pcTrig[1].
    settings().pcTrig2 = 5;
    Settings* s = open();
    QComboBox* pc = s->pcTrig[1];
    EXPECT_EQ(pc->currentText(), QStringLiteral("5"));  // counted from 1
    s->systemPC->click();
    // Only the labels change. Index 5 reads 5 when counting from 1 and 4 when counting from 0, and
    // the last label goes from 128 to 127. The index must stay put, or the switch would alter the
    // chosen trigger.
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
    // Brings the Audio page to the front, so that the list is showing when its rows and columns
    // are measured for the clicks.
    s->SSTab1->setCurrentIndex(2);
    QTreeWidget* list = s->dsinuse;
    list->setCurrentItem(list->topLevelItem(1));
    QHeaderView* header = list->header();
    const int y = list->visualItemRect(list->topLevelItem(1)).center().y();
    // Aims at the middle of a column in row 1. The positions are relative to the viewport, which
    // is why the click goes there and not to the list itself.
    const auto clickColumn = [&](int column) {
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, y));
    };
    // Column 1 holds the device text, which can't be edited. Column 2 holds the description.
    clickColumn(1);
    EXPECT_TRUE(s->editlist->isHidden());
    clickColumn(2);
    ASSERT_FALSE(s->editlist->isHidden());
    EXPECT_EQ(s->editlist->text(), QStringLiteral("Buss 2"));
    // Twelve characters are typed and ten remain, so the editor cuts the name at ten. Nothing of
    // Buss 2 is left, so typing replaces the old name instead of adding to it.
    QTest::keyClicks(s->editlist, QStringLiteral("Stage Right!"));
    EXPECT_EQ(s->editlist->text(), QStringLiteral("Stage Righ"));
    // Escape does not close the editor. Return does, and it writes the name to both the form's row
    // and the visible list.
    QTest::keyClick(s->editlist, Qt::Key_Escape);
    EXPECT_FALSE(s->editlist->isHidden());
    QTest::keyClick(s->editlist, Qt::Key_Return);
    EXPECT_TRUE(s->editlist->isHidden());
    EXPECT_EQ(s->form().inUse[1].description, QStringLiteral("Stage Righ"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("Stage Righ"));
}

TEST_F(SettingsViewTest, AudioButtonsEditTheInUseList) {
    Settings* s = open();
    // Row 2 of the available list is Booth, the one fixture device that no buss uses yet.
    s->dsavail->setCurrentItem(s->dsavail->topLevelItem(2));
    s->addDevice->click();
    // The second click finds Booth already in use and adds nothing. The count stays at three, and
    // the last check shows that no message box appeared.
    s->addDevice->click();
    ASSERT_EQ(s->dsinuse->topLevelItemCount(), 3);
    EXPECT_EQ(s->dsinuse->topLevelItem(2)->text(1), QStringLiteral("Booth"));
    s->dsinuse->setCurrentItem(s->dsinuse->topLevelItem(2));
    s->moveUp->click();
    EXPECT_EQ(s->dsinuse->topLevelItem(1)->text(1), QStringLiteral("Booth"));
    // Moving up swaps the devices but not the descriptions: Booth arrives in row 1 and that row is
    // still called Buss 2. The selection follows the device, so the Remove below takes Booth out
    // again.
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
    // The handler is given only a horizontal position, so the row has to be made current first.
    // Five pixels past the column's left edge falls inside the description column.
    s->dsinuse_MouseUp(s->dsinuse->header()->sectionViewportPosition(2) + 5);
    // No Return follows, so the name is still in the open editor when OK is clicked, and OK has to
    // commit it.
    s->editlist->setText(QStringLiteral("FOH"));
    s->OK->click();
    drain();
    EXPECT_FALSE(reg().windowLoaded(WindowId::Settings));
    EXPECT_EQ(show().midiOutA, 2);
    // The buss table counts its busses from 1, so row 0 of the list becomes entry 1.
    EXPECT_EQ(show().bussTable[1].bussName, QStringLiteral("FOH"));
}

// Cancelled, opened again before the cancelled dialog's unload has run, then
// OK: the new dialog is its own, and the old one's unload (run by the buss
// check's events) touches neither it nor its labels.
TEST_F(SettingsViewTest, ReopenedInTheSamePassAfterCancelItIsANewDialogAndOkCloses) {
    Settings* first = open();
    // A QPointer turns null when its object is destroyed, so the end of the test can prove that
    // both dialogs are really gone.
    QPointer<Settings> old = first;
    QTest::mouseClick(first->cancel, Qt::LeftButton);
    EXPECT_FALSE(reg().windowLoaded(WindowId::Settings)) << "closed, it counts as gone";
    // Nothing is drained between the Cancel and this command, which keeps the first dialog's
    // unload pending while the second one opens.
    EXPECT_TRUE(commands().run(Cmd::mnuSettings));
    Settings* second = reg().get<Settings>(WindowId::Settings);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isVisible());
    QPointer<Settings> guard = second;
    QTest::mouseClick(second->OK, Qt::LeftButton);
    drain();
    // Forces the deletions that a plain drain can leave waiting when no event loop is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(reg().windowLoaded(WindowId::Settings));
    EXPECT_FALSE(settingsdlg::settingsOpen());
}

TEST_F(SettingsViewTest, TheSettingsCommandOpensItModally) {
    EXPECT_TRUE(commands().run(Cmd::mnuSettings));
    auto* s = reg().get<Settings>(WindowId::Settings);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(settingsdlg::settingsOpen());
    s->cancel->click();
    drain();
}

TEST_F(SettingsViewTest, NetworkRoleOptionsActAtOnceAndTheLoadReappliesTheRole) {
    // The fake must be in place before the window opens, because the load itself applies the
    // stored role and that call is checked below.
    FakeNetwork& net = fakes.use<Inetwork>();
    settings().nonet = false;
    settings().netmaster = true;
    Settings* s = open();
    EXPECT_TRUE(s->master->isChecked());
    EXPECT_FALSE(s->filtercue->isEnabled());
    EXPECT_TRUE(s->networkPort->isEnabled());
    EXPECT_EQ(calls().filter("network."), (QStringList{"network.enableMaster"}));
    calls().clear();
    // A linked slave keeps its link; an unlinked one searches again.
    net.state = NetLinkState::connected;
    net.connected = 1;
    s->slave->setChecked(true);
    EXPECT_TRUE(calls().filter("network.").isEmpty());
    net.connected = 0;
    // Checking a radio button that is already checked sends no signal, so another role is chosen
    // first to make the second choice of slave count.
    s->nonetwork->setChecked(true);
    s->slave->setChecked(true);
    EXPECT_EQ(calls().filter("network."), (QStringList{"network.disableNetwork", "network.enableSlave"}));
    EXPECT_TRUE(s->filtercue->isEnabled());
    EXPECT_FALSE(s->connectedto->isVisibleTo(s));
}

TEST_F(SettingsViewTest, NetworkPortRuleAndStatusLine) {
    FakeNetwork& net = fakes.use<Inetwork>();
    Settings* s = open();
    // Leaving the field limits the number to 0 to 9999 and turns empty text into 0. A fraction or
    // trailing letters stay as typed, for OK to deal with.
    const struct {
        const char* typed;
        const char* shown;
    } rows[] = {{"", "0"}, {"-5", "0"}, {"10000", "9999"}, {"12.6", "12.6"}, {"6800x", "6800x"}};
    for (const auto& row : rows) {
        s->networkPort->setText(QString::fromLatin1(row.typed));
        s->networkPort_LostFocus();
        EXPECT_EQ(s->networkPort->text(), QString::fromLatin1(row.shown)) << row.typed;
        // Only OK stores the port.
        EXPECT_EQ(settings().netport, 680) << row.typed;
    }
    s->nonetwork->setChecked(true);
    EXPECT_EQ(s->connected->text(), "No Zel Network configured");
    // Called directly so the status line is refreshed without waiting for the timer. Its wording
    // differs from the role option's by one capital letter, and both forms are expected.
    s->Timer1_Timer();
    EXPECT_EQ(s->connected->text(), "No Zel Network Configured");
    s->slave->setChecked(true);
    const struct {
        NetLinkState state;
        int16_t linked;
        const char* line;
    } states[] = {{NetLinkState::closed, 0, "Current Status: -- Not Connected --"},
                  {NetLinkState::connecting, 0, "Current Status: Connecting..."},
                  {NetLinkState::connected, 1, "Current Status: -- Connected to 10.0.0.5 --"}};
    net.remote = "10.0.0.5";
    for (const auto& row : states) {
        net.state = row.state;
        net.connected = row.linked;
        s->Timer1_Timer();
        EXPECT_EQ(s->connected->text(), QString::fromLatin1(row.line));
    }
    net.local = "10.0.0.1";
    net.machines = {"Connected machines", "10.0.0.2", "10.0.0.3"};
    s->master->setChecked(true);
    s->Timer1_Timer();
    EXPECT_EQ(s->connected->text(), "Current Local IP: 10.0.0.1");
    // The list is filled in the order given, with the heading as entry 0, and the heading stays
    // the current entry.
    s->updateconnections();
    ASSERT_EQ(s->connectedto->count(), 3);
    EXPECT_EQ(s->connectedto->itemText(2), "10.0.0.3");
    EXPECT_EQ(s->connectedto->currentIndex(), 0);
}

TEST_F(SettingsViewTest, OkWithANewPortOpensTheRolesSocketsOnItAtOnce) {
    // The role is applied again only when the port changes, so the row with nothing typed expects
    // no call. The text 12.6 is accepted and stored rounded, as 13.
    fakes.use<Inetwork>();
    const struct {
        bool master;
        const char* typed;  // nothing: the port stays
        const char* call;   // the role applied again at OK; nothing when none
        int port;
    } rows[] = {{true, "6800", "network.enableMaster", 6800},
                {true, nullptr, nullptr, 680},
                {false, "6801", "network.enableSlave", 6801},
                {true, "12.6", "network.enableMaster", 13}};
    for (const auto& row : rows) {
        settings().nonet = false;
        settings().netmaster = row.master;
        // Set on each pass, since the OK of the pass before may have stored another port.
        settings().netport = 680;
        Settings* s = open();
        ASSERT_TRUE(s);
        // Drops the role call made by the load, so that what remains was caused by OK.
        calls().clear();
        if (row.typed) {
            QTest::mouseClick(s->networkPort, Qt::LeftButton);
            // Selects the old port so that the typed text replaces it.
            QTest::keyClick(s->networkPort, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(s->networkPort, QString::fromLatin1(row.typed));
        }
        QTest::mouseClick(s->OK, Qt::LeftButton);
        drain();
        EXPECT_FALSE(reg().windowLoaded(WindowId::Settings)) << row.port;
        EXPECT_EQ(calls().filter("network."), row.call ? QStringList{row.call} : QStringList{}) << row.port;
        EXPECT_EQ(settings().netport, row.port);
    }
}

// The network values are stored by OK only once every check has passed: an
// OK refused at its MIDI check or failed at the port text, and a Cancel
// after it, leave the port, the role and the filters as they were, and
// open no socket.
TEST_F(SettingsViewTest, RefusedOrCancelledOkLeavesTheNetworkAsItWas) {
    fakes.use<Inetwork>();
    // The first row has a valid port and fails on the MIDI outputs alone. The other two fail on
    // the port text, and the last of them ends in the letter O, not a zero.
    const struct {
        bool sameOutputs;  // both MIDI outputs on one device
        const char* typed;
        const char* box;
    } rows[] = {{true, "6900", "Output Ports Must Map to Separate Devices!"},
                {false, "12ab", "Part of Settings initialisation failed"},
                {false, "68O", "Part of Settings initialisation failed"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        settings() = RegistrySettings{};
        settings().nonet = false;
        settings().netmaster = false;
        settings().netport = 680;
        const RegistrySettings before = settings();
        Settings* s = open();
        ASSERT_TRUE(s);
        calls().clear();
        prompter().clear();
        if (row.sameOutputs) {
            s->portaCombo->setCurrentIndex(2);
            s->portbCombo->setCurrentIndex(2);
        }
        // Finds the tab by the page that holds the port field, so the test does not depend on the
        // tab order.
        s->SSTab1->setCurrentIndex(s->SSTab1->indexOf(s->networkPort->parentWidget()));
        drain();  // the tab's layout
        // Clicks near the left edge, where the box itself is drawn. The filter starts checked, so
        // this makes a change that the refused OK must not store.
        QTest::mouseClick(s->filtercue, Qt::LeftButton, {}, QPoint(6, s->filtercue->height() / 2));
        EXPECT_FALSE(s->filtercue->isChecked());
        QTest::mouseClick(s->networkPort, Qt::LeftButton);
        QTest::keyClick(s->networkPort, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(s->networkPort, QString::fromLatin1(row.typed));
        s->cancelLink->setChecked(!before.cancelGo);  // a stage-4 option
        QTest::mouseClick(s->OK, Qt::LeftButton);
        drain();
        ASSERT_TRUE(reg().windowLoaded(WindowId::Settings)) << "the dialog stays";
        ASSERT_EQ(prompter().boxes().size(), 1u);
        EXPECT_TRUE(prompter().boxes().front().text.contains(QString::fromLatin1(row.box)))
            << prompter().boxes().front().text.toStdString();
        // Run twice, after the refused OK and again after Cancel, because either step could store
        // a value or apply the role.
        const auto networkAsBefore = [&] {
            const RegistrySettings& now = settings();
            EXPECT_EQ(now.netport, 680);
            EXPECT_FALSE(now.netmaster);
            EXPECT_FALSE(now.nonet);
            EXPECT_EQ(now.netfiltercue, before.netfiltercue);
            EXPECT_EQ(now.netfiltermessage, before.netfiltermessage);
            EXPECT_EQ(now.netfiltercall, before.netfiltercall);
            EXPECT_EQ(now.netfilterwave, before.netfilterwave);
            EXPECT_EQ(now.netfilterupdate, before.netfilterupdate);
            EXPECT_EQ(now.cancelGo, before.cancelGo);
            EXPECT_EQ(calls().filter("network."), QStringList{}) << "no role applied again";
        };
        networkAsBefore();
        QTest::mouseClick(s->cancel, Qt::LeftButton);
        drain();
        EXPECT_FALSE(reg().windowLoaded(WindowId::Settings));
        networkAsBefore();
    }
}

// Device names are whole in whatever font the dialog has: the port boxes
// follow their longest name and the device lists' columns their widest entry.
TEST_F(SettingsViewTest, DeviceNamesAreWhole) {
    const std::string longName = "ZelFake MIDI Output Through A Long Named Interface";
    platform().setMidi(std::make_unique<midi::FakeMidiSystem>(std::make_shared<SteadyClock>(),
                                                              std::vector<std::string>{"Synth", longName}));
    // Only the first device's name changes. Its id stays desk_left, so the fixture's first buss
    // still finds it and shows the long name in the in-use list.
    offline().setDevices({{"ZelFake Sound Card With A Long Name, Outputs 3-4", "desk_left", 48000},
                          {"Desk Right", "desk_right", 48000}});
    ZelDSound::reInitSoundDevices();
    Settings* s = open();
    s->SSTab1->setCurrentIndex(0);  // the MIDI tab, laid out as it shows
    for (QComboBox* box : {s->portaCombo, s->portbCombo}) {
        int widest = 0;
        for (int i = 0; i < box->count(); ++i) widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
        // A box takes its new size from a timer of its own, once its items changed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->width() > widest; })) << box->objectName().toStdString();
        // Proves that the long name was measured. With short names only, the width check above
        // would show little.
        EXPECT_GT(widest, 300) << "the long name is listed";
    }
    for (QTreeWidget* list : {s->dsavail, s->dsinuse})
        for (int c = 0; c < list->columnCount(); ++c) {
            // A hidden column has no width and would fail the comparison.
            if (list->isColumnHidden(c)) continue;
            // Starts from the header's own size hint, so the caption has to fit as well as the
            // entries.
            int widest = list->header()->sectionSizeHint(c);
            for (int r = 0; r < list->topLevelItemCount(); ++r)
                widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->topLevelItem(r)->text(c)));
            EXPECT_GE(list->columnWidth(c), widest) << list->objectName().toStdString() << " column " << c;
        }
    ASSERT_GT(s->dsinuse->topLevelItemCount(), 0);
    EXPECT_TRUE(s->dsinuse->topLevelItem(0)->text(1).startsWith("ZelFake Sound Card"));
    EXPECT_GT(s->dsinuse->columnWidth(1), 300);
}

}  // namespace
}  // namespace zel::test
