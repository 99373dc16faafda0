// The Device & Buss Remapper: its lists, mapping rules and Done!, on the
// offline sound system (Desk Left, Desk Right, Booth).

#include "audio/mixing/remaptest.h"
#include "fakes/all.h"
#include "support/qstringprint.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

namespace zel::test {
namespace {

using remap::kUnresolved;
using ZelDSound::dsAvailable;
using ZelDSound::state;

// These tests take a buss table saved with a show, match it to the devices present, remap its rows
// and carry the result out. mapTest() builds the rows and the targets from newBussTable,
// addDevice() and remDevice() change the mapping, and done() checks it, rebuilds the sound devices
// and moves the wave events to the new buss numbers. Preparation has to come before any mapping,
// since both work on the same two lists. The window tests at the end drive the same engine through
// its widgets.
TEST_F(RemapTest, PreparationFillsBothListsFromTheShowsTable) {
    // The show stored Desk Right as device 7 with another identifier; this
    // machine has it as device 2.
    show().newBussTable = bussTable({bus(device("Desk Right", 7), "Buss 1", "old-id"),
                                     bus(device("Gone Card", 2), "Mains", "gone-id"),
                                     bus(virtualPort(1), "Prog")});
    show().newBussTable[3].deviceName = remap::kVirtualPort;
    r.mapTest();

    EXPECT_EQ(col(&remap::Row::number), (QStringList{"1.", "2.", "3."}));
    EXPECT_EQ(col(&remap::Row::device), (QStringList{"Desk Right", "Gone Card", "{Virtual Programming Port}"}));
    // The virtual port row starts unresolved although the port is offered as a target: unlike a
    // device found by name, it has to be mapped by hand.
    EXPECT_EQ(col(&remap::Row::mapsTo), (QStringList{"Desk Right", kUnresolved, kUnresolved}));
    // A present device is named by this machine's number and identifier; a
    // missing one keeps what the show stored.
    EXPECT_EQ(col(&remap::Row::winIndex), (QStringList{"2", "2", "1"}));
    EXPECT_EQ(col(&remap::Row::guid), (QStringList{"desk_right", "gone-id", "VPP"}));
    EXPECT_EQ(col(&remap::Row::newIndex), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(r.lists.rows[2].deviceBlue);
    EXPECT_FALSE(r.lists.rows[2].mapsToBlue);

    QStringList targets;
    for (const remap::Target& t : r.lists.targets) targets << t.device + "|" + t.winIndex + "|" + t.guid;
    EXPECT_EQ(targets, (QStringList{"Desk Left|1|desk_left", "Desk Right|2|desk_right", "Booth|3|booth",
                                    "{Virtual Programming Port}|0|VPP", "[Buss 1]|1|BUSS", "[Mains]|2|BUSS",
                                    "[Prog]|3|BUSS"}));
    // The targets are the three devices, the virtual port and then the busses. Only Desk Right is
    // grey, because row 1 was mapped to it during preparation.
    EXPECT_EQ(greyed(), (std::vector<bool>{false, true, false, false, false, false, false}));
    EXPECT_TRUE(r.lists.targets[3].blue);
    EXPECT_EQ(r.lists.label3, "Use this module to create new buss and device mappings.");
    EXPECT_EQ(r.lists.label4, "Note: Available Devices appearing in grey are already mapped or are not mappable items.");

    // The stored name of the default device counts as present (device 1).
    show().newBussTable = bussTable({bus(device("Primary Sound Driver", 1), "Buss 1")});
    r.mapTest();
    EXPECT_EQ(col(&remap::Row::mapsTo), QStringList{"Desk Left"});
    EXPECT_EQ(col(&remap::Row::guid), QStringList{"desk_left"});
    EXPECT_TRUE(r.lists.targets[0].greyed);

    // No buss at all: the devices and the virtual port only.
    for (std::size_t size : {0u, 1u, 2u}) {
        show().newBussTable.assign(size, BussEntry{});
        r.mapTest();
        EXPECT_TRUE(r.lists.rows.empty());
        EXPECT_EQ(r.lists.targets.size(), 4u);
    }
}

TEST_F(RemapTest, GreyingAndNumberingFollowEveryMapping) {
    // None of these devices exists here, so every row starts unresolved and each mapping below is
    // the doing of a step.
    threeMissing();
    struct Step {
        const char* what;
        std::function<void(RemapTest&)> act;
        QStringList mapsTo, newIndex;
    };
    const QString vpp = remap::kVirtualPort;
    // The steps build on each other, as the lists are prepared once. Mapping row 1 onto [Buss 2]
    // takes away its own place, so rows 2 and 3 move up from 2 and 3 to 1 and 2. Mapping row 2
    // onto [Buss 3] then leaves row 1 pointing at a buss that is itself merged, so row 1 becomes
    // unresolved.
    const Step steps[] = {
        {"a device once", [](RemapTest& t) { t.map(1, "Desk Left"), t.map(2, "Desk Left"); },
         {"Desk Left", kUnresolved, kUnresolved}, {"1", "2", "3"}},
        {"the virtual port many times", [](RemapTest& t) { t.map(2, remap::kVirtualPort), t.map(3, remap::kVirtualPort); },
         {"Desk Left", vpp, vpp}, {"1", "2", "3"}},
        {"not onto its own entry", [](RemapTest& t) { t.map(3, "[Buss 3]"); }, {"Desk Left", vpp, vpp}, {"1", "2", "3"}},
        {"onto another buss", [](RemapTest& t) { t.map(1, "[Buss 2]"); }, {"[Buss 2]", vpp, vpp}, {"", "1", "2"}},
        {"a chain breaks", [](RemapTest& t) { t.map(2, "[Buss 3]"); }, {kUnresolved, "[Buss 3]", vpp}, {"", "", "1"}},
        {"unmapping a target leaves its busses on it",
         [](RemapTest& t) { t.map(1, "[Buss 3]"), t.r.remDevice(3 - 1); },
         {"[Buss 3]", "[Buss 3]", kUnresolved}, {"", "", "1"}},
    };
    r.mapTest();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(*this);
        EXPECT_EQ(col(&remap::Row::mapsTo), s.mapsTo);
        EXPECT_EQ(col(&remap::Row::newIndex), s.newIndex);
    }
    // Row 3 is unmapped: its entry is grey, and so are those of the rows
    // mapped onto busses; no device is anyone's target now.
    EXPECT_EQ(greyed(), (std::vector<bool>{false, false, false, false, true, true, true}));
    EXPECT_TRUE(r.done() == false);
    // The list holds every box since the test began, so this also shows that the mappings refused
    // in the steps above opened none.
    EXPECT_EQ(boxTexts(), QStringList{"Some buss mappings remain unresolved. This must be fixed to continue!"});
    // A device freed by remapping its buss can be taken again.
    map(3, "Desk Left");
    map(2, "Booth");
    // Row 3 has just taken Desk Left, so this mapping is refused and row 1 stays on [Buss 3].
    map(1, "Desk Left");
    EXPECT_EQ(col(&remap::Row::mapsTo), (QStringList{"[Buss 3]", "Booth", "Desk Left"}));
}

TEST_F(RemapTest, DoneRefusesInOrderAndChangesNothing) {
    struct Case {
        const char* what;
        int busses;
        std::vector<std::pair<int, QString>> maps;
        QString box, title;
    };
    // The first case breaks two rules, with rows 2 and 3 unresolved and no physical output, and
    // the unresolved rows are reported. In the second, row 2 follows buss 1 onto the virtual port,
    // so every row is resolved and still nothing physical is left.
    const Case cases[] = {
        {"an unresolved row first", 3, {{1, remap::kVirtualPort}},
         "Some buss mappings remain unresolved. This must be fixed to continue!", "Zel"},
        {"virtual ports only", 2, {{1, remap::kVirtualPort}, {2, "[Buss 1]"}},
         "Cannot have only Virtual Programming Ports in Show. There must be at least one Physical Output to map to!",
         "Zel DirectSound"},
        {"no buss at all", 0, {}, "Please select at least one physical output!", "Buss Remap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        threeMissing();
        // Only the surplus busses go and the blank end entries stay. With two busses wanted, index
        // 3 of the five entries is erased; with none, indexes 1 to 3.
        show().newBussTable.erase(show().newBussTable.begin() + 1 + c.busses, show().newBussTable.end() - 1);
        const std::vector<BussEntry> before = show().newBussTable;
        // A single blank entry differs from any table that done() would store, so an unwanted
        // write would show in the size.
        show().bussTable.assign(1, BussEntry{});
        r.mapTest();
        for (const auto& [row, to] : c.maps) map(row, to);
        prompter().clear();
        EXPECT_FALSE(r.done());
        ASSERT_EQ(prompter().boxes().size(), 1u);
        EXPECT_EQ(prompter().boxes()[0].text, c.box);
        EXPECT_EQ(prompter().boxes()[0].title, c.title);
        EXPECT_EQ(prompter().boxes()[0].icon, MsgIcon::Critical);
        EXPECT_FALSE(r.doneAccepted);
        EXPECT_EQ(show().newBussTable, before);
        EXPECT_EQ(show().bussTable.size(), 1u);
    }
}

// Wave events on old busses 1, 2 and 3 (players 1..3 of row 0), one beyond
// the list (player 4) and player 0's, which is never touched.
void placeEvents() {
    Show& s = show();
    // Players count from 1, so the grid needs one column more than there are players; column 0
    // exists but belongs to no player.
    s.wavEvents = SparseGrid<WavEvent>(s.playerCount + 1, 2);
    // Outputs count from 0, so buss 1 is output 0. Players 1 to 3 get 0, 1 and 2, player 4 gets 5,
    // which no buss has, and player 0 gets 2, a valid number that would change if column 0 were
    // moved too.
    for (int p = 0; p <= 4; ++p) s.wavEvents.edit(p, 0).output = static_cast<int16_t>(p == 0 ? 2 : p == 4 ? 5 : p - 1);
    s.wavEvents.edit(1, 1).output = 2;
}

std::vector<int> outputs() {
    const Show& s = show();
    // The order is players 0 to 4 in row 0, then player 1 in row 1.
    return {s.wavEvents(0, 0).output, s.wavEvents(1, 0).output, s.wavEvents(2, 0).output,
            s.wavEvents(3, 0).output, s.wavEvents(4, 0).output, s.wavEvents(1, 1).output};
}

TEST_F(RemapTest, DoneBuildsTheTableMovesEachEventOnceAndRenamesDefaults) {
    const QString vpp = remap::kVirtualPort;
    struct NewBuss {
        QString device;
        int index;
        bool isVirtual;
        QString name;
    };
    struct Case {
        const char* what;
        std::vector<QString> targets;  // for rows 1..3
        std::vector<NewBuss> table;
        std::vector<int> outputs;  // as outputs() lists them
    };
    // In the third case row 1 joins buss 3, so the virtual port becomes buss 1 and Booth buss 2.
    // Events on old outputs 0, 1 and 2 go to 1, 0 and 1. Moving them buss by buss would fail here:
    // an event taken from 0 to 1 would be caught again by the step from 1 to 0. A virtual buss's
    // index is the new number of the first physical buss, here 2.
    const Case cases[] = {
        {"A, virtual, B", {"Desk Left", vpp, "Desk Right"},
         {{"Desk Left", 1, false, "Buss 1"}, {vpp, 1, true, "Buss 2"}, {"Desk Right", 2, false, "Buss 3"}},
         {2, 0, 1, 2, 5, 2}},
        {"virtual first", {vpp, "Desk Left", "Desk Right"},
         {{vpp, 2, true, "Buss 1"}, {"Desk Left", 1, false, "Buss 2"}, {"Desk Right", 2, false, "Buss 3"}},
         {2, 0, 1, 2, 5, 2}},
        {"1 into 3, virtual, A", {"[Buss 3]", vpp, "Booth"},
         {{vpp, 2, true, "Buss 1"}, {"Booth", 3, false, "Buss 2"}}, {2, 1, 0, 1, 5, 1}},
        {"1 into 3, A, B", {"[Buss 3]", "Desk Left", "Desk Right"},
         {{"Desk Left", 1, false, "Buss 1"}, {"Desk Right", 2, false, "Buss 2"}}, {2, 1, 0, 1, 5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        threeMissing();
        placeEvents();
        r.mapTest();
        for (int row = 1; row <= 3; ++row) map(row, c.targets[static_cast<std::size_t>(row - 1)]);
        ASSERT_TRUE(r.done());
        EXPECT_TRUE(r.doneAccepted);
        EXPECT_TRUE(prompter().boxes().empty());
        const std::vector<BussEntry>& t = show().newBussTable;
        // The two extra entries are the blank ones at the ends, which keep buss n at index n.
        ASSERT_EQ(t.size(), c.table.size() + 2);
        EXPECT_EQ(t.front(), BussEntry{});
        EXPECT_EQ(t.back(), BussEntry{});
        for (std::size_t k = 0; k < c.table.size(); ++k) {
            EXPECT_EQ(t[k + 1].deviceName, c.table[k].device) << k;
            EXPECT_EQ(t[k + 1].deviceIndex, c.table[k].index) << k;
            EXPECT_EQ(t[k + 1].isVirtual, c.table[k].isVirtual) << k;
            EXPECT_EQ(t[k + 1].bussName, c.table[k].name) << k;
            EXPECT_EQ(t[k + 1].deviceGuid.isEmpty(), false) << k;
        }
        EXPECT_EQ(show().bussTable, t);
        EXPECT_EQ(outputs(), c.outputs);
        EXPECT_TRUE(dsAvailable());
    }
    // A name other than the row's own default stays.
    threeMissing();
    // Row 3's own default would be Buss 3, so this counts as a chosen name. Row 2 becomes buss 1
    // and its default follows the new number, which leaves two busses called Buss 1.
    show().newBussTable[3].bussName = "Buss 1";
    r.mapTest();
    map(1, "[Buss 2]"), map(2, "Desk Left"), map(3, "Booth");
    ASSERT_TRUE(r.done());
    EXPECT_EQ(show().bussTable[1].bussName, "Buss 1");
    EXPECT_EQ(show().bussTable[2].bussName, "Buss 1");
}

TEST_F(RemapTest, AFailedRebuildChangesNothingAndTheNextDoneMovesOnce) {
    threeMissing();
    placeEvents();
    show().bussTable.assign(1, BussEntry{});
    r.mapTest();
    map(1, "[Buss 3]"), map(2, remap::kVirtualPort), map(3, "Desk Left");
    // The device is still listed and can be mapped; only its creation fails, so the error appears
    // in the rebuild, after the mapping checks have passed.
    offline().setCreateFails("desk_left", true);
    expectSkipped(1);
    EXPECT_FALSE(r.done());
    EXPECT_EQ(boxTexts(), QStringList{"Failure in DS Initialisation: Desk Left. Please review device capabilities and "
                                      "re-map."});
    // The events keep their old numbers, because they are moved only after the rebuild has
    // succeeded.
    EXPECT_EQ(outputs(), (std::vector<int>{2, 0, 1, 2, 5, 2}));
    EXPECT_EQ(show().bussTable.size(), 1u);
    // Two busses and the two blank ends: the new table is written before the rebuild, while
    // bussTable still has its single entry.
    EXPECT_EQ(show().newBussTable.size(), 4u);  // the table that failed
    EXPECT_FALSE(r.doneAccepted);

    // The other rows keep their mapping after the failure, so changing row 3 is enough.
    map(3, "Booth");
    ASSERT_TRUE(r.done());
    // These are the results of one move from the original numbers. Had the failed attempt moved
    // them already, player 1's event would have gone from 0 to 1 and then back to 0.
    EXPECT_EQ(outputs(), (std::vector<int>{2, 1, 0, 1, 5, 1}));
    EXPECT_EQ(show().bussTable[2].deviceName, "Booth");
}

TEST_F(RemapTest, ABussOnAReorderedDeviceKeepsItByThisMachinesNumber) {
    // Saved where Desk Right was device 1; here it is device 2.
    show().newBussTable = bussTable({bus(device("Desk Right", 1), "Buss 1", "elsewhere"), bus(device("Gone", 2), "Buss 2")});
    r.mapTest();
    // Preparation has already matched row 1 by name, so only the missing device needs a target.
    map(2, "Booth");
    ASSERT_TRUE(r.done());
    const BussEntry& b1 = show().bussTable[1];
    EXPECT_EQ(b1.deviceName, "Desk Right");
    EXPECT_EQ(b1.deviceIndex, 2);
    EXPECT_EQ(b1.deviceGuid, "desk_right");
    // There is one slot for each table entry, blank ends included, so devices are looked up by
    // buss number: slot 1 is Desk Right although it is device 2 on this machine.
    ASSERT_EQ(state().dsDevices.size(), 4u);
    EXPECT_EQ(state().dsDevices[1]->info().description, "Desk Right");
    EXPECT_EQ(state().dsDevices[2]->info().description, "Booth");
}


TEST_F(RemapWindowTest, RenameInPlaceTakesTenCharactersAndIsStoredBeforeDone) {
    threeMissing();
    win<IbussRemap>().mapTest();
    bussRemap& w = window();
    w.show();
    // A release outside the Description column, or with no row selected, opens nothing.
    w.bussList_MouseUp(columnMiddle(2));
    EXPECT_TRUE(w.editlist->isHidden());
    select(1);
    w.bussList_MouseUp(columnMiddle(3));
    EXPECT_TRUE(w.editlist->isHidden());

    w.bussList_MouseUp(columnMiddle(2));
    ASSERT_FALSE(w.editlist->isHidden());
    EXPECT_EQ(w.editlist->text(), "Buss 2");
    // editIndex counts rows from 1, while the tree counts from 0.
    EXPECT_EQ(w.editIndex, 2);
    // Typing replaces the old name, and the field stops after ten characters, so Fill and the
    // space before it are lost.
    QTest::keyClicks(w.editlist, "Stage Left Fill");
    QTest::keyClick(w.editlist, Qt::Key_Return);
    EXPECT_TRUE(w.editlist->isHidden());
    EXPECT_EQ(w.bussList->topLevelItem(1)->text(2), "Stage Left");
    // The target list keeps the name the buss had when it was prepared.
    EXPECT_EQ(w.AvailList->topLevelItem(5)->text(1), "[Buss 2]");

    // Map: 1 into buss 2 (old name in brackets), 2 onto Booth, 3 onto Desk Left.
    select(0);
    // Items 0 to 2 are the devices, 3 is the virtual port and 4 to 6 are the busses, so item 5 is
    // buss 2.
    w.AvailList->setCurrentItem(w.AvailList->topLevelItem(5));
    w.addDevice_Click();
    EXPECT_EQ(w.bussList->topLevelItem(0)->text(3), "[Buss 2]");
    select(1);
    w.AvailList->setCurrentItem(w.AvailList->topLevelItem(2));
    w.addDevice_Click();
    select(2);
    w.AvailList->setCurrentItem(w.AvailList->topLevelItem(0));
    w.addDevice_Click();
    // Desk Left is grey because row 3 now has it. The virtual port stays blue, as it can be mapped
    // any number of times.
    EXPECT_EQ(w.AvailList->topLevelItem(0)->foreground(1).color(), QColor(200, 200, 200));
    EXPECT_EQ(w.AvailList->topLevelItem(3)->foreground(1).color(), QColor(0, 0, 255));

    // Row 3 renamed and not yet committed when Done! is pressed.
    select(2);
    w.bussList_MouseUp(columnMiddle(2));
    // The edit field is left open without Return, so done_Click() has to commit its text before it
    // builds the table.
    w.editlist->setText("FOH");
    w.done_Click();
    EXPECT_TRUE(w.engine().doneAccepted);
    // Row 1 was merged into buss 2, so the renamed rows 2 and 3 become busses 1 and 2.
    EXPECT_EQ(show().bussTable[1].bussName, "Stage Left");
    EXPECT_EQ(show().bussTable[2].bussName, "FOH");
}

TEST_F(RemapWindowTest, TheWindowRefusesToCloseUntilDoneHasAccepted) {
    threeMissing();
    win<IbussRemap>().mapTest();
    bussRemap& w = window();
    w.show();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    w.done_Click();  // refused: unresolved
    EXPECT_TRUE(w.isVisible());
    // The one box comes from done_Click(); the refused close showed none.
    EXPECT_EQ(prompter().boxes().size(), 1u);
}

}  // namespace
}  // namespace zel::test
