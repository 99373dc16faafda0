/*
 * Checks the helpers that derive a title, a backup name and a command line path for a show, then
 * the order of the recent files, the instance lock and what a new show resets. The path and list
 * tests are tables of input and expected result. The lock tests each work in a temporary folder.
 * The new show test runs on ZelTest, because it changes the show the program holds and compares
 * the calls that reached the fakes.
 */
#include "core/lifecycle.h"
#include "fakes/serial.h"
#include "fakes/soundengine.h"
#include "platform/instancelock.h"
#include "support/zeltest.h"

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

using namespace zel;
using zel::test::ZelTest;

namespace {

// Both separators count on whatever platform the test runs, so a backslash path is cut too. A path
// that ends in a separator gives an empty title.
TEST(ShowPaths, TitleIsThePartAfterTheLastSeparatorOfEitherKind) {
    const std::pair<QString, QString> cases[] = {
        {"/home/op/shows/act1.zel", "act1.zel"},
        {"D:\\shows\\act1.zel", "act1.zel"},
        {"D:\\shows/mixed\\act 2.zel", "act 2.zel"},
        {"act3.zel", "act3.zel"},
        {"/shows/", ""},
    };
    for (const auto& [path, title] : cases) EXPECT_EQ(titleOfPath(path), title) << path.toStdString();
}

TEST(ShowPaths, BackupReplacesATrailingZelInAnyCaseElseAppends) {
    const std::pair<QString, QString> cases[] = {
        {"/shows/act1.zel", "/shows/act1.zelbak"},
        {"/shows/ACT1.ZEL", "/shows/ACT1.zelbak"},
        {"/shows/act1.Zel", "/shows/act1.zelbak"},
        // Not a .zel name: the old rule cut four characters and could land
        // on an unrelated file ("notes.txt" -> "notes.zelbak" hit "notes").
        {"/shows/notes.txt", "/shows/notes.txt.zelbak"},
        {"/shows/show", "/shows/show.zelbak"},
        {"/shows/a.zelx", "/shows/a.zelx.zelbak"},
    };
    for (const auto& [path, backup] : cases) EXPECT_EQ(backupPathOf(path), backup) << path.toStdString();
}

// The result is as if the arguments were joined with one blank before the quotes come off, so a
// pair of quotes may open in one argument and close in the next.
TEST(ShowPaths, CommandLineIsOnePathWithSurroundingQuotesRemoved) {
    const std::pair<QStringList, QString> cases[] = {
        {{}, ""},
        {{"/shows/act1.zel"}, "/shows/act1.zel"},
        {{"\"/shows/my show.zel\""}, "/shows/my show.zel"},
        {{"/shows/my", "show.zel"}, "/shows/my show.zel"},   // blanks without quotes
        {{"\"/shows/my", "show.zel\""}, "/shows/my show.zel"},
    };
    for (const auto& [args, path] : cases) EXPECT_EQ(showPathFromCommandLine(args), path) << path.toStdString();
}

TEST(RecentFiles, OrderingMovesAnExactMatchUpAndDropsTheFourthOtherwise) {
    struct Case {
        QStringList before;
        QString opened;
        QStringList after;
    };
    const Case cases[] = {
        {{"B", "A", "C", ""}, "A", {"A", "B", "C", ""}},
        {{"A", "B", "C", ""}, "a", {"a", "A", "B", "C"}},  // exact compare: case matters
        {{"A", "B", "C", "D"}, "A", {"A", "B", "C", "D"}},  // entry 1: nothing moves
        {{"A", "B", "C", "D"}, "D", {"D", "A", "B", "C"}},
        {{"A", "B", "C", "D"}, "E", {"E", "A", "B", "C"}},
        {{"", "", "", ""}, "A", {"A", "", "", ""}},
    };
    for (const Case& c : cases) {
        RegistrySettings s;
        s.recentFile1 = c.before[0], s.recentFile2 = c.before[1];
        s.recentFile3 = c.before[2], s.recentFile4 = c.before[3];
        // Cleared first, so the check below proves that the push sets it, even where the order
        // stays the same.
        s.recentOpen = false;
        pushRecentFile(s, c.opened);
        EXPECT_EQ(recentFiles(s), c.after) << c.opened.toStdString();
        EXPECT_TRUE(s.recentOpen);
    }
}

TEST(InstanceLockTest, ASecondInstanceIsRefusedUntilTheFirstEnds) {
    QTemporaryDir dir;
    auto first = InstanceLock::acquire(dir.path());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(InstanceLock::acquire(dir.path()), nullptr);
    // The lock lasts as long as the object does; destroying it lets the next acquire succeed.
    first.reset();
    EXPECT_NE(InstanceLock::acquire(dir.path()), nullptr);
}

TEST(InstanceLockTest, ALockLeftByAProgramThatIsGoneIsTakenOver) {
    QTemporaryDir dir;
    // QLockFile judges a process id only when the lock names the same host, so the file carries
    // this machine's name.
    QFile stale(dir.filePath("zel.lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // pid, application name, host name: a process that cannot exist.
    stale.write("2147480000\nzel\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    EXPECT_NE(InstanceLock::acquire(dir.path()), nullptr);
}

class NewShowTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        fakes.use<ISoundEngine>();
        fakes.use<Iserial>();
    }
};

TEST_F(NewShowTest, NewEmptiesTheShowRestartsTheSoundEngineAndClosesTheSerialPorts) {
    show().cueList.emplace_back();
    show().bussTable.resize(3);
    show().audioOutputs = {4, 5, 6};
    show().commPorts[2].enabled = true;
    show().midiOutA = 3;
    startup::initNewShow();
    // A new show still holds one cue, one buss entry and two outputs set to 0.
    EXPECT_EQ(show().cueList.size(), 1u);
    EXPECT_EQ(show().bussTable.size(), 1u);
    EXPECT_EQ(show().audioOutputs, (std::vector<int16_t>{0, 0}));
    EXPECT_FALSE(show().commPorts[2].enabled);
    EXPECT_EQ(show().midiOutA, 0);
    // The whole list is compared, so an extra call or another order fails.
    EXPECT_EQ(calls(), (QStringList{"ZelDSound.initDirectSound", "serial.closeSerial"}));
}

}  // namespace
