// The program's ends that do not come through its window, with the real
// program in a child process on an X server of the test's own: the end of
// the desktop session through a session manager (the tests' own, on libSM)
// and the signals that end a process. The operator's keys come through the
// X server (xdotool), as a user's would.
#include "app/sessionmanager.h"
#include "app/xserver.h"
#include "core/fileoperations.h"
#include "core/lifecycle.h"
#include "core/show.h"
#include "cues/showbuilder.h"
#include "support/showfiles.h"
#include "support/zeltest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <random>
#include <vector>
#include <unistd.h>

using namespace zel;
using zel::test::appendCue;
using zel::test::bytesOf;
using zel::test::cuesOf;
using zel::test::RefusedShow;
using zel::test::TestSessionManager;
using zel::test::ProgramOnXTest;
using zel::test::XServer;

const zel::test::SubsystemsUnderTest kUnderTest{};

namespace {

// Generous: the program under the sanitizers on a loaded machine.
constexpr int kWaitMs = 60000;

// The copies kept in `folder` of files with the extension `extension`, oldest name first.
QStringList keptCopies(const QString& folder, const QString& extension = QStringLiteral("zel")) {
    QStringList paths;
    const QDir d(folder);
    for (const QString& name :
         d.entryList({QStringLiteral("* (kept *).") + extension}, QDir::Files, QDir::Name))
        paths << d.filePath(name);
    return paths;
}

class SessionEndTest : public ProgramOnXTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ProgramOnXTest::SetUp());
        ASSERT_TRUE(QFileInfo(program()).isExecutable()) << "no program at " << program().toStdString();
        ASSERT_TRUE(sm().error().isEmpty()) << sm().error().toStdString();
        sm().forgetClients();
        // An empty authority file: the manager takes local clients without one.
        QFile ice(dir_.filePath("ICEauthority"));
        ASSERT_TRUE(ice.open(QIODevice::WriteOnly));
        showPath_ = dir_.filePath("play.zel");
        // Its first buss on the offline device the program is given.
        ASSERT_NO_FATAL_FAILURE(writeShow(QStringLiteral("Offline Output")));
    }

    // The show of two cues, its first buss on `device`.
    void writeShow(const QString& device) {
        Show s;
        appendCue(s, QStringLiteral("1.00"), QStringLiteral("House lights"));
        appendCue(s, QStringLiteral("2.00"), QStringLiteral("Storm"));
        ASSERT_TRUE(saveOnFirstBuss(s, showPath_, device));
        showBytes_ = bytesOf(showPath_);
    }

    static TestSessionManager& sm() { return TestSessionManager::instance(); }

    // The environment of a process on the test's display.
    QProcessEnvironment onTheDisplay() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display().display());
        return env;
    }
    // The suite's display, or one of the test's own that it may kill.
    XServer& display() const { return ownDisplay_ ? *ownDisplay_ : *xserver_; }
    void useOwnDisplay() {
        ownDisplay_ = std::make_unique<XServer>();
        ASSERT_TRUE(ownDisplay_->start()) << "Xvfb did not start";
    }

    // The real program, started with the show, as the session's client
    // when `inSession`; its log goes to a file of its own per start.
    // Ready: its main window, or a window titled `waiting` when the start
    // stops to ask the operator.
    void startProgram(bool inSession, const QString& waiting = {}) {
        if (program_ && program_->state() != QProcess::NotRunning) program_->waitForFinished(kWaitMs);
        program_ = std::make_unique<QProcess>();
        QProcessEnvironment env = zel::test::programEnvironment(display().display(), dir_);
        env.insert(QStringLiteral("ICEAUTHORITY"), dir_.filePath("ICEauthority"));
        if (!loggingRules_.isEmpty()) env.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules_);
        if (inSession) env.insert(QStringLiteral("SESSION_MANAGER"), sm().address());
        else env.remove(QStringLiteral("SESSION_MANAGER"));
        program_->setProcessEnvironment(env);
        logPath_ = dir_.filePath(QStringLiteral("run%1.log").arg(++starts_));
        program_->setStandardOutputFile(logPath_);
        program_->setStandardErrorFile(logPath_);
        program_->start(program(), {commandLine_.isEmpty() ? showPath_ : commandLine_});
        ASSERT_TRUE(program_->waitForStarted(kWaitMs));
        if (!waiting.isEmpty()) {
            ASSERT_TRUE(waitForWindow(waiting)) << programLog().toStdString();
            return;
        }
        // Ready for the operator once its window carries the show's name.
        ASSERT_TRUE(waitForWindow(QStringLiteral("play\\.zel")))
            << "on " << display().display().toStdString() << ": " << programLog().toStdString();
        // The start is over once the splash has gone: the main window alone.
        ASSERT_TRUE(waitForShownWindows(1)) << programLog().toStdString();
        if (inSession) {
            ASSERT_TRUE(sm().waitFor([] { return !sm().clients().empty(); }, kWaitMs)) << programLog().toStdString();
        }
    }

    // The program under test: this build's, or the executable ZEL_TEST_PROGRAM
    // names (the build a user runs, made by another compiler and linker).
    static QString program() {
        const QString other = qEnvironmentVariable("ZEL_TEST_PROGRAM");
        return other.isEmpty() ? QStringLiteral(ZEL_PROGRAM) : other;
    }

    QString programLog() const { return QString::fromLocal8Bit(bytesOf(logPath_)); }

    // xdotool on the test's display; its output.
    QString xdo(const QStringList& args, bool* ok = nullptr) {
        QProcess x;
        QProcessEnvironment env = onTheDisplay();
        x.setProcessEnvironment(env);
        x.start(QStringLiteral("xdotool"), args);
        // The session manager answers the program meanwhile.
        while (!x.waitForFinished(50)) {
            if (x.state() == QProcess::NotRunning) break;
            sm().poll(0);
        }
        if (ok) *ok = x.exitStatus() == QProcess::NormalExit && x.exitCode() == 0;
        return QString::fromLocal8Bit(x.readAllStandardOutput()).trimmed();
    }

    // The id of a shown window whose title matches `pattern`, once there is one.
    bool waitForWindow(const QString& pattern, QString* id = nullptr) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kWaitMs) {
            if (program_->state() == QProcess::NotRunning) return false;
            const QString found =
                xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
            if (!found.isEmpty()) {
                if (id) *id = found.split(QLatin1Char('\n')).last();
                return true;
            }
            sm().poll(100);
        }
        return false;
    }

    // Keys to the window of `id`, given the focus first.
    void keys(const QString& id, const QStringList& sequence) {
        xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
        for (const QString& k : sequence) xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), k});
    }

    // The windows of the program shown on the display (a menu open is one).
    int shownWindows() {
        const QString ids = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--classname"), QStringLiteral("^zel$")});
        return ids.isEmpty() ? 0 : static_cast<int>(ids.split(QLatin1Char('\n')).size());
    }
    bool waitForShownWindows(int n) {
        QElapsedTimer t;
        t.start();
        while (shownWindows() != n)
            if (t.elapsed() > kWaitMs || program_->state() == QProcess::NotRunning) return false;
        return true;
    }

    // The colour of one pixel of the display ("#RRGGBB").
    QString pixel(int x, int y) {
        QProcess p;
        QProcessEnvironment env = onTheDisplay();
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                           QStringLiteral("1x1+%1+%2").arg(x).arg(y), QStringLiteral("-depth"),
                                           QStringLiteral("8"), QStringLiteral("txt:-")});
        while (!p.waitForFinished(50))
            if (p.state() == QProcess::NotRunning) break;
        const QString out = QString::fromLatin1(p.readAllStandardOutput());
        const auto at = out.indexOf(QLatin1Char('#'), out.indexOf(QLatin1Char('\n')));
        return at < 0 ? QString() : out.mid(at, 7);
    }
    bool waitForPixel(int x, int y, const std::function<bool(const QString&)>& wanted) {
        QElapsedTimer t;
        t.start();
        while (!wanted(pixel(x, y))) {
            if (t.elapsed() > kWaitMs || program_->state() == QProcess::NotRunning) return false;
            sm().poll(50);
        }
        return true;
    }

    // The operator's edit: a cue added at the end through Add Cue (Ctrl+A)
    // and a click on the editor's OK. The editor is a window inside the main
    // window, centred on this display's 1280x1024 with its lower edge at the
    // middle: it is seen there by its title bar's pixels, the click waits
    // for it, and its going away tells that OK has added the cue.
    void addCue() {
        QString main;
        ASSERT_TRUE(waitForWindow(QStringLiteral("play\\.zel"), &main));
        constexpr int titleX = 644, titleY = 405, okX = 625, okY = 566;
        const QString background = pixel(titleX, titleY);
        keys(main, {QStringLiteral("ctrl+a")});
        ASSERT_TRUE(waitForPixel(titleX, titleY, [&](const QString& c) { return !c.isEmpty() && c != background; }))
            << programLog().toStdString();
        xdo({QStringLiteral("mousemove"), QString::number(okX), QString::number(okY), QStringLiteral("click"),
             QStringLiteral("1")});
        ASSERT_TRUE(waitForPixel(titleX, titleY, [&](const QString& c) { return c == background; }))
            << programLog().toStdString();
    }

    // The operator's change of a sequence: the Sequence Manager (Shift+F12),
    // Record New, then in the list editor Insert and the event dialog's OK,
    // each clicked once it is seen on the display (the editor is centred on
    // the main window; the event dialog inside it). The editor stays open
    // with one row: a new sequence, changed and never saved.
    void changeSequence() {
        QString main;
        ASSERT_TRUE(waitForWindow(QStringLiteral("play\\.zel"), &main));
        constexpr int recordNewX = 703, recordNewY = 520, editorTitleX = 512, editorTitleY = 124, insertX = 301,
                      insertY = 149, okX = 659, okY = 405;
        const QString beforeManager = pixel(recordNewX, recordNewY);
        const QString beforeEditor = pixel(editorTitleX, editorTitleY);
        keys(main, {QStringLiteral("shift+F12")});
        ASSERT_TRUE(waitForPixel(recordNewX, recordNewY, [&](const QString& c) { return !c.isEmpty() && c != beforeManager; }))
            << programLog().toStdString();
        xdo({QStringLiteral("mousemove"), QString::number(recordNewX), QString::number(recordNewY),
             QStringLiteral("click"), QStringLiteral("1")});
        ASSERT_TRUE(waitForPixel(editorTitleX, editorTitleY, [&](const QString& c) { return !c.isEmpty() && c != beforeEditor; }))
            << programLog().toStdString();
        // The editor's empty list where the dialog's OK will be.
        QString list;
        ASSERT_TRUE(waitForPixel(okX, okY, [&](const QString& c) {
            list = c;
            return !c.isEmpty() && c != beforeManager;
        })) << programLog().toStdString();
        xdo({QStringLiteral("mousemove"), QString::number(insertX), QString::number(insertY), QStringLiteral("click"),
             QStringLiteral("1")});
        ASSERT_TRUE(waitForPixel(okX, okY, [&](const QString& c) { return !c.isEmpty() && c != list; }))
            << programLog().toStdString();
        xdo({QStringLiteral("mousemove"), QString::number(okX), QString::number(okY), QStringLiteral("click"),
             QStringLiteral("1")});
        ASSERT_TRUE(waitForPixel(okX, okY, [&](const QString& c) { return c == list; })) << programLog().toStdString();
    }

    // A logout that lets the program ask: the exit question, answered by
    // `key`, which lets the session end.
    void answerLogout(const QString& key) {
        sm().clients().front().events.clear();
        sm().saveYourself(sm().clients().front(), true);
        QString box;
        ASSERT_TRUE(waitForWindow(QStringLiteral("^Exit Zel Show Control$"), &box)) << programLog().toStdString();
        keys(box, {key});
        ASSERT_TRUE(sm().waitFor([] { return sm().clients().front().has("save-yourself-done success"); }, kWaitMs))
            << programLog().toStdString();
    }

    bool waitForExit() {
        QElapsedTimer t;
        t.start();
        while (program_->state() != QProcess::NotRunning && t.elapsed() < kWaitMs) {
            sm().poll(0);
            program_->waitForFinished(50);
        }
        return program_->state() == QProcess::NotRunning;
    }

    // The show the program is started with, when not showPath_.
    QString commandLine_;
    std::unique_ptr<XServer> ownDisplay_;
    QString loggingRules_;
    QString showPath_;
    QByteArray showBytes_;
    QString logPath_;
    int starts_ = 0;
};

}  // namespace

namespace {

TEST_F(SessionEndTest, LogoutAsksWhileTheManagerWaitsAndCancelKeepsTheProgramAndTheShow) {
    ASSERT_NO_FATAL_FAILURE(startProgram(true));
    ASSERT_NO_FATAL_FAILURE(addCue());
    TestSessionManager::Client* c = &sm().clients().front();
    sm().saveYourself(*c, true);
    QString box;
    ASSERT_TRUE(waitForWindow(QStringLiteral("^Exit Zel Show Control$"), &box)) << programLog().toStdString();
    // The manager is still waiting for the program's answer.
    c = &sm().clients().front();
    EXPECT_TRUE(c->has("interact-request"));
    EXPECT_FALSE(c->has("save-yourself-done success") || c->has("save-yourself-done failure"));
    keys(box, {QStringLiteral("Escape")});
    ASSERT_TRUE(sm().waitFor([] { return sm().clients().front().has("save-yourself-done failure"); }, kWaitMs))
        << programLog().toStdString();
    EXPECT_TRUE(sm().clients().front().has("interact-done cancel"));
    sm().shutdownCancelled(sm().clients().front());
    // The program runs on with the show, and nothing was written.
    ASSERT_TRUE(waitForWindow(QStringLiteral("play\\.zel")));
    EXPECT_EQ(program_->state(), QProcess::Running);
    EXPECT_EQ(bytesOf(showPath_), showBytes_);
    EXPECT_TRUE(keptCopies(dir_.path()).isEmpty());

    // A later end that lets no program ask keeps the edits in a copy.
    sm().clients().front().events.clear();
    sm().saveYourself(sm().clients().front(), false);
    ASSERT_TRUE(sm().waitFor([] { return sm().clients().front().has("save-yourself-done success"); }, kWaitMs))
        << programLog().toStdString();
    EXPECT_FALSE(sm().clients().front().has("interact-request"));
    ASSERT_EQ(keptCopies(dir_.path()).size(), 1);
    EXPECT_EQ(cuesOf(keptCopies(dir_.path()).front()), (QStringList{"1.00", "2.00", "3.00"}));
    sm().die(sm().clients().front());
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(bytesOf(showPath_), showBytes_);
    EXPECT_TRUE(programLog().contains(QStringLiteral("Shutdown: the ports are closed and the settings stored")))
        << programLog().toStdString();
}

TEST_F(SessionEndTest, LogoutAnsweredYesSavesBeforeTheProgramIsToldToEnd) {
    ASSERT_NO_FATAL_FAILURE(startProgram(true));
    ASSERT_NO_FATAL_FAILURE(addCue());
    ASSERT_NO_FATAL_FAILURE(answerLogout(QStringLiteral("alt+y")));
    EXPECT_FALSE(sm().clients().front().has("interact-done cancel"));
    // Saved while the program still runs, before it is told to end.
    EXPECT_EQ(program_->state(), QProcess::Running);
    EXPECT_EQ(cuesOf(showPath_), (QStringList{"1.00", "2.00", "3.00"}));
    sm().die(sm().clients().front());
    ASSERT_TRUE(waitForExit());
    // Asked once: the order to end asks nothing more, and keeps no copy.
    EXPECT_TRUE(keptCopies(dir_.path()).isEmpty());
    EXPECT_TRUE(programLog().contains(QStringLiteral("Shutdown: the ports are closed and the settings stored")))
        << programLog().toStdString();
}

// Ends that no one chose, each after what the operator and the desktop did
// before it. A checkpoint ends nothing: it asks nothing, takes no key (GO
// goes on meanwhile) and leaves the edits unsaved. An end that cannot ask
// keeps a copy of whatever differs from the saved show at its moment; only
// the operator's No to the exit question discards what it was asked about.
// A lost session manager ends only the program's part in the session, also
// when the program finds it gone by a write, and Save still saves. A lost
// display keeps the copy whatever Qt's logging rules let it say.
enum class Step {
    Edit,                       // a cue added
    ChangeSequence,             // a new sequence in the sequence editor, left open
    Checkpoint,                 // the session manager's checkpoint
    CheckpointAndGo,            // the same, with F12 pressed as it comes
    LogoutNo,                   // a logout that asks, answered No
    LogoutYes,                  // a logout that asks, answered Yes (the show saved)
    ManagerLost,                // the session manager's connection broken
    ManagerLostAsItIsAnswered,  // a checkpoint that the program answers into a cut connection
    Save,                       // Ctrl+S
};
enum class End { Manager, Sigterm, DisplayKilled };
struct EndCase {
    const char* what;
    std::vector<Step> steps;
    End end;
    QStringList file;                    // the show file at the end
    QStringList kept;                    // the copy's cues; empty: no copy
    bool sequence = false;               // a copy of the sequence kept
    const char* loggingRules = nullptr;  // QT_LOGGING_RULES
    const char* loggingIni = nullptr;    // the user's qtlogging.ini
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.what; }

const QStringList base{"1.00", "2.00"}, one{"1.00", "2.00", "3.00"}, two{"1.00", "2.00", "3.00", "4.00"};
const EndCase endCases[] = {
    {"an edit, a checkpoint with GO pressed, the manager's end",
     {Step::Edit, Step::CheckpointAndGo},
     End::Manager,
     base,
     one},
    {"an edit and a sequence, a checkpoint, the manager's end",
     {Step::Edit, Step::ChangeSequence, Step::Checkpoint},
     End::Manager,
     base,
     one,
     true},
    {"an edit, a logout answered No, the manager's end", {Step::Edit, Step::LogoutNo}, End::Manager, base, {}},
    {"an edit, a logout answered No, an edit, the manager's end",
     {Step::Edit, Step::LogoutNo, Step::Edit},
     End::Manager,
     base,
     two},
    {"an edit, the manager lost, Save, SIGTERM", {Step::Edit, Step::ManagerLost, Step::Save}, End::Sigterm, one, {}},
    {"the manager lost as a checkpoint is answered, an edit, SIGTERM",
     {Step::ManagerLostAsItIsAnswered, Step::Edit},
     End::Sigterm,
     base,
     one},
    {"an edit, the display killed, warnings off by QT_LOGGING_RULES",
     {Step::Edit},
     End::DisplayKilled,
     base,
     one,
     false,
     "default.warning=false"},
    {"an edit, the display killed, warnings off in qtlogging.ini",
     {Step::Edit},
     End::DisplayKilled,
     base,
     one,
     false,
     nullptr,
     "[Rules]\n*.warning=false\n"},
};

// The steps and the ends of the table, on the real program.
class EndsTest : public SessionEndTest {
protected:
    // The row of the cue list that is lit (the current cue's), counted from
    // the first cue; -1 when none is.
    int litRow() {
        constexpr int x = 400, firstRowY = 201, rowHeight = 23, rows = 8;
        for (int row = 0; row < rows; ++row) {
            const QString c = pixel(x, firstRowY + row * rowHeight);
            if (!c.isEmpty() && c != QLatin1String("#FFFFFF")) return row;
        }
        return -1;
    }

    // The session manager's checkpoint: the program answers it at once,
    // with no question and no wish to ask, and with `go` F12 then runs the
    // next cue: no box stands in the way.
    void checkpoint(bool go) {
        QString main;
        ASSERT_TRUE(waitForWindow(QStringLiteral("play\\.zel"), &main));
        const int lit = go ? litRow() : 0;
        const int windows = shownWindows();
        sm().clients().front().events.clear();
        sm().saveYourself(sm().clients().front(), true, false);
        // Answered without a word from the operator.
        ASSERT_TRUE(sm().waitFor([] { return sm().clients().front().has("save-yourself-done success"); }, kWaitMs))
            << programLog().toStdString();
        EXPECT_FALSE(sm().clients().front().has("interact-request"));
        EXPECT_EQ(shownWindows(), windows) << "a box at a checkpoint";
        if (go) {
            keys(main, {QStringLiteral("F12")});
            ASSERT_TRUE(QTest::qWaitFor([&] { return litRow() != lit; }, kWaitMs))
                << "F12 ran no cue" << programLog().toStdString();
        }
    }

    // One step of the operator's or the desktop's; `file`: the show file's
    // cues once a Save has written them.
    void step(Step step, const QStringList& file) {
        QString main;
        ASSERT_TRUE(waitForWindow(QStringLiteral("play\\.zel"), &main));
        switch (step) {
        case Step::Edit: ASSERT_NO_FATAL_FAILURE(addCue()); break;
        case Step::ChangeSequence: ASSERT_NO_FATAL_FAILURE(changeSequence()); break;
        case Step::Checkpoint: ASSERT_NO_FATAL_FAILURE(checkpoint(false)); break;
        case Step::CheckpointAndGo: ASSERT_NO_FATAL_FAILURE(checkpoint(true)); break;
        case Step::LogoutNo: ASSERT_NO_FATAL_FAILURE(answerLogout(QStringLiteral("alt+n"))); break;
        case Step::LogoutYes: ASSERT_NO_FATAL_FAILURE(answerLogout(QStringLiteral("alt+y"))); break;
        case Step::ManagerLost:
        case Step::ManagerLostAsItIsAnswered:
            if (step == Step::ManagerLost) {
                sm().breakConnection(sm().clients().front());
            } else {
                // The manager reads nothing more: the program's answer is
                // written into a connection cut at the other end.
                sm().stopReading(sm().clients().front());
                sm().saveYourself(sm().clients().front(), true, false);
            }
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    sm().poll(0);
                    return program_->state() != QProcess::Running ||
                           programLog().contains(QStringLiteral("The session manager's connection broke"));
                },
                kWaitMs))
                << programLog().toStdString();
            ASSERT_EQ(program_->state(), QProcess::Running)
                << "ended by " << (program_->exitStatus() == QProcess::CrashExit ? "signal " : "exit ")
                << program_->exitCode() << ": " << programLog().toStdString();
            EXPECT_EQ(programLog().count(QStringLiteral("The session manager's connection broke")), 1);
            break;
        case Step::Save:
            keys(main, {QStringLiteral("ctrl+s")});
            ASSERT_TRUE(QTest::qWaitFor([&] { return cuesOf(showPath_) == file; }, kWaitMs))
                << programLog().toStdString();
            break;
        }
    }

    // Ends the program by `end` and checks what is left: the show file's
    // cues, the copy's (`kept`; none when empty), a copy of the changed
    // sequence or none, and that the next start is to name what was kept.
    void endAndExpect(End end, const QStringList& file, const QStringList& kept, bool sequence) {
        switch (end) {
        case End::Manager: sm().die(sm().clients().front()); break;
        case End::Sigterm: ::kill(static_cast<pid_t>(program_->processId()), SIGTERM); break;
        case End::DisplayKilled: display().kill(); break;
        }
        ASSERT_TRUE(waitForExit());
        EXPECT_EQ(program_->exitStatus(), QProcess::NormalExit) << programLog().toStdString();
        if (end != End::DisplayKilled)
            EXPECT_TRUE(programLog().contains(QStringLiteral("Shutdown: the ports are closed and the settings stored")))
                << programLog().toStdString();
        for (const char* fault : {"runtime error", "AddressSanitizer"})
            EXPECT_FALSE(programLog().contains(QLatin1String(fault))) << programLog().toStdString();
        EXPECT_EQ(cuesOf(showPath_), file);
        const QStringList copies = keptCopies(dir_.path());
        ASSERT_EQ(copies.size(), kept.isEmpty() ? 0 : 1) << programLog().toStdString();
        if (!kept.isEmpty()) EXPECT_EQ(cuesOf(copies.front()), kept);
        const QString data = dir_.filePath("data/Zel Show Control");
        EXPECT_EQ(keptCopies(data, QStringLiteral("zms")).size(), sequence ? 1 : 0) << programLog().toStdString();
        EXPECT_EQ(QFile::exists(data + QStringLiteral("/keptcopy.txt")), !kept.isEmpty() || sequence);
    }
};

// One program's run per row, each within its own time limit.
class EndsNoOneChoseTest : public EndsTest, public testing::WithParamInterface<EndCase> {};

TEST_P(EndsNoOneChoseTest, EachEndNoOneChoseKeepsWhatIsUnsavedAtThatMoment) {
    const EndCase& k = GetParam();
    SCOPED_TRACE(k.what);
    if (k.end == End::DisplayKilled) ASSERT_NO_FATAL_FAILURE(useOwnDisplay());
    if (k.loggingRules) loggingRules_ = QString::fromLatin1(k.loggingRules);
    if (k.loggingIni) {
        ASSERT_TRUE(QDir(dir_.filePath("config")).mkpath("QtProject"));
        QFile ini(dir_.filePath("config/QtProject/qtlogging.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(k.loggingIni);
    }
    ASSERT_NO_FATAL_FAILURE(startProgram(true));
    for (Step s : k.steps) ASSERT_NO_FATAL_FAILURE(step(s, k.file));
    ASSERT_NO_FATAL_FAILURE(endAndExpect(k.end, k.file, k.kept, k.sequence));
    // The rules held: Qt said nothing of the broken connection.
    if (k.loggingRules || k.loggingIni)
        EXPECT_FALSE(programLog().contains(QStringLiteral("X11 connection"))) << programLog().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ends, EndsNoOneChoseTest, testing::ValuesIn(endCases));

// The rule on runs nobody named: random steps (edits, checkpoints, saves,
// logouts answered Yes or No and then cancelled by the desktop) and a random
// end, against a model of what each end keeps. The show file holds what the
// last Save or Yes wrote; an answer to the exit question covers the show as
// it stood then, until the next request (a checkpoint) or edit; the manager's
// order to end keeps the show when it differs from both the file and what
// the answer covered, any other end when it differs from the file. Seeded by
// the run's seed (--gtest_random_seed repeats it).
TEST_F(EndsTest, AnyStepsThenAnyEndKeepWhatTheModelSays) {
    const int seed = testing::UnitTest::GetInstance()->random_seed();
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const Step steps[] = {Step::Edit, Step::Edit, Step::Checkpoint, Step::Save, Step::LogoutNo, Step::LogoutYes};
    const char* stepNames[] = {"an edit", "an edit", "a checkpoint", "Save", "a logout's No", "a logout's Yes"};
    const End ends[] = {End::Manager, End::Sigterm, End::DisplayKilled};
    const char* endNames[] = {"the manager's end", "SIGTERM", "the display killed"};
    constexpr int kRuns = 3;
    for (int run = 0; run < kRuns; ++run) {
        // Three to five steps, a checkpoint among them.
        std::vector<int> chosen(static_cast<std::size_t>(3 + pick(3)));
        for (int& c : chosen) c = pick(static_cast<int>(std::size(steps)));
        chosen[static_cast<std::size_t>(pick(static_cast<int>(chosen.size())))] = 2;
        const int endAt = pick(static_cast<int>(std::size(ends)));
        std::string what = "seed " + std::to_string(seed) + ":";
        for (int c : chosen) what += std::string(" ") + stepNames[c] + ",";
        what += std::string(" ") + endNames[endAt];
        SCOPED_TRACE(what);
        std::printf("%s\n", what.c_str());

        // A fresh start of the show as written.
        ASSERT_NO_FATAL_FAILURE(writeShow(QStringLiteral("Offline Output")));
        for (const QString& old : keptCopies(dir_.path())) QFile::remove(old);
        QFile::remove(dir_.filePath("data/Zel Show Control/keptcopy.txt"));
        sm().forgetClients();
        if (ends[endAt] == End::DisplayKilled) ASSERT_NO_FATAL_FAILURE(useOwnDisplay());
        else ownDisplay_.reset();
        ASSERT_NO_FATAL_FAILURE(startProgram(true));

        QStringList show = cuesOf(showPath_), file = show;
        std::optional<QStringList> answered;
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            const Step s = steps[chosen[i]];
            if (s == Step::Edit) show << QStringLiteral("%1.00").arg(show.size() + 1);
            if (s == Step::Save || s == Step::LogoutYes) file = show;
            if (s == Step::Checkpoint) answered.reset();
            if (s == Step::LogoutNo || s == Step::LogoutYes) answered = show;
            ASSERT_NO_FATAL_FAILURE(step(s, file));
            // Another program cancelled the logout: the session goes on.
            if ((s == Step::LogoutNo || s == Step::LogoutYes) && i + 1 < chosen.size())
                sm().shutdownCancelled(sm().clients().front());
        }
        const bool unsaved = show != file && (ends[endAt] != End::Manager || answered != show);
        ASSERT_NO_FATAL_FAILURE(endAndExpect(ends[endAt], file, unsaved ? show : QStringList{}, false));
    }
}

// A signal (SIGTERM, SIGHUP, SIGINT): the edits go to a copy of their own,
// never over the show or the automatic backup; a show without edits writes
// nothing.
TEST_F(SessionEndTest, SignalKeepsTheEditsInACopyBesideTheShow) {
    struct Case {
        int signal;
        bool edit;
    };
    const QString record = dir_.filePath("data/Zel Show Control/keptcopy.txt");
    // An automatic backup of an earlier run beside the show.
    QFile backup(backupPathOf(showPath_));
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.write("BACKUP");
    backup.close();
    for (const Case& k : {Case{SIGHUP, true}, Case{SIGINT, false}}) {
        SCOPED_TRACE(k.signal);
        for (const QString& old : keptCopies(dir_.path())) QFile::remove(old);
        QFile::remove(record);
        ASSERT_NO_FATAL_FAILURE(startProgram(false));
        if (k.edit) ASSERT_NO_FATAL_FAILURE(addCue());
        ::kill(static_cast<pid_t>(program_->processId()), k.signal);
        ASSERT_TRUE(waitForExit());
        EXPECT_EQ(program_->exitCode(), 128 + k.signal);
        EXPECT_EQ(bytesOf(showPath_), showBytes_);
        EXPECT_EQ(bytesOf(backupPathOf(showPath_)), QByteArray("BACKUP"));
        EXPECT_TRUE(programLog().contains(QStringLiteral("Shutdown: the ports are closed and the settings stored")))
            << programLog().toStdString();
        const QStringList copies = keptCopies(dir_.path());
        ASSERT_EQ(copies.size(), k.edit ? 1 : 0);
        if (k.edit) {
            EXPECT_TRUE(programLog().contains(QStringLiteral("The show's unsaved edits were kept in ") + copies.front()))
                << programLog().toStdString();
            EXPECT_EQ(cuesOf(copies.front()), (QStringList{"1.00", "2.00", "3.00"}));
        }
        EXPECT_EQ(QFile::exists(record), k.edit);
    }
}

// The next start after SIGTERM with edits says where the copy is, once; a
// second signal on edits of that run keeps a second copy and leaves the
// first as it was, and the start after it names the second.
TEST_F(SessionEndTest, NextStartAfterASignalNamesTheCopyOnceAndASecondSignalKeepsASecondCopy) {
    ASSERT_NO_FATAL_FAILURE(startProgram(false));
    ASSERT_NO_FATAL_FAILURE(addCue());
    ::kill(static_cast<pid_t>(program_->processId()), SIGTERM);
    ASSERT_TRUE(waitForExit());
    ASSERT_EQ(keptCopies(dir_.path()).size(), 1);
    const QString first = keptCopies(dir_.path()).front();
    const QByteArray firstBytes = bytesOf(first);
    EXPECT_EQ(cuesOf(first), (QStringList{"1.00", "2.00", "3.00"}));
    EXPECT_EQ(bytesOf(showPath_), showBytes_);
    ASSERT_NO_FATAL_FAILURE(startProgram(false));
    // Said by the end of the start, when the show is open.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return programLog().contains(QStringLiteral("unsaved edits were kept in ") + first); }, kWaitMs))
        << programLog().toStdString();
    // Edits of this run, and a second signal: a copy of its own.
    ASSERT_NO_FATAL_FAILURE(addCue());
    ASSERT_NO_FATAL_FAILURE(addCue());
    ::kill(static_cast<pid_t>(program_->processId()), SIGINT);
    ASSERT_TRUE(waitForExit());
    const QStringList copies = keptCopies(dir_.path());
    ASSERT_EQ(copies.size(), 2) << copies.join(", ").toStdString();
    EXPECT_EQ(bytesOf(first), firstBytes);
    const QString second = copies.at(copies.indexOf(first) == 0 ? 1 : 0);
    EXPECT_EQ(cuesOf(second), (QStringList{"1.00", "2.00", "3.00", "4.00"}));
    ASSERT_NO_FATAL_FAILURE(startProgram(false));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return programLog().contains(QStringLiteral("unsaved edits were kept in ") + second); }, kWaitMs))
        << programLog().toStdString();
    EXPECT_FALSE(programLog().contains(first)) << "named once";
    // This run has no edits of its own and keeps nothing at its end.
    ::kill(static_cast<pid_t>(program_->processId()), SIGTERM);
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(keptCopies(dir_.path()).size(), 2);
    // Once: nothing is left for a start after this one to tell.
    EXPECT_FALSE(QFile::exists(dir_.filePath("data/Zel Show Control/keptcopy.txt")));
}

// A logout that lets the program ask, with a changed sequence in the
// sequence editor: after the exit question the editor's own; Cancel there
// cancels the logout and keeps the editor with its sequence; at the next
// logout No to both lets the session end, with nothing kept.
TEST_F(SessionEndTest, LogoutAsksTheSequenceEditorTooAndCancelThereCancelsIt) {
    ASSERT_NO_FATAL_FAILURE(startProgram(true));
    ASSERT_NO_FATAL_FAILURE(changeSequence());
    const QString data = dir_.filePath("data/Zel Show Control");
    struct Step {
        const char* what;
        const char* editorKey;
        bool ends;
    };
    for (const Step& k : {Step{"Cancel in the editor's question", "Escape", false}, Step{"No to both", "alt+n", true}}) {
        SCOPED_TRACE(k.what);
        sm().clients().front().events.clear();
        sm().saveYourself(sm().clients().front(), true);
        QString box;
        ASSERT_TRUE(waitForWindow(QStringLiteral("^Exit Zel Show Control$"), &box)) << programLog().toStdString();
        keys(box, {QStringLiteral("alt+n")});
        ASSERT_TRUE(waitForWindow(QStringLiteral("^Zel MIDI List Editor$"), &box)) << programLog().toStdString();
        // The manager is still waiting for the program's answer.
        EXPECT_FALSE(sm().clients().front().has("save-yourself-done success") ||
                     sm().clients().front().has("save-yourself-done failure"));
        keys(box, {QString::fromLatin1(k.editorKey)});
        const std::string done = k.ends ? "save-yourself-done success" : "save-yourself-done failure";
        ASSERT_TRUE(sm().waitFor([&] { return sm().clients().front().has(done); }, kWaitMs)) << programLog().toStdString();
        EXPECT_EQ(sm().clients().front().has("interact-done cancel"), !k.ends);
        if (!k.ends) {
            sm().shutdownCancelled(sm().clients().front());
            // The editor is still open over the frozen program.
            ASSERT_TRUE(waitForWindow(QStringLiteral("play\\.zel")));
            EXPECT_EQ(program_->state(), QProcess::Running);
        }
    }
    sm().die(sm().clients().front());
    ASSERT_TRUE(waitForExit());
    EXPECT_TRUE(keptCopies(data, QStringLiteral("zms")).isEmpty());
    EXPECT_TRUE(keptCopies(dir_.path()).isEmpty());
    EXPECT_EQ(bytesOf(showPath_), showBytes_);
}

// A signal with the show and a sequence in the editor changed: each kept in
// a copy of its own, the show's beside it and the new sequence's in the
// program's folder; the next start names both.
TEST_F(SessionEndTest, SignalKeepsTheChangedSequenceWithTheShowAndTheNextStartNamesBoth) {
    ASSERT_NO_FATAL_FAILURE(startProgram(false));
    ASSERT_NO_FATAL_FAILURE(addCue());
    ASSERT_NO_FATAL_FAILURE(changeSequence());
    ::kill(static_cast<pid_t>(program_->processId()), SIGTERM);
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(program_->exitCode(), 128 + SIGTERM);
    const QStringList sequences = keptCopies(dir_.filePath("data/Zel Show Control"), QStringLiteral("zms"));
    const QStringList shows = keptCopies(dir_.path());
    ASSERT_EQ(sequences.size(), 1) << programLog().toStdString();
    ASSERT_EQ(shows.size(), 1) << programLog().toStdString();
    EXPECT_TRUE(QFileInfo(sequences.front()).fileName().startsWith(QStringLiteral("new sequence (kept ")));
    EXPECT_TRUE(programLog().contains(QStringLiteral("The sequence editor's unsaved sequence was kept in ") +
                                      sequences.front()))
        << programLog().toStdString();
    EXPECT_EQ(cuesOf(shows.front()), (QStringList{"1.00", "2.00", "3.00"}));
    EXPECT_EQ(bytesOf(showPath_), showBytes_);
    ASSERT_NO_FATAL_FAILURE(startProgram(false));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return programLog().contains(QStringLiteral("unsaved edits were kept in these files: ")) &&
                   programLog().contains(sequences.front()) && programLog().contains(shows.front());
        },
        kWaitMs))
        << programLog().toStdString();
}

// A signal while a window of the start waits for the operator (a show
// whose sound card is not there asks for the device configuration): the
// program ends there, its shutdown done, and goes on with nothing the
// shutdown took away (the start's own steps after it among them).
TEST_F(SessionEndTest, ASignalWhileAWindowOfTheStartWaitsEndsTheProgramCleanly) {
    ASSERT_NO_FATAL_FAILURE(writeShow(QStringLiteral("A card that is not there")));
    ASSERT_NO_FATAL_FAILURE(startProgram(false, QStringLiteral("^Device Configuration$")));
    ::kill(static_cast<pid_t>(program_->processId()), SIGTERM);
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(program_->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_->exitCode(), 128 + SIGTERM) << programLog().toStdString();
    EXPECT_TRUE(programLog().contains(QStringLiteral("Shutdown: the ports are closed and the settings stored")))
        << programLog().toStdString();
    for (const char* fault : {"runtime error", "AddressSanitizer"})
        EXPECT_FALSE(programLog().contains(QLatin1String(fault))) << programLog().toStdString();
    EXPECT_EQ(bytesOf(showPath_), showBytes_);
}

// The show of another file, which an opening refuses.
Show elsewhere() {
    Show s;
    appendCue(s, QStringLiteral("1.00"), QStringLiteral("Elsewhere"));
    return s;
}

// An end while the box of a refused opening stands (a later version, a
// damaged, an empty file, one that is no show): at the start, with the file
// on the command line, and mid-show, opened by the operator through Open
// Show over a show of unsaved edits (not saved at Open's question). The
// file being opened is left byte for byte as it was and nothing is written
// beside it; the exit question names the show that was read, and Yes saves
// it to its own file (the new show of the start through Save As, cancelled
// here); an end that cannot ask keeps the operator's edits beside their own
// show, and nothing where none were made.
enum class BoxEnd { Sigterm, LogoutYes, LogoutNo, Immediately, DisplayKilled };
const char* nameOf(BoxEnd e) {
    switch (e) {
    case BoxEnd::Sigterm: return "Sigterm";
    case BoxEnd::LogoutYes: return "LogoutYes";
    case BoxEnd::LogoutNo: return "LogoutNo";
    case BoxEnd::Immediately: return "ShutdownImmediately";
    case BoxEnd::DisplayKilled: return "DisplayKilled";
    }
    return "?";
}
using OpeningBoxCase = std::tuple<RefusedShow, BoxEnd, bool>;  // the file, the end, mid-show

class OpeningBoxEndTest : public SessionEndTest, public testing::WithParamInterface<OpeningBoxCase> {
protected:
    // Open Show over the edited show: No to its question, then the path
    // typed into the open dialog.
    void openThroughDialog(const QString& path) {
        QString main, box, dialog;
        ASSERT_TRUE(waitForWindow(QStringLiteral("play\\.zel"), &main));
        keys(main, {QStringLiteral("ctrl+o")});
        ASSERT_TRUE(waitForWindow(QStringLiteral("^Close File$"), &box)) << programLog().toStdString();
        keys(box, {QStringLiteral("alt+n")});
        ASSERT_TRUE(waitForWindow(QStringLiteral("^Open Show\\.\\.\\.$"), &dialog)) << programLog().toStdString();
        xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
        xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), path});
        xdo({QStringLiteral("key"), QStringLiteral("Return")});
    }
};

TEST_P(OpeningBoxEndTest, AnEndWhileItsBoxStandsLeavesTheFileAndKeepsOnlyTheOperatorsEdits) {
    const RefusedShow refused = std::get<0>(GetParam());
    const BoxEnd end = std::get<1>(GetParam());
    const bool midShow = std::get<2>(GetParam());
    if (end == BoxEnd::DisplayKilled) ASSERT_NO_FATAL_FAILURE(useOwnDisplay());
    ASSERT_TRUE(QDir(dir_.path()).mkpath("other"));
    const QString opened = dir_.filePath("other/newer.zel");
    ASSERT_TRUE(zel::test::writeRefusedShow(refused, opened, elsewhere()));
    const QByteArray openedBytes = bytesOf(opened);
    const QString boxTitle = QStringLiteral("^(Open Show|File Error)$");
    if (midShow) {
        ASSERT_NO_FATAL_FAILURE(startProgram(true));
        ASSERT_NO_FATAL_FAILURE(addCue());
        ASSERT_NO_FATAL_FAILURE(openThroughDialog(opened));
        ASSERT_TRUE(waitForWindow(boxTitle)) << programLog().toStdString();
    } else {
        commandLine_ = opened;
        ASSERT_NO_FATAL_FAILURE(startProgram(true, boxTitle));
        ASSERT_TRUE(sm().waitFor([] { return !sm().clients().empty(); }, kWaitMs)) << programLog().toStdString();
    }
    switch (end) {
    case BoxEnd::Sigterm: ::kill(static_cast<pid_t>(program_->processId()), SIGTERM); break;
    case BoxEnd::Immediately: sm().die(sm().clients().front()); break;
    case BoxEnd::DisplayKilled: display().kill(); break;
    case BoxEnd::LogoutYes:
    case BoxEnd::LogoutNo: {
        sm().clients().front().events.clear();
        sm().saveYourself(sm().clients().front(), true);
        QString question;
        ASSERT_TRUE(waitForWindow(QStringLiteral("^Exit Zel Show Control$"), &question)) << programLog().toStdString();
        keys(question, {end == BoxEnd::LogoutYes ? QStringLiteral("alt+y") : QStringLiteral("alt+n")});
        const bool saveAs = end == BoxEnd::LogoutYes && !midShow;
        if (saveAs) {
            // The new show of the start has no file of its own.
            QString dialog;
            ASSERT_TRUE(waitForWindow(QStringLiteral("^Save Show As\\.\\.\\.$"), &dialog)) << programLog().toStdString();
            keys(dialog, {QStringLiteral("Escape")});
        }
        const std::string done = saveAs ? "save-yourself-done failure" : "save-yourself-done success";
        ASSERT_TRUE(sm().waitFor([&] { return sm().clients().front().has(done); }, kWaitMs))
            << programLog().toStdString();
        if (saveAs) sm().shutdownCancelled(sm().clients().front());
        sm().die(sm().clients().front());
        break;
    }
    }
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(program_->exitStatus(), QProcess::NormalExit) << programLog().toStdString();
    for (const char* fault : {"runtime error", "AddressSanitizer"})
        EXPECT_FALSE(programLog().contains(QLatin1String(fault))) << programLog().toStdString();
    EXPECT_EQ(bytesOf(opened), openedBytes);
    EXPECT_EQ(QDir(dir_.filePath("other")).entryList(QDir::Files), QStringList{"newer.zel"});
    const bool keeps = midShow && end != BoxEnd::LogoutYes && end != BoxEnd::LogoutNo;
    const QStringList copies = keptCopies(dir_.path());
    ASSERT_EQ(copies.size(), keeps ? 1 : 0) << programLog().toStdString();
    if (keeps) EXPECT_EQ(cuesOf(copies.front()), (QStringList{"1.00", "2.00", "3.00"}));
    const QString data = dir_.filePath("data/Zel Show Control");
    EXPECT_TRUE(keptCopies(data).isEmpty()) << programLog().toStdString();
    EXPECT_EQ(QFile::exists(data + QStringLiteral("/keptcopy.txt")), keeps);
    EXPECT_EQ(programLog().contains(QStringLiteral("The show's unsaved edits were kept")), keeps)
        << programLog().toStdString();
    if (midShow && end == BoxEnd::LogoutYes) EXPECT_EQ(cuesOf(showPath_), (QStringList{"1.00", "2.00", "3.00"}));
    else EXPECT_EQ(bytesOf(showPath_), showBytes_);
}

// Every refused file with every end; at the start and mid-show alternately,
// so that each file and each end meets both.
std::vector<OpeningBoxCase> openingBoxCases() {
    std::vector<OpeningBoxCase> cases;
    const RefusedShow files[] = {RefusedShow::LaterVersion, RefusedShow::Damaged, RefusedShow::Empty,
                                 RefusedShow::NotAShow};
    const BoxEnd ends[] = {BoxEnd::Sigterm, BoxEnd::LogoutYes, BoxEnd::LogoutNo, BoxEnd::Immediately,
                           BoxEnd::DisplayKilled};
    for (std::size_t f = 0; f < std::size(files); ++f)
        for (std::size_t e = 0; e < std::size(ends); ++e) cases.emplace_back(files[f], ends[e], (f + e) % 2 == 1);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Boxes, OpeningBoxEndTest, testing::ValuesIn(openingBoxCases()),
                         [](const testing::TestParamInfo<OpeningBoxCase>& info) {
                             return std::string(zel::test::nameOf(std::get<0>(info.param))) + "_" +
                                    nameOf(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "_MidShow" : "_AtTheStart");
                         });

// The session's end at swept moments of the start, with a copy of an earlier
// run's edits waiting to be named: the ending program runs no more of the
// start, so the record of the copy stays, and the next start names it
// (unless this start had named it before its end). Seeded by the run's seed
// (--gtest_random_seed repeats it); each run prints its moment.
TEST_F(SessionEndTest, TheSessionsEndDuringTheStartLeavesTheKeptCopyForTheNextStart) {
    const QString data = dir_.filePath("data/Zel Show Control");
    ASSERT_TRUE(QDir().mkpath(data));
    const QString copy = dir_.filePath("play (kept 2026-12-01 10.00.00).zel");
    ASSERT_TRUE(QDir(dir_.path()).mkpath("other"));
    const QString refused = dir_.filePath("other/newer.zel");
    ASSERT_TRUE(zel::test::writeRefusedShow(RefusedShow::LaterVersion, refused, elsewhere()));
    struct Moment {
        const char* what;
        const char* window;  // shown when the moment begins
        bool refusedFile;    // the start opens the refused file (its box stands)
        int maxDelayMs;
    };
    const Moment moments[] = {
        {"the opening's box", "^Open Show$", true, 0},
        {"the opening's box, a moment later", "^Open Show$", true, 300},
        {"the splash", "^Zel Show Control$", false, 7000},
        {"the splash", "^Zel Show Control$", false, 7000},
        {"the show's name on the main window", "play\\.zel", false, 300},
    };
    const int seed = testing::UnitTest::GetInstance()->random_seed();
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    for (const Moment& m : moments) {
        const int delay = m.maxDelayMs > 0 ? std::uniform_int_distribution<int>(0, m.maxDelayMs)(random) : 0;
        const std::string what = "seed " + std::to_string(seed) + ": " + m.what + " + " + std::to_string(delay) + " ms";
        SCOPED_TRACE(what);
        std::printf("%s\n", what.c_str());
        ASSERT_TRUE(QFile::copy(showPath_, copy) || QFile::exists(copy));
        {
            QFile record(data + QStringLiteral("/keptcopy.txt"));
            ASSERT_TRUE(record.open(QIODevice::WriteOnly));
            record.write((QDir::toNativeSeparators(copy) + QLatin1Char('\n')).toUtf8());
        }
        sm().forgetClients();
        commandLine_ = m.refusedFile ? refused : QString();
        ASSERT_NO_FATAL_FAILURE(startProgram(true, QString::fromLatin1(m.window)));
        ASSERT_TRUE(sm().waitFor([] { return !sm().clients().empty(); }, kWaitMs)) << programLog().toStdString();
        if (delay > 0) sm().waitFor([] { return false; }, delay);
        const QString named = QStringLiteral("unsaved edits were kept in ") + copy;
        // Named before the end: the start had finished.
        const bool namedBefore = programLog().contains(named);
        sm().die(sm().clients().front());
        ASSERT_TRUE(waitForExit());
        EXPECT_EQ(program_->exitStatus(), QProcess::NormalExit) << programLog().toStdString();
        if (namedBefore) continue;
        EXPECT_TRUE(QFile::exists(data + QStringLiteral("/keptcopy.txt"))) << programLog().toStdString();
        commandLine_.clear();
        ASSERT_NO_FATAL_FAILURE(startProgram(false));
        EXPECT_TRUE(QTest::qWaitFor([&] { return programLog().contains(named); }, kWaitMs))
            << programLog().toStdString();
        ::kill(static_cast<pid_t>(program_->processId()), SIGTERM);
        ASSERT_TRUE(waitForExit());
    }
}

}  // namespace
