// The Cue MIDI Trigger Map: each view's rows from a show's trigger tables,
// sorting by Value and by Cue as text, the snapshot until Refresh, and the
// error box when a table names a cue that is not there.

#include "control/triggermap.h"
#include "control/triggermapview.h"
#include "core/commandtable.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/twips.h"
#include "support/qstringprint.h"
#include "support/zeltest.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <gmock/gmock.h>

namespace zel {
namespace {

using triggermap::Row;

class TriggerMapTest : public test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        Show& s = show();
        s.cueList.resize(4);
        const char* numbers[] = {"0.00", "2.00", "10.00", "3.50"};
        const char* descriptions[] = {"", "House lights", "Storm", "Bell"};
        for (int i = 0; i < 4; ++i) {
            s.cueList[static_cast<std::size_t>(i)].cueNumber = numbers[i];
            s.cueList[static_cast<std::size_t>(i)].description = descriptions[i];
        }
        s.midiTrigMap[60].noteCue = 2;
        s.midiTrigMap[5].noteCue = 1;
        s.midiTrigMap[128].noteCue = 3;  // beyond the notes: never listed
        s.midiTrigMap[0].pcCue = 3;
        s.midiTrigMap[127].pcCue = 1;
        s.midiTrigMap[129].pcCue = 2;
        // Added out of time order.
        s.tcDict.add(timecodeKey(1, 2, 3, 4), 2);
        s.tcDict.add(timecodeKey(0, 59, 0, 0), 3);
    }
    static std::vector<Row> rowsOf(QTreeWidget* list) {
        std::vector<Row> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = list->topLevelItem(i);
            out.push_back({it->text(0), it->text(1), it->text(2)});
        }
        return out;
    }
};

TEST_F(TriggerMapTest, EachViewListsItsTriggersInOrder) {
    std::vector<Row> rows;
    triggermap::showNoteMap(show(), rows);
    EXPECT_EQ(rows, (std::vector<Row>{{"005", "2.00", "House lights"}, {"060", "10.00", "Storm"}}));
    triggermap::showPCMap(show(), 1, rows);
    EXPECT_EQ(rows, (std::vector<Row>{{"001", "3.50", "Bell"}, {"128", "2.00", "House lights"}}));
    triggermap::showPCMap(show(), 0, rows);
    EXPECT_EQ(rows, (std::vector<Row>{{"000", "3.50", "Bell"}, {"127", "2.00", "House lights"}}));
    triggermap::showTCMap(show(), rows);
    EXPECT_EQ(rows, (std::vector<Row>{{"00:59:00:00", "3.50", "Bell"}, {"01:02:03:04", "10.00", "Storm"}}));
    show().tcDict.removeAll();
    triggermap::showTCMap(show(), rows);
    EXPECT_TRUE(rows.empty());
}

TEST_F(TriggerMapTest, TheWindowSortsByValueAndCueAsTextAndRefreshesOnlyWhenAsked) {
    ASSERT_TRUE(commands().run(Cmd::mnuCueTrigTable));
    EXPECT_FALSE(commands().ticked(Cmd::mnuCueTrigTable));
    auto* w = reg().get<cueTriggerMap>(WindowId::cueTriggerMap);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Option2->isChecked());
    EXPECT_EQ(rowsOf(w->trigList).size(), 2u);
    // Cue as text: 10.00 before 2.00.
    emit w->trigList->header()->sectionClicked(1);
    EXPECT_EQ(rowsOf(w->trigList), (std::vector<Row>{{"060", "10.00", "Storm"}, {"005", "2.00", "House lights"}}));
    emit w->trigList->header()->sectionClicked(2);  // Description: nothing
    EXPECT_EQ(rowsOf(w->trigList)[0].value, "060");
    emit w->trigList->header()->sectionClicked(0);
    EXPECT_EQ(rowsOf(w->trigList)[0].value, "005");

    // A snapshot: a trigger changed later shows after Refresh.
    show().midiTrigMap[60].noteCue = 3;
    EXPECT_EQ(rowsOf(w->trigList)[1].cue, "10.00");
    w->refresh->click();
    EXPECT_EQ(rowsOf(w->trigList)[1], (Row{"060", "3.50", "Bell"}));
    settings().cuePC0 = 0;
    w->Option1->click();
    EXPECT_EQ(rowsOf(w->trigList)[0].value, "000");
    w->Option3->click();
    EXPECT_EQ(rowsOf(w->trigList)[0].value, "00:59:00:00");
    EXPECT_TRUE(prompter().boxes().empty());
}

// Shown, the list spans the window and its default columns fit it, with a
// few rows and with enough for a vertical scroll bar.
TEST_F(TriggerMapTest, TheDefaultColumnsFitTheListWithoutAHorizontalScrollBar) {
    auto* w = reg().get<cueTriggerMap>(WindowId::cueTriggerMap);
    ASSERT_NE(w, nullptr);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->trigList->width(), w->width() - px(30));
    for (const int notes : {2, 100}) {
        SCOPED_TRACE(notes);
        for (int n = 0; n < notes; ++n) show().midiTrigMap[static_cast<std::size_t>(n)].noteCue = 1;
        w->refresh->click();
        QCoreApplication::processEvents();  // the list lays its rows out
        EXPECT_EQ(w->trigList->verticalScrollBar()->maximum() > 0, notes > 2);
        EXPECT_EQ(w->trigList->horizontalScrollBar()->maximum(), 0);
    }
}

TEST_F(TriggerMapTest, ACueThatIsNotThereEndsTheViewWithTheRowsSoFarAndTheErrorBox) {
    show().midiTrigMap[0].pcCue = 3;
    show().midiTrigMap[64].pcCue = 40;  // no such cue
    ASSERT_TRUE(commands().run(Cmd::mnuCueTrigTable));
    auto* w = reg().get<cueTriggerMap>(WindowId::cueTriggerMap);
    w->Option1->click();
    expectSkipped(1);
    EXPECT_EQ(rowsOf(w->trigList), (std::vector<Row>{{"001", "3.50", "Bell"}}));
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].title, "Cuetrigger");
    EXPECT_TRUE(prompter().boxes()[0].text.contains("Module: Cuetrigger Show PC"));
    EXPECT_TRUE(prompter().boxes()[0].text.contains("Error: Unable to draw list"));
}

}  // namespace
}  // namespace zel
