// The show commands of the main window: open, save, save as, new, close,
// the recent list, the backup and the sound devices of a newly read show.

#include "core/attempt.h"
#include "core/declarations.h"
#include "core/fileoperations.h"
#include "core/keptcopy.h"
#include "core/lifecycle.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/showevents.h"
#include "fakes/all.h"
#include "fakes/validatemedia.h"
#include "platform/media/fakemedia.h"
#include "platform/platform.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/goengine.h"
#include "cues/showbuilder.h"
#include "support/showfiles.h"
#include "support/zeltest.h"
#include "ui/zel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QTest>
#include <functional>
#include <string>
#include <utility>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QDir>
#include <QToolBar>

using namespace zel;
using zel::test::appendCue;
using zel::test::ZelTest;

namespace {

class LifecycleTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        programFolder() = dir_.path();
        // A sound engine whose answers the test chooses, and the modules
        // the opening of a show calls.
        useModuleFakes(fakes);
        sound = &fakes.of<ISoundEngine>();
        fakes.use<IbussRemap>();
        fakes.use<IEdit>();
        fakes.use<Itimecode>();
        fakes.use<IMIDIMapper>();
        fakes.use<Imidiin>();
        fakes.use<Ivalidatemedia>();
        z = reg().main<Zel>();
        // The program as the start-up leaves it: a new show, list loaded.
        show().showPath = defaultShowPath();
        show().showTitle = kNewShowTitle;
        reg().window(WindowId::clist);
        z->setShowCaption();
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // A show file with one cue "1.00" and the given description.
    QString writeShow(const QString& name, const QString& description = "Opening") {
        Show s;
        appendCue(s, "1.00", description);
        const QString p = path(name);
        EXPECT_TRUE(fileOperations::saveShowFile(p, s));
        return p;
    }
    // The show in memory names this file (opened, then nothing since).
    void haveOpenShow(const QString& p) {
        ASSERT_TRUE(z->openShowAt(p, false));
        prompter().clear();
        calls().clear();
    }
    QStringList boxTexts() {
        QStringList out;
        for (const PromptRecord& r : prompter().boxes()) out << r.text;
        return out;
    }

    QTemporaryDir dir_;
    zel::test::FakeSoundEngine* sound = nullptr;
    Zel* z = nullptr;
};

TEST_F(LifecycleTest, OpeningAGoodFileNamesTheShowAndAFailedOneChangesNothing) {
    const QString good = writeShow("good.zel", "From good");
    const QString damaged = path("damaged.zel");
    const QString newer = path("newer.zel");
    {
        QFile::copy(good, damaged);
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.resize(f.size() / 2);
        QFile::copy(good, newer);
        QFile n(newer);
        ASSERT_TRUE(n.open(QIODevice::ReadWrite));
        n.write(QByteArray("\xF9\x04", 2));  // version 1273
    }
    struct Case {
        QString file;
        bool opens;
        QString box, title;
    };
    const Case cases[] = {
        {damaged, false, "Could not open file " + damaged, "File Error"},
        {newer, false,
         "Compatibility: This file was created with a later version of Zel. Please upgrade this version to read this "
         "file.",
         "Open Show"},
        {good, true, "", ""},
    };
    const QString before = writeShow("before.zel", "From before");
    for (const Case& c : cases) {
        haveOpenShow(before);
        const QString caption = z->windowTitle();
        const QStringList recent = recentFiles(settings());
        const QString description = show().cueList[1].description;
        cuePositions().standbySet = true;  // a standby left from the show before
        int opened = 0;
        QObject context;
        QObject::connect(&showEvents(), &ShowEvents::opened, &context, [&] { ++opened; });
        EXPECT_EQ(z->openShowAt(c.file, true), c.opens) << c.file.toStdString();
        // Only a show that was read has an opening to finish.
        EXPECT_EQ(opened, c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_TRUE(boxTexts().isEmpty());
            EXPECT_EQ(show().showTitle, "good.zel");
            EXPECT_EQ(z->windowTitle(), "Quorrin - Zel Show Control [" + good + "] ");
            EXPECT_EQ(settings().recentFile1, good);
            EXPECT_EQ(settings().recentFile2, before);
            EXPECT_EQ(show().cueList[1].description, "From good");
            EXPECT_EQ(reg().get<clist>(WindowId::clist)->showname->text(), "good.zel");
            EXPECT_FALSE(show().showSaved);
            // The steps after the read, in their order.
            EXPECT_EQ(calls().filter(QRegularExpression("^(validatemedia|serial|Edit|timecode|"
                                                               "MIDIMapper|midiout|midiin|clist)\\.(?!load)"))
                          .mid(0, 7),
                      (QStringList{"validatemedia.showModal", "serial.openSerial", "Edit.buildActNames", "timecode.buildTCTable",
                                   "MIDIMapper.UpdateMIDINames", "midiout.OpenMIDI", "midiin.MIDIINOpen"}));
            // The show ends back on its header cue, with no standby left.
            EXPECT_EQ(cuePositions().currentCue, 0);
            EXPECT_EQ(cuePositions().selectedCue, 0);
            EXPECT_FALSE(cuePositions().standbySet);
        } else {
            ASSERT_EQ(boxTexts(), QStringList{c.box});
            EXPECT_EQ(prompter().boxes()[0].title, c.title);
            EXPECT_EQ(show().showPath, before);
            EXPECT_EQ(show().showTitle, "before.zel");
            EXPECT_EQ(z->windowTitle(), caption);
            EXPECT_EQ(recentFiles(settings()), recent);
            EXPECT_EQ(show().cueList[1].description, description);
            // A following Save writes the show to its previous file.
            show().cueList[1].description = "Saved again";
            ASSERT_TRUE(z->saveShow());
            Show back;
            ASSERT_TRUE(fileOperations::loadShowFile(before, back));
            EXPECT_EQ(back.cueList[1].description, "Saved again");
        }
    }
}

// A failing step after the read used to leave a half-opened show that looked
// fine: it is now named in a box, and the steps after it do not run.
// Validation lets events run while the show is half set up: a GO, a send, a
// back step arriving then fire nothing and are dropped, logged.
TEST_F(LifecycleTest, NoCueFiresWhileAShowIsBeingOpened) {
    const QString p = writeShow("go.zel");
    fakes.of<Ivalidatemedia>().whileShown = [&] {
        clist* l = reg().get<clist>(WindowId::clist);
        l->engine().cueadvance();
        l->engine().SendCurrent();
        l->engine().sendOnly(1);
        l->engine().cueback();
        EXPECT_EQ(cuePositions().currentCue, 0);
    };
    ASSERT_TRUE(z->openShowAt(p, true));
    int dropped = 0;
    for (const LogRecord& r : log().lines()) dropped += r.text.contains("GO dropped: a show is being opened");
    EXPECT_EQ(dropped, 4);
    EXPECT_EQ(cuePositions().currentCue, 0);
    EXPECT_FALSE(cuePositions().showOpening);
    // Opened, the show fires again.
    reg().get<clist>(WindowId::clist)->engine().cueadvance();
    EXPECT_EQ(cueAt(cuePositions().currentCue).cueNumber, "1.00");
}

// The caption is what tells the operator the show is ready: it names the
// show only once every step of the opening has run (a GO pressed when it
// appears must not wait behind devices and ports still opening), and also
// when a step failed, since the show in memory is the one read.
TEST_F(LifecycleTest, TheCaptionNamesTheShowOnlyOnceTheOpeningHasFinished) {
    const QString before = writeShow("before.zel");
    const QString p = writeShow("next.zel");
    const QString named = "Quorrin - Zel Show Control [" + p + "] ";
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a step fails" : "every step runs");
        if (failing) expectSkipped(1);
        haveOpenShow(before);
        const QString old = z->windowTitle();
        QString whileChecked;
        fakes.of<Ivalidatemedia>().whileShown = [&] { whileChecked = z->windowTitle(); };
        fakes.fake(WindowId::timecode).failOn = failing ? QSet<QString>{"buildTCTable"} : QSet<QString>{};
        // The end of the opening is announced once, however it ended, with
        // the show no longer being opened.
        QStringList openedWith;
        QObject context;
        QObject::connect(&showEvents(), &ShowEvents::opened, &context, [&] {
            openedWith << z->windowTitle() + (cuePositions().showOpening ? " (opening)" : "");
        });
        EXPECT_EQ(z->openShowAt(p, true), !failing);
        EXPECT_EQ(whileChecked, old);
        EXPECT_EQ(z->windowTitle(), named);
        EXPECT_EQ(openedWith, QStringList{named});
    }
}

// A show with media files has the media player's decoder and output set
// up while it opens, from before its files are checked, and the opening
// ends only once that has finished: its first GO does not pay for it. A
// show without media files leaves the media player alone.
TEST_F(LifecycleTest, AShowWithMediaFilesHasTheMediaPlayerReadyOnceItHasOpened) {
    for (const bool withMedia : {false, true}) {
        SCOPED_TRACE(withMedia ? "with media files" : "wave files alone");
        auto& m = dynamic_cast<media::FakeMediaSystem&>(platform().media());
        const int preparedBefore = m.prepared(), awaitedBefore = m.awaited();
        Show s;
        const int16_t c = appendCue(s, "1.00", "Media");
        if (withMedia) {
            const int16_t e = takeMediaEventSlot(s);
            s.mediaEvents[std::size_t(e)] = MediaEvent{"a.wav", path("a.wav"), 1000, false, false};
            zel::test::cue(s, c).mediaEvent = e;
        }
        const QString p = path(withMedia ? "media.zel" : "waves.zel");
        ASSERT_TRUE(fileOperations::saveShowFile(p, s));
        int preparedWhileChecked = -1;
        fakes.of<Ivalidatemedia>().whileShown = [&] { preparedWhileChecked = m.prepared() - preparedBefore; };
        ASSERT_TRUE(z->openShowAt(p, true));
        EXPECT_EQ(preparedWhileChecked, withMedia ? 1 : 0);
        EXPECT_EQ(m.awaited() - awaitedBefore, withMedia ? 1 : 0);
    }
}

TEST_F(LifecycleTest, AStepThatFailsAfterTheReadIsNamedInABox) {
    expectSkipped(1);
    const QString good = writeShow("good.zel");
    fakes.fake(WindowId::timecode).failOn = {"buildTCTable"};
    EXPECT_FALSE(z->openShowAt(good, false));
    ASSERT_EQ(prompter().boxes().size(), 1u);
    const PromptRecord box = prompter().boxes()[0];
    EXPECT_EQ(box.title, "Open Show");
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    EXPECT_EQ(box.text,
              "An error has occurred!\r\nModule: Zel OpenShow\r\nError: Opening the show stopped at: timecode triggers");
    EXPECT_FALSE(calls().contains("midiout.OpenMIDI"));
}

// The timecode triggers of an opened show are known at once, so the editor
// refuses a time a loaded cue already holds; the previous show's are gone.
TEST_F(LifecycleTest, OpeningAShowBuildsItsTimecodeTable) {
    Show s;
    auto onTime = [&](const char* number, int frames) {
        CueRecord& c = zel::test::cue(s, appendCue(s, number));
        c.trigType = 3, c.mtcHours = 1, c.mtcMins = 2, c.mtcSecs = 3, c.mtcFrames = static_cast<int16_t>(frames);
    };
    onTime("1.00", 4);
    onTime("2.00", 4);  // the same time: the first cue keeps it
    onTime("3.00", 5);
    zel::test::cue(s, 3).trigType = 2;  // a program change, whatever its time fields hold
    const int16_t last = appendCue(s, "4.00");
    zel::test::cue(s, last).trigType = 3, zel::test::cue(s, last).mtcSecs = 9;
    const QString p = path("timecode.zel");
    ASSERT_TRUE(fileOperations::saveShowFile(p, s));
    show().tcDict.add("99999999", 1);  // the show before

    ASSERT_TRUE(z->openShowAt(p, false));
    EXPECT_EQ(show().tcDict.keys(), (std::vector<QString>{"01020304", "00000900"}));
    EXPECT_EQ(*show().tcDict.find("01020304"), 1);
    EXPECT_EQ(*show().tcDict.find("00000900"), last);
}

TEST_F(LifecycleTest, SoundDevicesOfAReadShow) {
    const QString good = writeShow("good.zel");
    struct Case {
        int16_t missing, reinit;
        QStringList boxes;
        bool remapped, adopted;
        bool answered = true;  // the sound server answered the engine's looks in time
    };
    const QString deviceBox =
        "The hardware configuration saved within this Show cannot be re-defined on this machine.\r\nZel will now "
        "launch the buss re-mapper to enable this to be fixed.";
    const Case cases[] = {
        {-1, -1, {}, false, true},
        {2, -1, {deviceBox}, true, true},
        {-1, 1, {"Failure in DS Initialisation: Card B. Please review device capabilities and re-map."}, false, false},
        // No sound device: no device name to give, so the buss is named.
        {-1, 0, {"Failure in DS Initialisation: Buss 1. Please review device capabilities and re-map."}, false,
         false},
        // A server that has not answered yet lists no device and lets none
        // open: no box, no re-mapper; the show keeps its busses, whose
        // devices the engine opens once it answers.
        {1, 0, {}, false, true, false},
        {-1, 1, {}, false, true, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(z->openShowAt(good, false));
        prompter().clear();
        calls().clear();
        show().bussTable.assign(1, BussEntry{});
        show().newBussTable.assign(3, BussEntry{});
        show().newBussTable[1].deviceName = "Card B";
        sound->missing = c.missing;
        sound->reinit = c.reinit;
        sound->answered = c.answered;
        z->reInitDS();
        EXPECT_EQ(boxTexts(), c.boxes);
        EXPECT_EQ(calls().contains("bussRemap.mapTest"), c.remapped);
        EXPECT_EQ(show().bussTable.size(), c.adopted ? 3u : 1u);
    }
}

// The question before New, Open and Close, and what each answer leads to:
// Cancel stops the command; No goes on; Yes saves, then goes on. (A save
// after Yes that did not happen is the next test's.)
TEST_F(LifecycleTest, SaveQuestionBeforeNewOpenAndClose) {
    const QString named = writeShow("named.zel", "Named");
    const QString other = writeShow("other.zel", "Other");
    enum class Cmd { New, Open, Close };
    enum class Then { Stops, Goes };
    struct Case {
        Cmd cmd;
        MsgAnswer answer;
        Then then;
    };
    const Case cases[] = {
        {Cmd::New, MsgAnswer::Cancel, Then::Stops},  {Cmd::New, MsgAnswer::No, Then::Goes},
        {Cmd::New, MsgAnswer::Yes, Then::Goes},      {Cmd::Open, MsgAnswer::Cancel, Then::Stops},
        {Cmd::Open, MsgAnswer::No, Then::Goes},      {Cmd::Open, MsgAnswer::Yes, Then::Goes},
        {Cmd::Close, MsgAnswer::Cancel, Then::Stops}, {Cmd::Close, MsgAnswer::Yes, Then::Goes},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        const QString showFile = path("work.zel");
        QFile::remove(showFile);
        QFile::copy(named, showFile);
        haveOpenShow(showFile);
        show().cueList[1].description = "Edited";
        const QString title = show().showTitle;
        prompter().msgAnswers = {c.answer};
        if (c.cmd == Cmd::Open) prompter().textAnswers.push_back(other);
        switch (c.cmd) {
        case Cmd::New: z->mnuNew_Click(); break;
        case Cmd::Open: z->mnuOpen_Click(); break;
        case Cmd::Close: z->mnuClose_Click(); break;
        }
        const PromptRecord first = prompter().boxes().at(0);
        EXPECT_EQ(first.title, "Close File");
        EXPECT_EQ(first.text, "Do you want to save " + title + "?");
        EXPECT_EQ(first.buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(first.icon, MsgIcon::Question);
        const bool openAsked = std::any_of(prompter().records.begin(), prompter().records.end(),
                                           [](const PromptRecord& r) { return r.kind == "open"; });
        EXPECT_EQ(openAsked, c.cmd == Cmd::Open && c.then == Then::Goes);
        if (c.then == Then::Stops) {
            EXPECT_EQ(show().showTitle, title);
            EXPECT_EQ(show().cueList.at(1).description, "Edited");
            continue;
        }
        if (c.answer == MsgAnswer::Yes) {
            Show back;
            ASSERT_TRUE(fileOperations::loadShowFile(showFile, back));
            EXPECT_EQ(back.cueList[1].description, "Edited");
        }
        switch (c.cmd) {
        case Cmd::New:
            EXPECT_EQ(show().showTitle, "newshow.zel");
            EXPECT_EQ(show().showPath, defaultShowPath());
            EXPECT_EQ(show().cueList.size(), 1u);
            EXPECT_TRUE(reg().windowShown(WindowId::clist));
            EXPECT_EQ(z->windowTitle(), "Quorrin - Zel Show Control [" + defaultShowPath() + "] ");
            break;
        case Cmd::Open: EXPECT_EQ(show().showTitle, "other.zel"); break;
        case Cmd::Close:
            EXPECT_EQ(show().showTitle, "");
            EXPECT_EQ(show().showPath, "");
            EXPECT_EQ(z->windowTitle(), "Quorrin - Zel Show Control");
            EXPECT_FALSE(z->action(zel::Cmd::mnuSave)->isEnabled());
            break;
        }
    }
}

// Yes to the question, and the save did not happen: every command that asks
// it, and every way of closing the main window, ends as Cancel ends it. The
// show stays open with its edits, under its name, still unsaved.
TEST_F(LifecycleTest, AfterYesASaveThatDidNotHappenKeepsTheShowOpen) {
    const QString other = writeShow("other.zel", "Other");
    const QString taken = writeShow("taken.zel", "Taken");
    z->resize(900, 600);
    z->show();
    // A key to the main window's own shortcut, or to its File menu opened
    // with its access key; a close request from the window system (its
    // title bar's close box, Alt+F4).
    const auto fileMenu = [&](Qt::Key item) {
        QTest::keyClick(z, Qt::Key_F, Qt::AltModifier);
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, item);
    };
    struct Command {
        const char* name;
        std::function<void()> choose;
    };
    const Command commands[] = {
        {"New Show (Ctrl+N)", [&] { QTest::keyClick(z, Qt::Key_N, Qt::ControlModifier); }},
        {"New Cuelist (File, New, Cuelist)",
         [&] {
             QTest::keyClick(z, Qt::Key_F, Qt::AltModifier);
             auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
             ASSERT_NE(popup, nullptr);
             QAction* newItem = z->action(zel::Cmd::mnuNewChoose);
             QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(newItem).center());
             QMenu* sub = newItem->menu();
             ASSERT_TRUE(QTest::qWaitFor([sub] { return sub->isVisible(); }));
             QTest::keyClick(sub, Qt::Key_U);
         }},
        {"Open (Ctrl+O)", [&] { QTest::keyClick(z, Qt::Key_O, Qt::ControlModifier); }},
        {"recent entry 1", [&] { fileMenu(Qt::Key_1); }},
        {"Close Show (Ctrl+F11)", [&] { QTest::keyClick(z, Qt::Key_F11, Qt::ControlModifier); }},
        {"File, Quit", [&] { fileMenu(Qt::Key_Q); }},
        {"Quit (Ctrl+F12)", [&] { QTest::keyClick(z, Qt::Key_F12, Qt::ControlModifier); }},
        {"close box or Alt+F4", [&] {
             QCloseEvent request;
             QCoreApplication::sendEvent(z->windowHandle(), &request);
         }},
    };
    enum class Fails { SaveAsCancelled, OverwriteRefused, SaveAsWriteFails, WriteFails };
    const std::pair<Fails, const char*> failures[] = {
        {Fails::SaveAsCancelled, "a new show, Save As cancelled"},
        {Fails::OverwriteRefused, "a new show, Save As onto a file, overwrite refused"},
        {Fails::SaveAsWriteFails, "a new show, Save As into a folder that is gone"},
        {Fails::WriteFails, "a named show whose folder is gone"},
    };
    for (const Command& command : commands) {
        for (const auto& [fails, how] : failures) {
            SCOPED_TRACE(std::string(command.name) + ": " + how);
            const QString folder = path("shows");
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
            haveOpenShow(writeShow("shows/named.zel", "Named"));
            settings().recentFile1 = other;  // the entry the recent command opens
            z->recentlistupdate();
            if (fails == Fails::WriteFails) {
                QDir(folder).removeRecursively();
            } else {
                show().showPath = defaultShowPath();
                show().showTitle = kNewShowTitle;
                z->setShowCaption();
            }
            show().cueList[1].description = "Edited";
            z->setShowMenus();
            z->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(z));
            const Show before = show();
            const QString caption = z->windowTitle();
            prompter().msgAnswers = {MsgAnswer::Yes};
            if (fails == Fails::SaveAsCancelled) prompter().textAnswers = {std::nullopt};
            if (fails == Fails::OverwriteRefused) {
                prompter().textAnswers = {taken};
                prompter().msgAnswers.push_back(MsgAnswer::No);
            }
            if (fails == Fails::SaveAsWriteFails) prompter().textAnswers = {path("gone/mine.zel")};
            log().clear();

            command.choose();

            const std::vector<PromptRecord> boxes = prompter().boxes();
            ASSERT_FALSE(boxes.empty());
            EXPECT_TRUE(boxes[0].text.startsWith("Do you want to save "));
            // The show, its name and its edits as they were; still unsaved.
            EXPECT_EQ(show().showPath, before.showPath);
            EXPECT_EQ(show().showTitle, before.showTitle);
            EXPECT_EQ(show().cueList, before.cueList);
            EXPECT_FALSE(show().showSaved);
            EXPECT_EQ(z->windowTitle(), caption);
            EXPECT_TRUE(reg().windowShown(WindowId::clist));
            EXPECT_TRUE(z->action(zel::Cmd::mnuSave)->isEnabled());
            // Nothing asked for a show to open, the program still runs.
            EXPECT_TRUE(std::none_of(prompter().records.begin(), prompter().records.end(),
                                     [](const PromptRecord& r) { return r.kind == "open"; }));
            EXPECT_TRUE(z->isVisible());
            EXPECT_FALSE(reg().appClosing);
            const auto saveDialogs = std::count_if(prompter().records.begin(), prompter().records.end(),
                                                   [](const PromptRecord& r) { return r.kind == "save"; });
            EXPECT_EQ(saveDialogs, fails == Fails::WriteFails ? 0 : 1);
            if (fails == Fails::OverwriteRefused) {
                EXPECT_EQ(boxes.back().text, "File taken.zel already exists. Overwrite?");
                Show kept;
                ASSERT_TRUE(fileOperations::loadShowFile(taken, kept));
                EXPECT_EQ(kept.cueList[1].description, "Taken");
            }
            if (fails == Fails::SaveAsWriteFails || fails == Fails::WriteFails) {
                // The writer's box, and one line in the log with the path
                // and why.
                EXPECT_EQ(boxes.back().text, "Save operation was unsuccesful");
                const QString target = fails == Fails::WriteFails ? before.showPath : path("gone/mine.zel");
                QStringList lines;
                for (const LogRecord& r : log().lines())
                    if (r.text.contains(target)) lines << r.text;
                EXPECT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
                if (!lines.isEmpty()) {
                    const QString said = lines[0].mid(lines[0].indexOf(target) + target.size());
                    EXPECT_TRUE(QRegularExpression("^: \\S").match(said).hasMatch()) << lines[0].toStdString();
                }
            }
            if (z->isHidden()) return;  // closed: nothing left to try
            prompter().clear();
        }
    }
}

TEST_F(LifecycleTest, SaveOfANewShowGoesToSaveAsAndSaveAsAsksBeforeOverwriting) {
    // "newshow.zel" chosen in Save As leads to Save As again.
    prompter().textAnswers = {path("newshow.zel"), path("first.zel")};
    EXPECT_TRUE(z->saveShow());
    ASSERT_EQ(prompter().records.size(), 2u);
    EXPECT_EQ(prompter().records[0].kind, "save");
    EXPECT_EQ(prompter().records[0].title, "Save Show As...");
    EXPECT_EQ(show().showTitle, "first.zel");
    EXPECT_TRUE(QFileInfo::exists(path("first.zel")));
    EXPECT_TRUE(show().showSaved);
    EXPECT_EQ(settings().recentFile1, path("first.zel"));
    EXPECT_EQ(z->windowTitle(), "Quorrin - Zel Show Control [" + path("first.zel") + "] ");

    // Save As onto an existing file answered No: the next Save writes the old file.
    writeShow("taken.zel", "Taken");
    prompter().clear();
    prompter().textAnswers = {path("taken.zel")};
    prompter().msgAnswers = {MsgAnswer::No};
    EXPECT_FALSE(z->mnuSaveas_Click());
    ASSERT_EQ(prompter().boxes().size(), 1u);
    EXPECT_EQ(prompter().boxes()[0].text, "File taken.zel already exists. Overwrite?");
    EXPECT_EQ(prompter().boxes()[0].title, "Confirm File Overwrite");
    EXPECT_EQ(show().showPath, path("first.zel"));
    appendCue(show(), "2.00", "Mine");
    EXPECT_TRUE(z->saveShow());
    Show taken;
    ASSERT_TRUE(fileOperations::loadShowFile(path("taken.zel"), taken));
    EXPECT_EQ(taken.cueList[1].description, "Taken");
}

// The program's folder is the user's data folder, never the folder the
// program runs from; the file dialogs start where the user last was, at
// first in the home folder.
TEST_F(LifecycleTest, TheNewShowLivesInTheUsersDataFolderAndDialogsStartWhereTheUserWasLast) {
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", path("data").toUtf8());
    EXPECT_EQ(userDataFolder(), path("data") + "/Zel Show Control");
    if (xdg.isNull()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", xdg);

    const QString home = QDir::homePath();
    prompter().textAnswers = {std::nullopt};
    EXPECT_FALSE(z->mnuSaveas_Click());
    EXPECT_EQ(prompter().fileDialogFolders, std::vector<QString>{home});

    QDir(dir_.path()).mkdir("shows");
    const QString saved = path("shows/first.zel");
    prompter().clear();
    prompter().textAnswers = {saved, std::nullopt, std::nullopt};
    ASSERT_TRUE(z->saveShow());
    EXPECT_FALSE(z->mnuSaveas_Click());
    prompter().msgAnswers = {MsgAnswer::No};  // the show is not saved first
    z->mnuOpen_Click();
    EXPECT_EQ(prompter().fileDialogFolders, (std::vector<QString>{home, path("shows"), path("shows")}));
}

TEST_F(LifecycleTest, RecentEntryOfADeletedFileSaysSoAndKeepsTheList) {
    const QString gone = writeShow("gone.zel");
    const QString kept = writeShow("kept.zel");
    haveOpenShow(gone);
    haveOpenShow(kept);
    QFile::remove(gone);
    const QStringList recent = recentFiles(settings());
    EXPECT_EQ(z->action(Cmd::mnuRecentFile2)->text(), "&2 " + gone);
    prompter().msgAnswers = {MsgAnswer::No};
    z->action(Cmd::mnuRecentFile2)->trigger();
    ASSERT_EQ(prompter().boxes().size(), 2u);
    EXPECT_EQ(prompter().boxes()[1].text, "File not found: " + gone);
    EXPECT_EQ(prompter().boxes()[1].title, "Open Show");
    EXPECT_EQ(recentFiles(settings()), recent);
    EXPECT_EQ(show().showTitle, "kept.zel");

    // Entry 2, still there, opens and moves to the top.
    const QString back = writeShow("gone.zel");
    prompter().msgAnswers = {MsgAnswer::No};
    z->action(Cmd::mnuRecentFile2)->trigger();
    EXPECT_EQ(show().showPath, back);
    EXPECT_EQ(recentFiles(settings()), (QStringList{gone, kept, "", ""}));
    EXPECT_TRUE(z->action(Cmd::mnuRecentFile2)->isVisible());
    EXPECT_FALSE(z->action(Cmd::mnuRecentFile3)->isVisible());
}

TEST_F(LifecycleTest, BackupOnlyAfterASaveOnTheFifthTick) {
    settings().allowBackup = true;
    z->onLoad();  // the load starts the backup timer when backups are allowed
    const QString showFile = writeShow("act1.ZEL");
    haveOpenShow(showFile);
    const QString backup = path("act1.zelbak");
    time().advance(5 * 60000);
    EXPECT_FALSE(QFileInfo::exists(backup)) << "opened, never saved";
    ASSERT_TRUE(z->saveShow());
    time().advance(4 * 60000);
    EXPECT_FALSE(QFileInfo::exists(backup));
    time().advance(60000);
    ASSERT_TRUE(QFileInfo::exists(backup));
    Show copy;
    ASSERT_TRUE(fileOperations::loadShowFile(backup, copy));
    EXPECT_EQ(show().showPath, showFile);
    EXPECT_EQ(settings().recentFile1, showFile);

    // Toggling the backup off and on restarts the count of five.
    QFile::remove(backup);
    time().advance(3 * 60000);
    z->mnuAutoSave_Click();
    z->mnuAutoSave_Click();
    time().advance(4 * 60000);
    EXPECT_FALSE(QFileInfo::exists(backup));
    time().advance(60000);
    EXPECT_TRUE(QFileInfo::exists(backup));
}

// A copy kept at a signal (the edits of the last run) is its own file: the
// operator reopens the show as it was, saves it with the backup on, and the
// backups that follow leave the copy as it was kept.
TEST_F(LifecycleTest, TheBackupNeverWritesOverACopyKeptAtTheEnd) {
    const QString folderBefore = programFolder();
    programFolder() = path("data");
    settings().allowBackup = true;
    z->onLoad();
    const QString showFile = writeShow("session.zel");
    haveOpenShow(showFile);
    appendCue(show(), "2.00", "Kept");
    const QString copy = keptCopy::keep(show());
    ASSERT_FALSE(copy.isEmpty());
    const QByteArray kept = zel::test::bytesOf(copy);
    // The next run: the show as it was, saved, then five minutes and more.
    haveOpenShow(showFile);
    ASSERT_TRUE(z->saveShow());
    time().advance(10 * 60000);
    ASSERT_TRUE(QFileInfo::exists(path("session.zelbak")));
    EXPECT_EQ(zel::test::bytesOf(copy), kept);
    Show reopened;
    ASSERT_TRUE(fileOperations::loadShowFile(copy, reopened));
    QStringList descriptions;
    for (int16_t at = reopened.cueList[0].nextCue; at != kEndOfChain;
         at = reopened.cueList[static_cast<std::size_t>(at)].nextCue)
        descriptions << reopened.cueList[static_cast<std::size_t>(at)].description;
    EXPECT_EQ(descriptions, (QStringList{"Opening", "Kept"}));
    keptCopy::takeRecorded();
    programFolder() = folderBefore;
}

TEST_F(LifecycleTest, LayoutIsCapturedOnSaveAndRestoredOnOpenWhenAsked) {
    reg().showWindow(WindowId::clist);
    reg().showWindow(WindowId::timecode);
    reg().showWindow(WindowId::transport);
    QWidget* listFrame = reg().window(WindowId::clist)->parentWidget();
    listFrame->move(30, 45);
    reg().window(WindowId::timecode)->parentWidget()->move(300, 15);
    reg().hideWindow(WindowId::transport);
    reg().unloadWindow(WindowId::transport);
    prompter().textAnswers = {path("layout.zel")};
    ASSERT_TRUE(z->saveShow());
    const WorkspaceLayout& l = show().workspaceLayout;
    EXPECT_EQ(l.clistLeft, 450);
    EXPECT_EQ(l.clistTop, 675);
    EXPECT_TRUE(l.clistShown);
    EXPECT_TRUE(l.timecodeShown);
    EXPECT_EQ(l.timecodeLeft, 4500);
    EXPECT_FALSE(l.transportShown);

    for (bool loadSpace : {false, true}) {
        settings().optionsLoadSpace = loadSpace;
        listFrame->move(0, 0);
        reg().hideWindow(WindowId::timecode);
        ASSERT_TRUE(z->openShowAt(path("layout.zel"), false));
        EXPECT_EQ(listFrame->pos(), loadSpace ? QPoint(30, 45) : QPoint(0, 0));
        EXPECT_EQ(reg().windowShown(WindowId::timecode), loadSpace);
        EXPECT_FALSE(reg().windowLoaded(WindowId::transport));
    }
}

// A link still counting when the show is replaced or closed fires nothing:
// not while the save question is open, not when its time runs out
// afterwards, and not while the next show is being opened (its device box
// open), where no GO of any origin runs.
TEST_F(LifecycleTest, ALinkCountingWhenTheShowChangesFiresNothingIntoTheNext) {
    Show linkedShow;
    const int16_t first = appendCue(linkedShow, "1.00", "Linked");
    appendCue(linkedShow, "2.00", "Follows");
    zel::test::cue(linkedShow, first).linkTime = 3;
    const QString linked = path("linked.zel");
    ASSERT_TRUE(fileOperations::saveShowFile(linked, linkedShow));
    const QString other = writeShow("other.zel");
    enum class Command { New, NewCuelist, Close, Open };
    for (Command command : {Command::New, Command::NewCuelist, Command::Close, Command::Open}) {
        SCOPED_TRACE(static_cast<int>(command));
        haveOpenShow(linked);
        cueListWindow()->engine().cueadvance();
        ASSERT_TRUE(cueListWindow()->goEngine().countdown().running());
        CuePositions& p = cuePositions();
        p.standbySet = true, p.standbyCue = 2;
        p.gotoPending = true, p.gotoCueIndex = 2;
        calls().clear();
        prompter().msgAnswers = {MsgAnswer::No};
        prompter().whileOpen = [&](const PromptRecord& box) {
            if (box.title == "Close File") time().advance(5000);
        };
        switch (command) {
        case Command::New: z->mnuNew_Click(); break;
        case Command::NewCuelist: z->mnuNewCue_Click(); break;
        case Command::Close: z->mnuClose_Click(); break;
        case Command::Open:
            sound->missing = 2;
            prompter().textAnswers = {other};
            // The old show's run stops once the new file is read (a
            // cancelled open leaves it running).
            prompter().whileOpen = [&](const PromptRecord& box) {
                if (box.title != "Device Configuration") return;
                time().advance(5000);
                cueListWindow()->engine().cueadvance();  // a trigger's GO meanwhile
            };
            z->mnuOpen_Click();
            sound->missing = -1;
            break;
        }
        prompter().whileOpen = nullptr;
        EXPECT_FALSE(cueListWindow()->goEngine().countdown().running());
        EXPECT_EQ(cueListWindow()->linktime->text(), "0");
        EXPECT_FALSE(p.standbySet);
        EXPECT_FALSE(p.gotoPending);
        EXPECT_EQ(p.triggerCue, 0);
        const int16_t current = p.currentCue;
        time().advance(5000);
        EXPECT_EQ(p.currentCue, current);
        EXPECT_FALSE(calls().contains("extTrig.updateTriglist")) << "a GO ran";
        EXPECT_FALSE(boxTexts().contains("Send Next Cue: Module Failed. "));
    }
}

// Whoever shows the cue list enables the Cue menu: opening a show whose
// layout has the list closed, and a restart after Close All.
TEST_F(LifecycleTest, TheCueMenuIsEnabledWheneverTheCueListComesOnScreen) {
    settings().optionsLoadSpace = true;
    reg().showWindow(WindowId::clist);
    z->mnuClosewin_Click();
    prompter().textAnswers = {path("closed.zel")};
    ASSERT_TRUE(z->saveShow());
    ASSERT_FALSE(show().workspaceLayout.clistShown);

    ASSERT_TRUE(z->openShowAt(path("closed.zel"), true));
    EXPECT_FALSE(reg().window(WindowId::clist)->parentWidget()->isHidden());
    EXPECT_TRUE(reg().windowShown(WindowId::clist));
    EXPECT_TRUE(Zel::menuEnabled(z->mnuCue));

    z->mnuClosewin_Click();
    EXPECT_FALSE(Zel::menuEnabled(z->mnuCue));
    cueListWindow()->engine().RestartShow();  // a remote or network restart
    EXPECT_TRUE(reg().windowShown(WindowId::clist));
    EXPECT_TRUE(Zel::menuEnabled(z->mnuCue));
}

// With no show open every toolbar button is dark, also once a dialog has
// unfrozen the tools; New from the File menu brings them all back.
TEST_F(LifecycleTest, EveryToolbarButtonIsDisabledWhileNoShowIsOpen) {
    const auto usable = [&](QAction* a) {
        QWidget* button = z->Toolbar1->widgetForAction(a);
        return a->isEnabled() && button && button->isEnabled();
    };
    QList<QAction*> buttons, usableWithTheShow;
    for (QAction* a : z->Toolbar1->actions()) {
        if (a->isSeparator()) continue;
        buttons << a;
        if (usable(a)) usableWithTheShow << a;
    }
    ASSERT_GE(usableWithTheShow.size(), 25);
    prompter().msgAnswers = {MsgAnswer::No};
    z->mnuClose_Click();
    ASSERT_TRUE(show().showTitle.isEmpty());
    for (QAction* a : buttons) EXPECT_FALSE(usable(a)) << a->toolTip().toStdString();
    EXPECT_FALSE(z->Toolbar1->isEnabled());
    declarations::disableAllWindows();
    declarations::enableAllWindows();
    for (QAction* a : buttons) EXPECT_FALSE(usable(a)) << "after a dialog: " << a->toolTip().toStdString();
    EXPECT_TRUE(z->action(zel::Cmd::mnuNew)->isEnabled());
    EXPECT_TRUE(z->action(zel::Cmd::mnuOpen)->isEnabled());

    z->action(zel::Cmd::mnuNew)->trigger();
    EXPECT_EQ(show().showTitle, "newshow.zel");
    for (QAction* a : usableWithTheShow) EXPECT_TRUE(usable(a)) << a->toolTip().toStdString();
}

// New Show and Close Show empty the show, then start the sound engine, whose
// boxes and device opening run events: from the moment it is emptied the
// show has its new name (the new show's, or none), so a save let in then (the
// session's Yes) never writes the empty show over the file it replaced.
TEST_F(LifecycleTest, ANewOrClosedShowIsNamedAsItIsEmptied) {
    const std::pair<const char*, std::function<void(Zel&)>> commands[] = {
        {"New Show", [](Zel& zel) { zel.mnuNew_Click(); }},
        {"Close Show", [](Zel& zel) { zel.mnuClose_Click(); }},
    };
    for (const auto& [what, run] : commands) {
        SCOPED_TRACE(what);
        const QString p = writeShow("play.zel", "Play");
        const QByteArray bytes = zel::test::bytesOf(p);
        haveOpenShow(p);
        bool ran = false;
        sound->whileStarting = [&] {
            if (std::exchange(ran, true)) return;
            EXPECT_NE(show().showPath, p);
            attempt([&] { z->saveShow(); });  // the new show's Save As, cancelled
        };
        prompter().msgAnswers = {MsgAnswer::No};  // the show is not saved first
        run(*z);
        sound->whileStarting = nullptr;
        EXPECT_TRUE(ran);
        EXPECT_EQ(zel::test::bytesOf(p), bytes);
    }
}

}  // namespace
