// Where the program's file and folder dialogs start.
#include "audio/engine/dsplayerview.h"
#include "core/commandtable.h"
#include "core/fileoperations.h"
#include "core/settings.h"
#include "core/show.h"
#include "cues/cuelistwindow.h"
#include "cues/showbuilder.h"
#include "sequences/seqmanager.h"
#include "app/zelwindowtest.h"
#include "ui/oplogview.h"
#include "ui/zel.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <string>

using namespace zel;
using zel::test::appendCue;
using zel::test::ZelWindowTest;

namespace {

class FileDialogsTest : public ZelWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ZelWindowTest::SetUp());
        ASSERT_TRUE(dir_.isValid());
        for (const char* sub : {"shows", "recent", "waves", "started"}) ASSERT_TRUE(QDir(dir_.path()).mkpath(sub));
    }
    QString path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

    QTemporaryDir dir_;
};

// A dialog with no folder of its own to remember starts in the open show's
// folder, and in the home folder while the show has none (the new show
// that was never saved) - never in the folder the program was started
// from. A folder a dialog remembers is kept.
TEST_F(FileDialogsTest, ADialogStartsInItsOwnFolderElseTheShowsElseHome) {
    auto* cues = reg().get<clist>(WindowId::clist);
    // The program was started from a folder of its own.
    const QString startedIn = QDir::currentPath();
    const auto backHome = qScopeGuard([&] { QDir::setCurrent(startedIn); });
    ASSERT_TRUE(QDir::setCurrent(path("started")));

    const auto wavPlayerOpen = [&] {
        ASSERT_TRUE(commands().run(Cmd::mnuDsplayer));
        QTest::mouseClick(cues->cuelistlv->viewport(), Qt::LeftButton, {},
                          cues->cuelistlv->visualItemRect(cues->cuelistlv->topLevelItem(1)).center());
        auto* player = reg().get<DSplayer>(WindowId::DSplayer);
        QTest::mouseClick(player->openfile, Qt::LeftButton);
    };
    struct Dialog {
        const char* title;
        std::function<void()> open;
        const char* remembers;  // the folder it keeps, after `remember` ran; nullptr: none
        std::function<void()> remember;
    };
    const Dialog dialogs[] = {
        {"Open Show...", [&] { z->mnuOpen_Click(); }, "recent",
         [&] { settings().recentFile1 = path("recent/earlier.zel"); }},
        {"Save Show As...", [&] { z->mnuSaveas_Click(); }, "recent",
         [&] { settings().recentFile1 = path("recent/earlier.zel"); }},
        {"Save Cuelist As...", [&] { z->exportCueSheet(); }, nullptr, {}},
        {"Open Wave File", wavPlayerOpen, "waves",
         [&] {
             prompter().textAnswers = {path("waves/take.wav")};
             wavPlayerOpen();
         }},
        {"Save Operations Log",
         [&] { reg().get<operationsLogWindow>(WindowId::operationsLog)->saveLog_Click(); },
         nullptr,
         {}},
        {"Open Zel MIDI Sequence",
         [&] { dynamic_cast<sequences::SeqManager&>(*reg().component(WindowId::seqManager)).opensequenceBut(); },
         nullptr,
         {}},
    };
    // Runs the dialog (cancelled) and gives the folder it started in.
    const auto startFolder = [&](const Dialog& d) {
        prompter().clear();
        prompter().msgAnswers = {MsgAnswer::No, MsgAnswer::No};  // the show is not saved first
        d.open();
        for (const PromptRecord& r : prompter().records)
            if (r.title == QLatin1String(d.title) && !prompter().fileDialogFolders.empty())
                return prompter().fileDialogFolders.back().toStdString();
        return std::string("no dialog");
    };
    const std::string home = QDir::homePath().toStdString();
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.title);
        settings().recentFile1.clear();
        prompter().msgAnswers = {MsgAnswer::No};
        z->mnuNew_Click();
        appendCue(show(), QStringLiteral("1.00"));
        cues->refreshCuelist();
        EXPECT_EQ(startFolder(d), home) << "the new show, never saved";

        show().showPath = path("shows/first.zel");
        show().showTitle = QStringLiteral("first.zel");
        EXPECT_EQ(startFolder(d), path("shows").toStdString()) << "a show saved in shows/";

        if (!d.remembers) continue;
        prompter().clear();
        d.remember();
        EXPECT_EQ(startFolder(d), path(QString::fromLatin1(d.remembers)).toStdString()) << "the folder it keeps";
    }
}

}  // namespace
