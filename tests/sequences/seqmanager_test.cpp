// The sequence manager: loading files into the library, removing, reloading,
// assigning to a player of a cue, and its freeze of the other windows.
#include "api/imidiseq.h"
#include "core/commandtable.h"
#include "core/positions.h"
#include "core/showevents.h"
#include "core/toolwindow.h"
#include "core/win.h"
#include "cues/showbuilder.h"
#include "fakes/seqedit.h"
#include "sequences/library.h"
#include "sequences/seqbuilder.h"
#include "sequences/seqmanager.h"
#include "sequences/seqmanagerview.h"
#include "sequences/seqplayerwindow.h"
#include "sequences/sequencefile.h"
#include "support/zeltest.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gmock/gmock.h>

namespace zel::sequences {
namespace {

using test::appendCue;
using test::cue;
using ::testing::ElementsAre;

class SeqManagerTest : public test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        c1 = appendCue(s, "1.00");
        c2 = appendCue(s, "12.50");
        cuePositions().selectedCue = c2;
    }
    SeqManager& manager() { return dynamic_cast<SeqManager&>(win<IseqManager>()); }
    // A sequence file of the given events in the test's folder; its path.
    QString file(const QString& name, const std::vector<test::Ev>& events, int16_t version = 2) {
        QByteArray bytes = encodeSequenceFile(test::records(events));
        bytes[0] = char(version);
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QStringList titles() const {
        QStringList t;
        for (const SeqListRow& r : const_cast<SeqManagerTest*>(this)->manager().rows()) t << r.title;
        return t;
    }
    QString lastText() const { return prompter().lastBox() ? prompter().lastBox()->text : QString(); }
    TestPrompter& prompter() const { return const_cast<SeqManagerTest*>(this)->ZelTest::prompter(); }

    Show& s = show();
    QTemporaryDir dir;
    int16_t c1 = 0, c2 = 0;
};

// The library keeps each sequence's path in the show: a file whose path the
// show file cannot hold is refused with a box naming it and its characters.
TEST_F(SeqManagerTest, APathTheShowFileCannotHoldIsRefused) {
    const QString polish = file("dźwięk.zms", {{0, 0x90, 60, 100}, {1500, 0x80, 60, 0}});
    prompter().textAnswers = {polish};
    manager().opensequenceBut();
    EXPECT_TRUE(manager().rows().empty());
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_TRUE(lastText().contains(polish)) << lastText().toStdString();
    EXPECT_TRUE(lastText().contains(QStringLiteral("ź ę"))) << lastText().toStdString();
}

TEST_F(SeqManagerTest, OpeningAFileAddsItOnceAndABadFileChangesNothing) {
    // Cancel: nothing, and no box.
    prompter().textAnswers = {std::nullopt};
    manager().opensequenceBut();
    EXPECT_TRUE(manager().rows().empty());
    EXPECT_TRUE(prompter().boxes().empty());
    ASSERT_EQ(prompter().records.size(), 1u);
    EXPECT_EQ(prompter().records[0].title, "Open Zel MIDI Sequence");

    const QString a = file("a.zms", {{0, 0x90, 60, 100}, {1500, 0x80, 60, 0}});
    prompter().textAnswers = {a};
    manager().opensequenceBut();
    ASSERT_EQ(manager().rows().size(), 1u);
    const SeqListRow& row = manager().rows()[0];
    EXPECT_EQ(row.title, "a.zms");
    EXPECT_EQ(row.tempo, "120");
    EXPECT_EQ(row.size, QString::number(QFileInfo(a).size()));
    EXPECT_EQ(row.index, 1);
    EXPECT_EQ(s.seqDirectory[1].lengthMs, 1500);

    // A title differing in case is another sequence; the same title is refused.
    EXPECT_TRUE(manager().openSequence(file("A.zms", {{0, 0x90, 1, 1}}), "A.zms"));
    const Show before = s;
    EXPECT_FALSE(manager().openSequence(file("other.zms", {}), "a.zms"));
    EXPECT_EQ(lastText(), "A Sequence with that name is already loaded into memory!");
    EXPECT_EQ(prompter().lastBox()->title, "Sequence Manager");
    // A file of another version: the reader's box, library and list as they were.
    EXPECT_FALSE(manager().openSequence(file("old.zms", {{0, 0x90, 1, 1}}, 1), "old.zms"));
    EXPECT_EQ(lastText(), kReadFailedText);
    EXPECT_EQ(s, before);
    EXPECT_EQ(titles(), (QStringList{"a.zms", "A.zms"}));
    // The next load still takes the same number in both stores.
    EXPECT_TRUE(manager().openSequence(file("c.zms", {}), "c.zms"));
    EXPECT_EQ(manager().rows().back().index, 3);
    EXPECT_EQ(s.seqDirectory[3].dataSlot, 3);
    EXPECT_EQ(s.seqDirectory[3].lengthMs, 0);
}

TEST_F(SeqManagerTest, RemovingAsksAndIsRefusedWhileAnyCueUsesTheSequence) {
    for (const char* t : {"a.zms", "b.zms", "c.zms"}) test::addSequence(s, t, {{0, 0x90, 1, 1}});
    manager().updateSeqList();
    SeqAssignment a;
    a.sequence = 2;
    assign(s, c1, 4, a);  // far from the selected cue

    prompter().msgAnswers = {MsgAnswer::No};
    manager().deleteSequence(2);
    EXPECT_EQ(lastText(), "Are you sure you wish to remove b.zms?");
    prompter().msgAnswers = {MsgAnswer::Yes};
    manager().deleteSequence(2);
    EXPECT_EQ(lastText(), "This sequence is used in the current show. Cannot remove from memory until all "
                          "references to this are removed!");
    EXPECT_EQ(titles(), (QStringList{"a.zms", "b.zms", "c.zms"}));

    clearAssignment(s, c1, 4);
    prompter().msgAnswers = {MsgAnswer::Yes};
    manager().deleteSequence(2);
    EXPECT_EQ(titles(), (QStringList{"a.zms", "c.zms"}));
    EXPECT_THAT(libraryOrder(s), ElementsAre(1, 3));
    manager().deleteSequence(0);  // no row selected
    EXPECT_EQ(prompter().boxes().size(), 4u);
}

TEST_F(SeqManagerTest, AReloadTakesTheNewFileAndABadOneKeepsTheOld) {
    ASSERT_TRUE(manager().openSequence(file("a.zms", {{0, 0x90, 1, 1}}), "a.zms"));
    QTemporaryDir other;
    const QString moved = other.filePath("a.zms");
    QFile::copy(file("tmp.zms", {{0, 0x90, 1, 1}, {2500, 0x80, 1, 0}}), moved);
    EXPECT_TRUE(manager().reloadSeq(1, moved));
    const SeqDirEntry& e = s.seqDirectory[1];
    EXPECT_EQ(e.path, moved);
    EXPECT_EQ(e.fileSize, QFileInfo(moved).size());
    EXPECT_EQ(e.lengthMs, 2500);
    EXPECT_EQ(e.title, "a.zms");
    EXPECT_EQ(manager().rows()[0].size, QString::number(e.fileSize));

    const Show before = s;
    EXPECT_FALSE(manager().reloadSeq(1, file("bad.zms", {}, 3)));
    EXPECT_EQ(s, before);
    EXPECT_FALSE(manager().reloadSeq(7, moved));  // no such entry
}

// Assign mode: the player's sequence is shown, Add Sequence assigns with the
// player window's action and port, Remove Sequence asks naming the cue.
TEST_F(SeqManagerTest, AssignModeAddsAndRemovesThePlayersSequence) {
    const int16_t k = test::addSequence(s, "a.zms", {{0, 0x90, 1, 1}});
    playerPanel().actionChosen(2, kActionLoop);
    playerPanel().portChosen(2, 1);

    manager().addSeqToCue(2, c2);
    EXPECT_EQ(manager().assignMode(), 1);
    EXPECT_EQ(manager().curSeq(), kNoCurrentSequence);
    EXPECT_EQ(manager().assignCueNumber(), "12.50");
    EXPECT_EQ(manager().heightTwips(), kAssignHeightTwips);
    EXPECT_TRUE(registry().windowShown(WindowId::seqManager));
    EXPECT_TRUE(registry().modalOpen);
    manager().remSeq();  // nothing assigned: nothing asked
    EXPECT_TRUE(prompter().boxes().empty());

    manager().addToSeq(k);
    SeqAssignment want;
    want.sequence = k;
    want.action = kActionLoop;
    want.port = 1;
    EXPECT_EQ(s.cueSeqPlayers(2, cue(s, c2).seqRow), want);
    EXPECT_EQ(manager().assignMode(), 0);
    EXPECT_FALSE(registry().windowShown(WindowId::seqManager));
    EXPECT_FALSE(registry().modalOpen);

    manager().addSeqToCue(2, c2);
    EXPECT_EQ(manager().curSeq(), "a.zms");
    prompter().msgAnswers = {MsgAnswer::No};
    manager().remSeq();
    EXPECT_EQ(lastText(), "Are you sure you wish to remove sequence a.zms from Cue 12.50?");
    EXPECT_TRUE(registry().windowShown(WindowId::seqManager));
    prompter().msgAnswers = {MsgAnswer::Yes};
    manager().remSeq();
    EXPECT_EQ(cue(s, c2).seqRow, 0);
    EXPECT_FALSE(registry().windowShown(WindowId::seqManager));
}

// The menu item opens library mode over frozen windows; every close thaws
// them. A double-click edits in library mode and assigns in assign mode.
TEST_F(SeqManagerTest, TheManagerFreezesTheOthersAndItsButtonsReachTheEditor) {
    fakes.use<ISeqEdit>();
    const int16_t k = test::addSequence(s, "a.zms", {{0, 0x90, 1, 1}});
    registry().showWindow(WindowId::midiSeq);
    commands().run(Cmd::mnuSeqMan);
    EXPECT_TRUE(commands().ticked(Cmd::mnuSeqMan));
    EXPECT_EQ(manager().heightTwips(), kLibraryHeightTwips);
    EXPECT_FALSE(registry().window(WindowId::midiSeq)->isEnabled());
    EXPECT_TRUE(registry().window(WindowId::seqManager)->isEnabled());

    manager().listDblClick(k);
    manager().recordNew();
    manager().editSeqBut(0);  // no row selected
    manager().cancel();
    EXPECT_FALSE(commands().ticked(Cmd::mnuSeqMan));
    EXPECT_TRUE(registry().window(WindowId::midiSeq)->isEnabled());

    manager().addSeqToCue(1, c2);
    manager().listDblClick(k);
    EXPECT_EQ(s.cueSeqPlayers(1, cue(s, c2).seqRow).sequence, k);

    commands().run(Cmd::tbRecordSequence);
    EXPECT_TRUE(registry().windowShown(WindowId::seqManager));
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("SeqEdit.editMIDI(%1)").arg(k), "SeqEdit.recMIDI",
                                    "SeqEdit.quickRecord"}));
}

// When the list editor over it closes, the manager is the one window the
// operator can use: it comes to the front, over any window raised meanwhile.
TEST_F(SeqManagerTest, EnabledAgainTheManagerComesToTheFront) {
    manager().showGeneral();
    registry().showWindow(WindowId::midiSeq);
    auto* managerFrame = qobject_cast<QMdiSubWindow*>(registry().window(WindowId::seqManager)->parentWidget());
    auto* playersFrame = qobject_cast<QMdiSubWindow*>(registry().window(WindowId::midiSeq)->parentWidget());
    ASSERT_NE(managerFrame, nullptr);
    ASSERT_NE(playersFrame, nullptr);
    QMdiArea* area = managerFrame->mdiArea();
    area->setActiveSubWindow(playersFrame);
    ASSERT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), playersFrame);
    registry().setWindowEnabled(WindowId::seqManager, false);
    registry().setWindowEnabled(WindowId::seqManager, true);
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), managerFrame);
}

// Whenever the window is shown its rows are the library's, also after the
// show was replaced behind a window left loaded; from 15 rows the Tempo
// column makes room for the scroll bar.
TEST_F(SeqManagerTest, TheListFollowsTheLibraryWheneverShown) {
    for (int i = 1; i <= 14; ++i) test::addSequence(s, QStringLiteral("s%1.zms").arg(i), {});
    manager().showGeneral();
    auto* view = registry().get<SeqManagerView>(WindowId::seqManager);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->seqList->topLevelItemCount(), 14);
    EXPECT_EQ(manager().tempoWidthTwips(), kTempoWidthNoScroll);
    test::addSequence(s, "s15.zms", {});
    manager().updateSeqList();
    EXPECT_EQ(manager().tempoWidthTwips(), kTempoWidthScroll);

    view->seqList->setCurrentItem(view->seqList->topLevelItem(14));
    EXPECT_EQ(view->selectedIndex(), 15);
    registry().hideFrame(WindowId::seqManager);
    s.seqDirectory[0].next = kEndOfChain;  // another show's empty library
    announceShowReplaced(s);
    registry().showWindow(WindowId::seqManager);
    EXPECT_EQ(view->seqList->topLevelItemCount(), 0);
    EXPECT_EQ(view->selectedIndex(), 0);
}

}  // namespace
}  // namespace zel::sequences
