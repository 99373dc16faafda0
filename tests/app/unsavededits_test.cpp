// What counts as an unsaved edit of the show, with the whole program: the
// windows write their rows and layout back into the show as they are shown,
// which an operator who only looks does too; on a network slave that must
// not stop the master's save or forced update from reopening the show.
#include "api/inetwork.h"
#include "api/isoundengine.h"
#include "audio/engine/zeldsound.h"
#include "control/network.h"
#include "control/showdigest.h"
#include "core/declarations.h"
#include "core/fileoperations.h"
#include "core/lifecycle.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showevents.h"
#include "core/win.h"
#include "cues/cuelistwindow.h"
#include "cues/showbuilder.h"
#include "platform/net/netsystem.h"
#include "platform/platform.h"
#include "platform/sound/offlinesound.h"
#include "support/loopbackmaster.h"
#include "support/showfiles.h"
#include "support/wavefile.h"
#include "app/zelwindowtest.h"
#include "ui/notepad.h"
#include "ui/zel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace zel;
using zel::test::appendCue;
using zel::test::bytesOf;
using zel::test::cuesOf;
using zel::test::freeNetworkPort;
using zel::test::linkAsMaster;
using zel::test::runUntil;
using zel::test::ZelWindowTest;

namespace {

class UnsavedEditsTest : public ZelWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ZelWindowTest::SetUp());
        ASSERT_TRUE(dir_.isValid());
    }

    // A show file of two cues, the first with a wave event of its own (a
    // row of its own in the expanded view), saved before any window was
    // shown with it.
    // With a wave file, the event plays it and stores a length of its own.
    QString writeShow(const QString& description, const QString& wave = {}, int16_t storedSeconds = 0) {
        Show s;
        const int16_t first = appendCue(s, "1.00", description);
        appendCue(s, "2.00", "Rain");
        CueRecord& c = s.cueList[static_cast<std::size_t>(first)];
        c.wavRow = takeWavRow(s);
        WavEvent& e = s.wavEvents.edit(1, c.wavRow);
        e.title = QStringLiteral("thunder.wav");
        e.path = wave;
        e.lengthSecs = storedSeconds;
        if (!wave.isEmpty()) {
            // Its player's buss on the test's offline device.
            BussEntry buss;
            buss.deviceName = QStringLiteral("Offline Output");
            buss.deviceIndex = 1;
            s.bussTable = {BussEntry{}, buss, BussEntry{}};
        }
        const QString file = dir_.filePath("looked.zel");
        EXPECT_TRUE(fileOperations::saveShowFile(file, s));
        return file;
    }

    // View, Hot Cues, from a closed window.
    void openHotCues() {
        if (reg().windowLoaded(WindowId::hotscene)) reg().unloadWindow(WindowId::hotscene);
        choose(Qt::Key_V, Qt::Key_H);
        ASSERT_TRUE(reg().windowShown(WindowId::hotscene));
    }
    std::vector<int16_t> listRows() const {
        std::vector<int16_t> rows;
        for (const CueRecord& c : show().cueList) rows.push_back(c.listRow);
        return rows;
    }

    // Opens the show as a network slave, with the test playing the master
    // through plain sockets on this machine's loopback.
    void linkAsSlave(const QString& file) {
        platform().setNet(net::createQtNetSystem());
        const uint16_t port = freeNetworkPort();
        ASSERT_NE(port, 0);
        settings().netport = port;
        ASSERT_TRUE(z->openShowAt(file, false));
        link_ = linkAsMaster(dynamic_cast<NetworkEngine&>(win<Inetwork>()), master_, port, time());
        ASSERT_NE(link_, nullptr);
    }
    bool waitFor(const std::function<bool()>& condition) { return runUntil(time(), condition); }

    // The test's sound server, with two devices; it answers when the test
    // says so.
    sound::OfflineSystem& useBoothAndDesk() {
        auto sound = std::make_unique<sound::OfflineSystem>(
            std::vector<sound::OfflineSystem::DeviceConfig>{{"Booth", "booth", 48000}, {"Desk", "desk", 48000}});
        sound::OfflineSystem& offline = *sound;
        platform().setSound(std::move(sound));
        return offline;
    }
    // A show file of one cue whose buss 1 is on `device` as the show was
    // saved (its number and identifier there, and its name), as saved and as
    // the next set-up opens it.
    QString writeShowOnBuss(const QString& name, const QString& device, int16_t index, const QString& guid,
                            const QString& bussName = {}) {
        BussEntry buss;
        buss.deviceName = device;
        buss.deviceIndex = index;
        buss.deviceGuid = guid;
        buss.bussName = bussName;
        Show s;
        appendCue(s, "1.00", "Thunder");
        s.bussTable = s.newBussTable = {BussEntry{}, buss, BussEntry{}};
        const QString file = dir_.filePath(name);
        EXPECT_TRUE(fileOperations::saveShowFile(file, s));
        return file;
    }
    // Calls `at` at each show-wide event the opening announces, in order
    // (before the read, the read, the windows closed and laid out, the
    // end); the connections to drop once the opening is over.
    static std::vector<QMetaObject::Connection> atEachMomentOfTheOpening(const std::function<void()>& at) {
        std::vector<QMetaObject::Connection> hooks;
        for (const auto sig : {&ShowEvents::aboutToReplace, &ShowEvents::replaced, &ShowEvents::windowsClosed,
                               &ShowEvents::opened})
            hooks.push_back(QObject::connect(&showEvents(), sig, &showEvents(), at));
        hooks.push_back(QObject::connect(&showEvents(), &ShowEvents::layoutApplied, &showEvents(), at));
        return hooks;
    }
    // The master has written its show with a new description and sends the
    // update: the slave takes it by reopening its show.
    void expectReopenedOn(const char* update, const QString& wave = {}, int16_t storedSeconds = 0) {
        SCOPED_TRACE(update);
        const QString description = QStringLiteral("From the master's ") + QLatin1String(update);
        writeShow(description, wave, storedSeconds);
        link_->write(update);
        EXPECT_TRUE(waitFor([&] { return show().cueList[1].description == description; })) << "the slave kept its show";
    }

    QTemporaryDir dir_;
    QTcpServer master_;
    std::unique_ptr<QTcpSocket> link_;
};

TEST_F(UnsavedEditsTest, WhatTheWindowsWriteBackIsNoEditButATypedNoteIs) {
    ASSERT_TRUE(z->openShowAt(writeShow("Thunder"), false));
    const QByteArray opened = editedContentDigest(show());

    // The list switched to its other view by a click on its heading.
    auto* list = reg().get<clist>(WindowId::clist);
    const bool expanded = settings().expandedView;
    const std::vector<int16_t> rows = listRows();
    QHeaderView* heading = list->cuelistlv->header();
    QTest::mouseClick(heading->viewport(), Qt::LeftButton, {},
                      QPoint(heading->sectionViewportPosition(0) + 5, heading->height() / 2));
    ASSERT_NE(settings().expandedView, expanded);
    ASSERT_NE(listRows(), rows) << "the rows are numbered again in the other view";
    EXPECT_EQ(editedContentDigest(show()), opened) << "view switched";

    // Hot Cues opened over a show saved before it had been shown.
    const HotLayout layout = show().hotLayout;
    openHotCues();
    ASSERT_NE(show().hotLayout, layout) << "the window lays its buttons out in the show";
    EXPECT_EQ(editedContentDigest(show()), opened) << "Hot Cues opened";

    // A note typed into the notepad is an edit.
    QTest::keyClick(z, Qt::Key_F2, Qt::ShiftModifier);
    auto* pad = reg().get<Comments>(WindowId::Comments);
    ASSERT_TRUE(pad->isVisible());
    QTest::keyClicks(pad->Text1, "Fog on");
    EXPECT_NE(editedContentDigest(show()), opened) << "note typed";
}

// A show opened while its sound server does not run yet: once the server
// answers, the program sets the show's busses up, writing each one's device
// (found by its name) into the show. That is no edit: a show that had none
// has none after it (a signal then keeps no copy); one edited before keeps
// its edit. The same for a new show, which the program names and whose
// first device it makes buss 1, whenever its server answers.
TEST_F(UnsavedEditsTest, TheProgramsSetUpOfAShowIsNoEditWhenItsServerAnswersLate) {
    sound::OfflineSystem& offline = useBoothAndDesk();
    // Saved on a machine where the desk was the third device and its
    // identifier another.
    const QString file = writeShowOnBuss("late.zel", QStringLiteral("Desk"), 3, QStringLiteral("alsa_output.desk"));
    enum class Edit { None, Before, WhileItRuns };
    for (const Edit edit : {Edit::None, Edit::Before, Edit::WhileItRuns}) {
        SCOPED_TRACE(edit == Edit::None ? "no edit" : edit == Edit::Before ? "edited before" : "edited while it runs");
        offline.setAnswered(false);
        prompter().clear();
        ASSERT_TRUE(z->openShowAt(file, false));
        ASSERT_FALSE(win<Inetwork>().hasUnsavedEdits());
        const auto storm = [] { show().cueList[1].description = QStringLiteral("Storm"); };
        if (edit == Edit::Before) storm();
        // An edit the events bring while the set-up runs them (as a key the
        // operator pressed then).
        const QMetaObject::Connection during =
            edit == Edit::WhileItRuns
                ? QObject::connect(&showEvents(), &ShowEvents::programWroteBusses, &showEvents(),
                                   [&] { QTimer::singleShot(0, &showEvents(), storm); })
                                      : QMetaObject::Connection();
        offline.setAnswered(true);
        ASSERT_TRUE(waitFor([] { return show().bussTable.size() > 1 && show().bussTable[1].deviceIndex == 2; }))
            << "the busses were not set up once the server answered";
        if (edit != Edit::None)
            ASSERT_TRUE(waitFor([] { return show().cueList[1].description == QStringLiteral("Storm"); }));
        QObject::disconnect(during);
        EXPECT_EQ(show().bussTable[1].deviceName, "Desk");
        EXPECT_EQ(win<Inetwork>().hasUnsavedEdits(), edit != Edit::None);
        EXPECT_TRUE(prompter().boxes().empty());
    }

    // A new show, as the program starts with, the server answering after it:
    // its first device becomes buss 1 by the program's hand.
    offline.setAnswered(false);
    prompter().clear();
    prompter().msgAnswers = {MsgAnswer::No};
    z->mnuNew_Click();
    EXPECT_FALSE(win<Inetwork>().hasUnsavedEdits());
    offline.setAnswered(true);
    ASSERT_TRUE(waitFor([] { return show().bussTable.size() > 1 && show().bussTable[1].deviceGuid == "booth"; }))
        << "the first device was not opened once the server answered";
    EXPECT_FALSE(win<Inetwork>().hasUnsavedEdits());
}

// The server answering at any moment of the show's opening (before it, in
// the middle of its steps, after it), or not: the program's set-up of the
// busses is no edit, and an edit the operator makes at that moment (a key
// pressed while the opening runs the events, a box of it standing) is one
// once the show has been read: the show's saved state is its file's, not
// what it is when the opening ends.
TEST_F(UnsavedEditsTest, TheServersAnswerAtAnyMomentOfTheOpeningIsNoEditAndAnEditThenIsOne) {
    sound::OfflineSystem& offline = useBoothAndDesk();
    const QString file = writeShowOnBuss("answered.zel", QStringLiteral("Desk"), 3, QStringLiteral("bus1"));
    for (const bool edit : {false, true}) {
        for (const bool serverAnswers : {true, false}) {
            for (int moment = 0; moment <= 8; ++moment) {
                // Every other opening comes at once after a New Cuelist,
                // whose show is taken once that command is over.
                const bool afterNewCuelist = moment % 2 == 1;
                SCOPED_TRACE(testing::Message() << "at moment " << moment << (edit ? ", an edit" : ", no edit")
                                                << (serverAnswers ? ", the server answers" : "")
                                                << (afterNewCuelist ? ", after a New Cuelist" : ""));
                offline.setAnswered(false);
                prompter().clear();
                if (afterNewCuelist) z->createNewCues();
                int seen = 0;
                bool reached = false;
                const auto atMoment = [&] {
                    if (reached || seen++ != moment) return;
                    reached = true;
                    if (edit) show().cueList[1].description = QStringLiteral("Storm");
                    if (serverAnswers) {
                        offline.setAnswered(true);
                        // The engine's watch runs then, inside the opening.
                        time().advance(1000);
                        QCoreApplication::processEvents();
                    }
                };
                std::vector<QMetaObject::Connection> hooks = atEachMomentOfTheOpening(atMoment);
                ASSERT_TRUE(z->openShowAt(file, false));
                for (const auto& h : hooks) QObject::disconnect(h);
                ASSERT_TRUE(reached) << "the opening has fewer moments";
                offline.setAnswered(true);
                ASSERT_TRUE(waitFor([] { return show().bussTable.size() > 1 && show().bussTable[1].deviceIndex == 2; }))
                    << "the busses were not set up once the server answered";
                // An edit of the show before it was read (moment 0) is gone
                // with it.
                const bool kept = show().cueList[1].description == QStringLiteral("Storm");
                EXPECT_EQ(kept, edit && moment > 0);
                EXPECT_EQ(win<Inetwork>().hasUnsavedEdits(), kept);
                EXPECT_TRUE(prompter().boxes().empty());
            }
        }
    }
}

// The program starts before its sound server answers (its first device is
// awaited), and the server answers at any moment after: before the show
// opens, in the middle of its opening, with the show opening inside the
// program's own set-up of that first device, or later while a box of the
// set-up stands. Whatever the program writes into the busses then (the
// identifier of the device it finds) is no edit; an edit the operator makes
// meanwhile, in that box too, is one.
TEST_F(UnsavedEditsTest, TheProgramsBussSetUpIsNoEditWhateverItsMomentAndTheOperatorsEditStaysOne) {
    sound::OfflineSystem& offline = useBoothAndDesk();
    const QString guid = QStringLiteral("bus1");
    const QString file = writeShowOnBuss("first.zel", QString::fromLatin1(ZelDSound::kPrimarySoundDriver), 1, guid,
                                         QStringLiteral("Buss 1"));
    // Moments -2: just before the opening (the engine's watch has seen the
    // answer, its set-up is still to run); -1: the opening runs inside that
    // set-up, before it writes buss 1; 0..8: the show-wide events of the opening; 9: after it, in a
    // box that stands.
    enum class Edit { None, Cue, Buss };
    for (const Edit edit : {Edit::None, Edit::Cue, Edit::Buss}) {
        for (int moment = -2; moment <= 9; ++moment) {
            SCOPED_TRACE(testing::Message() << "the server answers at moment " << moment << ", edit "
                                            << static_cast<int>(edit));
            offline.setAnswered(false);
            prompter().clear();
            ZelDSound::initDirectSound();  // as the program's start does: its first device is awaited
            const auto answerNow = [&] {
                offline.setAnswered(true);
                time().advance(1000);  // the engine's watch sees it
            };
            // The operator's edit, made while the program sets the busses up.
            const auto operatorsEdit = [edit] {
                if (edit == Edit::Cue) show().cueList[1].description = QStringLiteral("Storm");
                if (edit == Edit::Buss) show().bussTable[1].bussName = QStringLiteral("Stage");
            };
            if (moment == -2) answerNow();
            if (moment == -1) {
                // Queued behind the set-up the watch posted: it runs inside it.
                // The set-up runs the events as it opens the device: the
                // show's opening runs then, before the set-up writes buss 1.
                bool opened = false;
                bool inside = false;
                offline.setFormatRefusal([&](const sound::PcmFormat&) {
                    if (!std::exchange(inside, true)) opened = z->openShowAt(file, false);
                    return false;
                });
                answerNow();
                ASSERT_TRUE(waitFor([&] { return opened && !cuePositions().showOpening; }));
                offline.setFormatRefusal(nullptr);
            } else {
                int seen = 0;
                bool answered = false;
                const auto answer = [&] {
                    if (answered || seen++ != moment) return;
                    answered = true;
                    answerNow();
                    QCoreApplication::processEvents();
                };
                std::vector<QMetaObject::Connection> hooks;
                if (moment >= 0 && moment <= 8) hooks = atEachMomentOfTheOpening(answer);
                ASSERT_TRUE(z->openShowAt(file, false));
                for (const auto& h : hooks) QObject::disconnect(h);
            }
            ASSERT_FALSE(win<Inetwork>().hasUnsavedEdits()) << "the opened show";
            if (moment == 9) {
                // A box of the set-up stands (a port's missing device): the
                // server answers and the operator edits while it does.
                bool stood = false;
                prompter().whileOpen = [&](const PromptRecord&) {
                    if (std::exchange(stood, true)) return;
                    answerNow();
                    ASSERT_TRUE(waitFor([] { return win<ISoundEngine>().dsAvailable(); }))
                        << "the busses were not set up while the box stood";
                    operatorsEdit();
                };
                declarations::msgBox(QStringLiteral("The MIDI device of a port is not there"), MsgIcon::Critical,
                                     MsgButtons::OK, QStringLiteral("MIDI"));
                prompter().whileOpen = nullptr;
                ASSERT_TRUE(stood);
            } else {
                offline.setAnswered(true);
                ASSERT_TRUE(waitFor([] { return win<ISoundEngine>().dsAvailable(); }));
                time().advance(1000);
                QCoreApplication::processEvents();
                operatorsEdit();
            }
            EXPECT_EQ(show().bussTable.size(), 3u) << "the show's busses are the show's";
            EXPECT_EQ(show().bussTable[1].deviceGuid, guid) << "the buss keeps the device it was set up with";
            EXPECT_EQ(win<Inetwork>().hasUnsavedEdits(), edit != Edit::None);
        }
    }
}

// Go To Cue, the file check, Settings and the main window re-attach the
// main window's title-bar control as they load (the file check as it goes
// too): that answers no box. A box the program's own set-up opens hands the
// show to the operator until it is answered, whatever window loads and goes
// inside it.
TEST_F(UnsavedEditsTest, AWindowLoadingInsideABoxAnswersNoBox) {
    const std::pair<const char*, std::function<void()>> windows[] = {
        {"Go To Cue",
         [this] {
             reg().window(WindowId::gotocue);
             reg().unloadWindow(WindowId::gotocue);
         }},
        {"the file check",
         [this] {
             reg().window(WindowId::validatemedia);
             reg().unloadWindow(WindowId::validatemedia);
         }},
        {"Settings",
         [this] {
             reg().showWindow(WindowId::Settings);
             reg().unloadWindow(WindowId::Settings);
         }},
        {"the main window", [this] { z->onLoad(); }},
    };
    // How often the program was taken to write by itself.
    int ownWrites = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&showEvents(), &ShowEvents::ownWriteBegins, &showEvents(), [&] { ++ownWrites; });
    for (const auto& window : windows) {
        SCOPED_TRACE(window.first);
        const std::function<void()>& loadAndGo = window.second;
        ownWrites = 0;
        {
            const OwnWrite setUp;
            ASSERT_EQ(ownWrites, 1);
            bool stood = false;
            prompter().whileOpen = [&](const PromptRecord&) {
                if (std::exchange(stood, true)) return;
                loadAndGo();
                EXPECT_EQ(ownWrites, 1) << "the set-up went on while its box stood";
            };
            declarations::msgBox(QStringLiteral("The MIDI device of a port is not there"), MsgIcon::Critical,
                                 MsgButtons::OK, QStringLiteral("MIDI"));
            prompter().whileOpen = nullptr;
            ASSERT_TRUE(stood);
            EXPECT_EQ(ownWrites, 2) << "the set-up goes on once its box is answered";
        }
    }
    QObject::disconnect(counting);
}

// The test plays the master with plain sockets on this machine's loopback;
// the program is the slave, which has only opened Hot Cues since it opened
// the show. The master's save and its forced update both reopen it.
TEST_F(UnsavedEditsTest, ASlaveThatOnlyLookedReopensOnTheMastersSaveAndForce) {
    const QString file = writeShow("Thunder");
    ASSERT_NO_FATAL_FAILURE(linkAsSlave(file));
    for (const char* update : {"ZEL5", "ZEL6"}) {
        openHotCues();
        expectReopenedOn(update);
        EXPECT_EQ(show().showPath, file);
    }
}

// A show whose stored length of a wave file is not the file's (the file was
// edited since): playing the event writes the measured length into the
// show, which is the program's doing, not the operator's.
TEST_F(UnsavedEditsTest, ASlaveThatPlayedReopensOnTheMastersSaveAndForce) {
    const QString wave = dir_.filePath("thunder.wav");
    zel::test::writeWave(wave, 2);
    ZelDSound::initDirectSound();  // as the program's start does, on the test's offline device
    ASSERT_NO_FATAL_FAILURE(linkAsSlave(writeShow("Thunder", wave, 9)));
    auto* list = reg().get<clist>(WindowId::clist);
    for (const char* update : {"ZEL5", "ZEL6"}) {
        const WavEvent& played = show().wavEvents(1, show().cueList[1].wavRow);
        ASSERT_EQ(played.lengthSecs, 9);
        list->cuelistlv->setFocus();
        QTest::keyClick(list->cuelistlv, Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return played.lengthSecs == 2; })) << "the GO did not play the event";
        expectReopenedOn(update, wave, 9);
        time().advance(500);  // past the GO's debounce
    }
}

using zel::test::RefusedShow;

// What a box's loop lets in while it stands: the exit question (at Quit as
// at the session's end) answered Yes or No; an end that cannot ask (a
// signal, the session manager's order to end: the shutdown unasked; the
// display lost: the copies kept, then the process ends); the automatic
// backup's fifth tick.
enum class InBox { ExitYes, ExitNo, EndUnasked, DisplayLost, BackupTick };
const char* nameOf(InBox w) {
    switch (w) {
    case InBox::ExitYes: return "ExitYes";
    case InBox::ExitNo: return "ExitNo";
    case InBox::EndUnasked: return "EndUnasked";
    case InBox::DisplayLost: return "DisplayLost";
    case InBox::BackupTick: return "BackupTick";
    }
    return "?";
}

// One case per refused file, per thing let in, with the new show of the
// start (nothing edited) or with a show opened, saved and edited since.
class OpeningBoxTest : public UnsavedEditsTest,
                       public testing::WithParamInterface<std::tuple<RefusedShow, InBox, bool>> {};

// While the box of a refused opening stands, the show is the one that was
// read, under its own path and name: Yes saves it to its own file, an end
// that cannot ask keeps its edits beside it (nothing where none were
// made), the backup backs it up beside its own file. The file being opened
// is left byte for byte as it was, and nothing is written beside it.
TEST_P(OpeningBoxTest, WhileItsBoxStandsTheShowIsTheOneThatWasRead) {
    const RefusedShow refused = std::get<0>(GetParam());
    const InBox inBox = std::get<1>(GetParam());
    const bool edited = std::get<2>(GetParam());
    ASSERT_TRUE(QDir(dir_.path()).mkpath("own"));
    ASSERT_TRUE(QDir(dir_.path()).mkpath("other"));
    programFolder() = dir_.filePath("data");
    settings().allowBackup = true;
    const QString own = dir_.filePath("own/play.zel");
    const QStringList read{"1.00"}, editedCues{"1.00", "2.00"};
    if (edited) {
        Show s;
        appendCue(s, "1.00", "House lights");
        ASSERT_TRUE(fileOperations::saveShowFile(own, s));
        ASSERT_TRUE(z->openShowAt(own, false));
        ASSERT_TRUE(z->saveShow());  // saved once since it was opened: the backup runs
        appendCue(show(), "2.00", "Storm");
        ASSERT_TRUE(win<Inetwork>().hasUnsavedEdits());
    }
    const QString opened = dir_.filePath("other/newer.zel");
    Show elsewhere;
    appendCue(elsewhere, "1.00", "Elsewhere");
    ASSERT_TRUE(zel::test::writeRefusedShow(refused, opened, elsewhere));
    const QByteArray openedBytes = bytesOf(opened), ownBytes = bytesOf(own);
    const QString path = show().showPath, title = show().showTitle;
    prompter().clear();
    bool stood = false;
    prompter().whileOpen = [&](const PromptRecord&) {
        if (std::exchange(stood, true)) return;
        EXPECT_EQ(show().showPath, path);
        EXPECT_EQ(show().showTitle, title);
        switch (inBox) {
        case InBox::ExitYes:
        case InBox::ExitNo:
            prompter().msgAnswers = {inBox == InBox::ExitYes ? MsgAnswer::Yes : MsgAnswer::No};
            z->close();
            break;
        case InBox::EndUnasked: z->endUnasked(QStringLiteral("the test's end"), false, false); break;
        case InBox::DisplayLost: z->keepUnsavedEdits(QStringLiteral("the test's lost display")); break;
        case InBox::BackupTick:
            for (int tick = 0; tick < 5; ++tick) z->autoSaveTimer_Timer();
            break;
        }
    };
    EXPECT_FALSE(z->openShowAt(opened, true));
    prompter().whileOpen = nullptr;
    ASSERT_TRUE(stood);
    if (inBox == InBox::ExitYes || inBox == InBox::ExitNo) {
        ASSERT_GE(prompter().boxes().size(), 2u);
        EXPECT_EQ(prompter().boxes()[1].text, QStringLiteral("Do you want to save ") + title + QStringLiteral("?"));
    }
    EXPECT_EQ(bytesOf(opened), openedBytes);
    EXPECT_EQ(QDir(dir_.filePath("other")).entryList(QDir::Files), QStringList{"newer.zel"});
    const QStringList copies = QDir(dir_.filePath("own")).entryList({"* (kept *).zel"}, QDir::Files);
    const bool keeps = edited && (inBox == InBox::EndUnasked || inBox == InBox::DisplayLost);
    ASSERT_EQ(copies.size(), keeps ? 1 : 0) << copies.join(", ").toStdString();
    if (keeps) EXPECT_EQ(cuesOf(dir_.filePath("own/") + copies.front()), editedCues);
    EXPECT_TRUE(QDir(programFolder()).entryList({"* (kept *).*"}, QDir::Files).isEmpty());
    if (edited) {
        if (inBox == InBox::ExitYes) EXPECT_EQ(cuesOf(own), editedCues);
        else EXPECT_EQ(bytesOf(own), ownBytes);
        EXPECT_EQ(QFile::exists(backupPathOf(own)), inBox == InBox::BackupTick);
        if (inBox == InBox::BackupTick) EXPECT_EQ(cuesOf(backupPathOf(own)), editedCues);
    }
    if (z->isVisible()) {  // not closed by what the box let in
        EXPECT_EQ(show().showPath, path);
        EXPECT_EQ(show().showTitle, title);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, OpeningBoxTest,
    testing::Combine(testing::Values(RefusedShow::LaterVersion, RefusedShow::Damaged, RefusedShow::Empty,
                                     RefusedShow::NotAShow),
                     testing::Values(InBox::ExitYes, InBox::ExitNo, InBox::EndUnasked, InBox::DisplayLost,
                                     InBox::BackupTick),
                     testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<RefusedShow, InBox, bool>>& info) {
        return std::string(zel::test::nameOf(std::get<0>(info.param))) + "_" + nameOf(std::get<1>(info.param)) +
               (std::get<2>(info.param) ? "_EditedShow" : "_NewShow");
    });

// Save As to a place that cannot take the file: while the box of the
// failed write stands, the show is still its own file's, so an end that
// cannot ask finds nothing edited and keeps nothing, and the chosen place
// is left as it was.
TEST_F(UnsavedEditsTest, WhileAFailedSaveAsSaysSoTheShowKeepsItsOwnName) {
    programFolder() = dir_.filePath("data");
    const QString own = dir_.filePath("play.zel");
    Show s;
    appendCue(s, "1.00", "House lights");
    ASSERT_TRUE(fileOperations::saveShowFile(own, s));
    ASSERT_TRUE(z->openShowAt(own, false));
    ASSERT_FALSE(win<Inetwork>().hasUnsavedEdits());
    const QString chosen = dir_.filePath("no such folder/other.zel");
    prompter().clear();
    prompter().textAnswers = {chosen};
    bool stood = false;
    prompter().whileOpen = [&](const PromptRecord& box) {
        if (box.kind != QStringLiteral("msgbox") || std::exchange(stood, true)) return;
        EXPECT_EQ(box.text, QStringLiteral("Save operation was unsuccesful"));
        EXPECT_EQ(show().showPath, own);
        EXPECT_EQ(show().showTitle, QStringLiteral("play.zel"));
        z->keepUnsavedEdits(QStringLiteral("the test's end"));
    };
    EXPECT_FALSE(z->mnuSaveas_Click());
    prompter().whileOpen = nullptr;
    ASSERT_TRUE(stood);
    EXPECT_EQ(show().showPath, own);
    EXPECT_FALSE(QDir(dir_.filePath("no such folder")).exists());
    EXPECT_TRUE(QDir(dir_.path()).entryList({"* (kept *).zel"}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(programFolder()).entryList({"* (kept *).*"}, QDir::Files).isEmpty());
}

}  // namespace
