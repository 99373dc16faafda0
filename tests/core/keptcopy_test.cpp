// The copies kept when the program ends with no one to ask: each in a new
// file of its own that nothing writes over, and each named once at the
// next start unless it was opened first.
#include "core/fileoperations.h"
#include "core/keptcopy.h"
#include "core/lifecycle.h"
#include "core/show.h"
#include "cues/showbuilder.h"
#include "support/showfiles.h"
#include "support/zeltest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace zel;
using zel::test::appendCue;
using zel::test::bytesOf;
using zel::test::cuesOf;
using zel::test::ZelTest;

namespace {

class KeptCopyTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        folderBefore_ = programFolder();
        programFolder() = dir_.filePath("data");
        keptCopy::takeRecorded();  // nothing of another test
    }
    void TearDown() override {
        keptCopy::takeRecorded();
        programFolder() = folderBefore_;
        ZelTest::TearDown();
    }
    QTemporaryDir dir_;
    QString folderBefore_;
};

// Two ends in a row, within one second, for a named show and a new one:
// two files, each with its own edits; neither is the show's file nor its
// backup's, and the show file stays as it was.
TEST_F(KeptCopyTest, EachCopyHasAFileOfItsOwnThatNothingWritesOver) {
    struct Case {
        const char* what;
        bool named;
    };
    for (const Case& c : {Case{"a named show", true}, Case{"a new show", false}}) {
        SCOPED_TRACE(c.what);
        Show s;
        appendCue(s, "1.00");
        s.showPath = c.named ? dir_.filePath("play.zel") : defaultShowPath();
        s.showTitle = c.named ? QStringLiteral("play.zel") : QString::fromLatin1(kNewShowTitle);
        if (c.named) ASSERT_TRUE(fileOperations::saveShowFile(s.showPath, s));
        const QByteArray showBytes = bytesOf(s.showPath);
        // An automatic backup that is there already.
        QFile backup(backupPathOf(s.showPath));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(backup).absolutePath()));
        ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
        backup.write("BACKUP");
        backup.close();

        appendCue(s, "2.00");
        const QString first = keptCopy::keep(s);
        appendCue(s, "3.00");
        const QString second = keptCopy::keep(s);
        ASSERT_FALSE(first.isEmpty());
        ASSERT_FALSE(second.isEmpty());
        EXPECT_NE(first, second);
        for (const QString& copy : {first, second}) {
            EXPECT_NE(QFileInfo(copy).absoluteFilePath(), QFileInfo(backupPathOf(s.showPath)).absoluteFilePath());
            EXPECT_NE(QFileInfo(copy).absoluteFilePath(), QFileInfo(s.showPath).absoluteFilePath());
            EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(s.showPath).absolutePath());
            EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QFileInfo(s.showPath).completeBaseName() + " (kept "))
                << copy.toStdString();
        }
        EXPECT_EQ(cuesOf(first), (QStringList{"1.00", "2.00"}));
        EXPECT_EQ(cuesOf(second), (QStringList{"1.00", "2.00", "3.00"}));
        EXPECT_EQ(bytesOf(backupPathOf(s.showPath)), QByteArray("BACKUP"));
        EXPECT_EQ(bytesOf(s.showPath), showBytes);
        // Both are named at the next start, once.
        EXPECT_EQ(keptCopy::takeRecorded(), (QStringList{first, second}));
        EXPECT_TRUE(keptCopy::takeRecorded().isEmpty());
    }
}

TEST_F(KeptCopyTest, NamesAreUniqueWithinASecond) {
    const QDateTime at(QDate(2026, 12, 16), QTime(14, 20, 5));
    EXPECT_EQ(keptCopy::fileName("play", "zel", at), "play (kept 2026-12-16 14.20.05).zel");
    EXPECT_EQ(keptCopy::fileName("play", "zel", at, 2), "play (kept 2026-12-16 14.20.05, 2).zel");
}

// The record at the next start: every copy not yet opened, those of an
// earlier run too; a copy opened is dropped; one gone is left out; an
// exit the operator was asked at drops only what this run kept.
TEST_F(KeptCopyTest, TheRecordNamesEveryCopyNotYetOpened) {
    Show s;
    appendCue(s, "1.00");
    s.showPath = dir_.filePath("play.zel");
    s.showTitle = QStringLiteral("play.zel");
    const QString earlier = keptCopy::keep(s);
    const QString opened = keptCopy::keep(s);
    const QString gone = keptCopy::keep(s);
    ASSERT_FALSE(earlier.isEmpty() || opened.isEmpty() || gone.isEmpty());
    keptCopy::opened(dir_.path() + "/./" + QFileInfo(opened).fileName());
    ASSERT_TRUE(QFile::remove(gone));
    // This run's copies, as the last run's record holds them.
    const QByteArray record = bytesOf(programFolder() + "/keptcopy.txt");
    keptCopy::takeRecorded();
    {
        QFile f(programFolder() + "/keptcopy.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(record);
    }
    // A run whose end asked the operator forgets its own copy only.
    const QString mine = keptCopy::keep(s);
    keptCopy::forgetRecorded();
    EXPECT_TRUE(QFileInfo::exists(mine));
    EXPECT_EQ(keptCopy::takeRecorded(), QStringList{earlier});
}

}  // namespace

namespace {

// The start's notice names two copies: opening one, or another file, or the
// same one again leaves it up; opening the second takes it down.
TEST_F(KeptCopyTest, TheNoticeGoesOnceEveryCopyItNamesIsOpened) {
    Show s;
    appendCue(s, "1.00");
    s.showPath = dir_.filePath("play.zel");
    const QString show = keptCopy::keep(s);
    const QString sequence = keptCopy::keepBytes(dir_.path(), "song", "zms", "bytes", "The sequence");
    ASSERT_FALSE(show.isEmpty() || sequence.isEmpty());
    keptCopy::tellNamed({show, sequence}, "Unsaved edits kept", "text");
    ASSERT_TRUE(prompter().noticeStanding("kept copy"));
    for (const QString& path : {show, s.showPath, dir_.path() + "/./" + QFileInfo(show).fileName()}) {
        keptCopy::opened(path);
        EXPECT_TRUE(prompter().noticeStanding("kept copy")) << path.toStdString();
    }
    keptCopy::opened(sequence);
    EXPECT_FALSE(prompter().noticeStanding("kept copy"));
}

}  // namespace
