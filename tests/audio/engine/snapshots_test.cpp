// Player snapshots: take, the saved list, set-up, restore and standby.

#include "audio/engine/showplayers.h"
#include "audio/engine/snapshotlist.h"
#include "audio/engine/snapshotview.h"
#include "core/fileoperations.h"
#include "core/windowregistry.h"
#include "fakes/clist.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

namespace zel::test {
namespace {

using namespace ZelDSound;

class SnapshotTest : public ShowPlayersTest {
protected:
    void SetUp() override {
        ShowPlayersTest::SetUp();
        cues = &fakes.use<Iclist>();
        show().snapshots.assign(1, Snapshot{});
    }
    const PlayerSnapshot& taken(int p, int n = 0) { return show().snapshots.at(std::size_t(n)).players.at(std::size_t(p)); }
    // Takes and stores: the saved slot's number.
    int16_t takeAndStore() {
        engine().fillSnapshot(0);
        return snapshots::storeSnapshot();
    }
    bool fired() {
        QCoreApplication::sendPostedEvents();
        return calls().contains(QStringLiteral("clist.cueadvance"));
    }
    FakeClist* cues = nullptr;
};

TEST_F(SnapshotTest, TakeStoresEachStateAndOneTimeForAMultiSyncGroup) {
    const int16_t a = addCue("1.00");
    const int16_t b = addCue("2.00");
    play(a, 1, seconds16("one.wav", 187, 8000)).level = 20;
    play(a, 2, seconds16("two.wav", 6)).multiSync = true;
    play(a, 3, seconds16("three.wav", 6, 44100)).multiSync = true;
    play(b, 4, seconds16("four.wav", 6));
    play(b, 5, seconds16("five.wav", 6));
    // Held whole in its buffer: its time comes from its own data rate.
    play(b, 6, seconds16("whole.wav", 1, 44100));
    go(a);
    run(300);
    go(b);
    moveTo(1, 74.9);
    moveTo(3, 1.9);
    engine().autoFadePlayer(5.0, 4);
    engine().cuePausePlayer(4);
    engine().autoFadePlayer(2.0, 5);
    run(500);
    moveTo(6, 0.75);
    const double group = seconds(2);
    engine().fillSnapshot(0);

    const int16_t states[] = {0, 1, 1, 1, 3, 2, 1, 0};
    for (int p = 1; p <= 7; ++p) EXPECT_EQ(taken(p).state, states[p]) << p;
    EXPECT_EQ(taken(1).positionText, QStringLiteral("01:15 / 03:07"));
    EXPECT_EQ(taken(1).title, QStringLiteral("one.wav"));
    EXPECT_EQ(taken(1).rootCue, a);
    EXPECT_FLOAT_EQ(taken(1).level, 20);
    EXPECT_EQ(taken(6).positionText, QStringLiteral("00:01 / 00:01"));
    // The group at the time of its first member, each at its own rate.
    EXPECT_NEAR(taken(2).positionBytes, group * 192000, 8);
    EXPECT_NEAR(taken(3).positionBytes, group * 176400, 8);
    EXPECT_EQ(taken(3).positionText, QStringLiteral("00:02 / 00:06"));
    // A paused fade is stored as a pause, without fade fields.
    EXPECT_EQ(taken(4).fadeSteps, 0);
    EXPECT_EQ(taken(5).fadeSteps, 40);
    EXPECT_EQ(taken(5).fadeTick, wavePlayers().fadeTick[5]);
    EXPECT_EQ(taken(5).fadePercent, std::lround(taken(5).fadeTick / 40.0 * 100));
    EXPECT_EQ(taken(5).levelTarget, 100);
    EXPECT_EQ(taken(5).fadeTime, 2);
    EXPECT_TRUE(taken(7).title.isEmpty());
    EXPECT_TRUE(taken(7).positionText.isEmpty());
    EXPECT_EQ(show().snapshots[0].cue, b);
    EXPECT_EQ(show().snapshots[0].linkTime, 0);
    EXPECT_FALSE(show().snapshots[0].taken.isEmpty());
}

TEST_F(SnapshotTest, StoreCopiesRemoveMovesDownRenameNames) {
    const int16_t c = addCue("1.00");
    play(c, 1, seconds16("s.wav", 6));
    for (int i = 0; i < 3; ++i) {
        go(c);
        run(100 * (i + 1));
        EXPECT_EQ(takeAndStore(), i + 1);
    }
    engine().stopallplayers();
    engine().fillSnapshot(0);
    const auto& saved = show().snapshots;
    ASSERT_EQ(saved.size(), 4u);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(saved[std::size_t(n)].description, QStringLiteral("Snapshot %1").arg(n));
        EXPECT_EQ(saved[std::size_t(n)].players[1].state, 1) << "a later take changed a stored copy";
    }
    const PlayerSnapshot third = saved[3].players[1];
    snapshots::removeSnapshot(2);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[2].description, QStringLiteral("Snapshot 3"));
    EXPECT_EQ(saved[2].players[1], third);
    snapshots::renameSnapshot(2, QStringLiteral("Act two"));
    snapshots::renameSnapshot(7, QStringLiteral("nowhere"));
    snapshots::removeSnapshot(0);
    EXPECT_EQ(saved[2].description, QStringLiteral("Act two"));
    EXPECT_EQ(saved.size(), 3u);

    // Saved with the show and reopened: the list and the snapshot in memory
    // come back whole, and are written again byte for byte.
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("a.zel"));
    const QString again = folder.filePath(QStringLiteral("b.zel"));
    ASSERT_TRUE(fileOperations::saveShowFile(first));
    const std::vector<Snapshot> before = saved;
    show().snapshots.assign(1, Snapshot{});
    ASSERT_TRUE(fileOperations::loadShowFile(first));
    EXPECT_EQ(show().snapshots, before);
    ASSERT_TRUE(fileOperations::saveShowFile(again));
    QFile a(first), b(again);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

// The list window holds the other windows frozen while it is open: take,
// store (its name edited at once), RESTORE of the selected entry, which
// closes it and frees them.
TEST_F(SnapshotTest, TheListWindowTakesStoresAndRestores) {
    const int16_t c = addCue("1.00");
    play(c, 1, seconds16("w.wav", 6));
    go(c);
    run(300);
    win<Isnapshot>().takeSnapShot();
    auto* w = dynamic_cast<SnapshotList*>(reg().window(WindowId::snapshot));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(reg().modalOpen);
    EXPECT_EQ(w->playerView->topLevelItem(0)->text(3), QStringLiteral("Playing"));
    EXPECT_EQ(w->playerView->topLevelItem(0)->text(1), QStringLiteral("1.00"));
    EXPECT_EQ(w->playerView->topLevelItem(1)->text(3), QStringLiteral("<Idle>"));
    EXPECT_EQ(w->cueFadeTime->text(), QStringLiteral("0s"));
    for (QCheckBox* o : {w->recallCue, w->includeData, w->resetPlayers}) EXPECT_TRUE(o->isChecked());
    // Nothing selected: RESTORE does nothing and the window stays.
    w->jumpSnap->click();
    EXPECT_TRUE(reg().modalOpen);
    w->storeSnap->click();
    ASSERT_EQ(w->snapList->topLevelItemCount(), 1);
    EXPECT_EQ(w->snapList->topLevelItem(0)->text(0), QStringLiteral("Snapshot 1"));
    w->snapList->topLevelItem(0)->setText(0, QStringLiteral("Overture"));
    EXPECT_EQ(show().snapshots[1].description, QStringLiteral("Overture"));
    run(1000);
    w->jumpSnap->click();
    EXPECT_FALSE(reg().modalOpen);
    EXPECT_NEAR(seconds(1), 0.3, 0.01);
    EXPECT_FALSE(paused(1));
    EXPECT_TRUE(calls().contains(QStringLiteral("clist.snapshotCuePosition(1)")));
}

// Closed by its frame's close box, the list frees the other windows and
// the modal flag as its own way out does.
TEST_F(SnapshotTest, TheListClosedByItsFrameFreesTheOtherWindows) {
    win<Isnapshot>().takeSnapShot();
    QPointer<SnapshotList> w = dynamic_cast<SnapshotList*>(reg().window(WindowId::snapshot));
    ASSERT_NE(w, nullptr);
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(reg().modalOpen);
    frame->close();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(reg().modalOpen);
    EXPECT_EQ(reg().loadedWindow(WindowId::snapshot), nullptr);
}

// Each refusal of a set-up: its box, the player stopped and shown stopped,
// and no auto-follow fired by a stop the recall made.
TEST_F(SnapshotTest, SetUpRefusalsBoxThePlayerAndFireNothing) {
    struct Row {
        const char* title;
        const char* text;
        std::function<void(WavEvent&, const QString&)> change;
    };
    const Row rows[] = {
        {"Output Patch Changed", "Output devices have changed since this Snapshot was taken! Patch out of range. Playback failed.",
         [](WavEvent& e, const QString&) { e.output = 7; }},
        {"File Changed", "Cuelist File saved for WavPlayer 2 has changed since this Snapshot was taken! Player will be excluded from Restore.",
         [](WavEvent& e, const QString&) { e.title = QStringLiteral("other.wav"); }},
        {"File missing", "File moved or corrupt for WavPlayer 2 since this Snapshot was taken! Player excluded from Restore.",
         [](WavEvent&, const QString& path) { QFile::remove(path); }},
        {"File Changed", "File has changed for WavPlayer 2 since Snapshot was taken. Position markers maybe be unworkable. Player excluded from Restore.",
         [this](WavEvent&, const QString& path) { seconds16(QFileInfo(path).fileName().toStdString(), 2); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        show().snapshots.assign(1, Snapshot{});
        calls().clear();
        prompter().clear();
        const int16_t c = addCue("1.00");
        const QString path = seconds16("p2.wav", 6);
        play(c, 2, path).autoFollow = true;
        play(c, 3, seconds16("p3.wav", 6));
        go(c);
        run(300);
        const int16_t n = takeAndStore();
        r.change(event(c, 2), path);
        const Snapshot kept = show().snapshots[std::size_t(n)];
        snapshots::restoreSnapshot(n, {false, false, false});
        EXPECT_EQ(show().snapshots[std::size_t(n)], kept);
        ASSERT_EQ(prompter().boxes().size(), 1u);
        EXPECT_EQ(prompter().lastBox()->title, QString::fromLatin1(r.title));
        EXPECT_EQ(prompter().lastBox()->text, QString::fromLatin1(r.text));
        EXPECT_FALSE(active(2));
        EXPECT_TRUE(active(3));
        EXPECT_FALSE(paused(3));
        EXPECT_FALSE(fired());
        engine().stopallplayers();
    }
}

// Players 1 and 2 a Multi Sync group, 3 paused, 4 fading, 5 idle at the
// take and playing at the recall, 6 stored playing but its root cue's event
// gone since and paused now.
class RecallTest : public SnapshotTest {
protected:
    void SetUp() override {
        SnapshotTest::SetUp();
        a = addCue("1.00");
        b = addCue("2.00");
        play(a, 1, seconds16("g1.wav", 10)).multiSync = true;
        play(a, 2, seconds16("g2.wav", 10, 44100)).multiSync = true;
        play(a, 3, seconds16("p3.wav", 10));
        play(a, 4, seconds16("f4.wav", 10));
        play(a, 6, seconds16("e6.wav", 10));
        // Armed: the stop of Reset All Players must not fire it.
        play(b, 5, seconds16("l5.wav", 10)).autoFollow = true;
        go(a);
        run(300);
        engine().cuePausePlayer(3);
        engine().autoFadePlayer(5.0, 4);  // 100 steps
        run(1500);
        stored = takeAndStore();
        storedAt = seconds(1);
        storedTick = wavePlayers().fadeTick[4];
        go(b);
        run(1000);
        event(a, 6).title.clear();
        engine().cuePausePlayer(6);
        rec.clear();
    }
    int16_t a = 0, b = 0, stored = 0;
    double storedAt = 0;
    int16_t storedTick = 0;
};

TEST_F(RecallTest, RestoreStartsWhatItPreparedAndFollowsTheOptions) {
    for (const bool options : {true, false}) {
        SCOPED_TRACE(options ? "all options" : "no option");
        if (!options) {
            TearDown();
            SetUp();
            calls().clear();
        }
        snapshots::restoreSnapshot(stored, {options, options, options});
        EXPECT_FALSE(paused(1));
        EXPECT_FALSE(paused(2));
        EXPECT_NEAR(seconds(1), storedAt, 1e-3);
        EXPECT_NEAR(seconds(2), storedAt, 1e-3);
        EXPECT_TRUE(paused(3));
        EXPECT_FALSE(paused(4));
        EXPECT_TRUE(engine().playerFading(4));
        EXPECT_EQ(wavePlayers().fadeTick[4], storedTick);
        EXPECT_TRUE(paused(6)) << "a player this recall did not prepare was started";
        EXPECT_EQ(active(5), !options);
        EXPECT_EQ(calls().contains(QStringLiteral("clist.snapshotCuePosition(%1)").arg(stored)), options);
        EXPECT_EQ(calls().contains(QStringLiteral("clist.snapshotCueData(%1)").arg(a)), options);
        EXPECT_FALSE(fired());
        // The group is heard from the first block on; the fade runs on from its tick.
        run(60);
        EXPECT_NE(rec[0], 0);
        EXPECT_EQ(wavePlayers().fadeTick[4], storedTick + 1);
    }
}

TEST_F(RecallTest, StandbyHoldsEveryPlayerAndItsFadeUntilResumeAll) {
    snapshots::standbySnapshot(stored);
    for (int p : {1, 2, 3, 4}) EXPECT_TRUE(paused(p)) << p;
    EXPECT_TRUE(active(5));
    EXPECT_TRUE(calls().filter(QStringLiteral("snapshotCue")).isEmpty());
    run(1000);
    EXPECT_EQ(wavePlayers().fadeTick[4], storedTick);
    engine().resumeAll();
    run(500);
    EXPECT_NEAR(wavePlayers().fadeTick[4], storedTick + 10, 1);
    EXPECT_NEAR(seconds(1), storedAt + 0.5, 0.05);
}

// A stored cue deleted since is not recalled: its slot may hold another cue.
TEST_F(RecallTest, ACueNoLongerInTheShowIsNotRecalled) {
    show().snapshots[std::size_t(stored)].cue = 99;
    snapshots::restoreSnapshot(stored, {});
    EXPECT_TRUE(calls().filter(QStringLiteral("snapshotCue")).isEmpty());
    EXPECT_FALSE(active(5));
}

}  // namespace
}  // namespace zel::test
