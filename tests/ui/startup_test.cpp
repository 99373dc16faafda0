// The program's start: one instance, the splash's two stages on virtual
// time, the command line and the reopening of the last show.

#include "core/fileoperations.h"
#include "core/lifecycle.h"
#include "core/registrycontrols.h"
#include "core/settings.h"
#include "cues/cuelistwindow.h"
#include "cues/showbuilder.h"
#include "platform/instancelock.h"
#include "fakes/all.h"
#include "support/zeltest.h"
#include "ui/splash.h"
#include "ui/startup.h"
#include "ui/zel.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>

using namespace zel;
using zel::test::appendCue;
using zel::test::ZelTest;

namespace {

// Starts the application on virtual time, with a temporary program folder and the test's own
// settings folder, so that a start finds what the test stored there and nothing else. Most tests
// prepare the store, call start(), run the stages and then read the recorded calls and windows.
class StartupTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        // The start's calls to the modules are what these tests read.
        fakes.use<IDSplayer>();
        fakes.use<ISoundEngine>();
        fakes.use<Inetwork>();
        fakes.use<IButtonBox>();
        fakes.use<IEdit>();
        ASSERT_TRUE(dir_.isValid());
    }
    // The lock goes into the settings folder, the same one a test can lock beforehand to play the
    // first instance. The result is false when that lock is already held.
    bool start(const QStringList& args = {}) {
        Startup::StartOptions o;
        o.lockFolder = settingsFolder();
        o.programFolder = dir_.path();
        o.arguments = args;
        return Startup::startApplication(o);
    }
    // Gives null once the splash is unloaded, so a test that goes on to use it has to know that it
    // is still there.
    frmSplash* splash() { return dynamic_cast<frmSplash*>(reg().loadedWindow(WindowId::splash)); }
    // Both stages, then the splash's unload that follows them.
    void runStages() {
        // Two waits of 3000 one after the other. The unload is posted, not done by the timer,
        // hence the event processing afterwards.
        time().advance(6000);
        QCoreApplication::processEvents();
    }
    // The file name doubles as the description of cue 1, so a test can tell from the loaded cue
    // list which file was read. A failed save is recorded but the path is still returned.
    QString writeShow(const QString& name) {
        Show s;
        appendCue(s, "1.00", name);
        const QString p = dir_.filePath(name);
        EXPECT_TRUE(fileOperations::saveShowFile(p, s));
        return p;
    }
    // Settings as a previous run left them in the store.
    void storedSettings(const QString& recent1, bool loadStartup, bool recentOpen) {
        // The values are written through the live settings, which are then put back to their
        // defaults. Whatever a later start acts on must therefore have come from the store.
        settings().recentFile1 = recent1;
        settings().optionsLoadStartup = loadStartup;
        settings().recentOpen = recentOpen;
        registrycontrols::saveGeneralSettings();
        settings() = RegistrySettings{};
    }

    // Program folder of each start and home of the shows written here. QTemporaryDir deletes it
    // together with the fixture.
    QTemporaryDir dir_;
};

TEST_F(StartupTest, ASecondInstanceSaysSoAndEndsWithoutTouchingAnything) {
    // The lock is held in a local until the test ends, so start() meets it on the same folder.
    auto first = InstanceLock::acquire(settingsFolder());
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(start());
    ASSERT_EQ(prompter().boxes().size(), 1u);
    const PromptRecord box = prompter().boxes()[0];
    EXPECT_EQ(box.title, "Zel Load Error");
    EXPECT_EQ(box.text, "Zel already running!");
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    // Neither window exists and the General key has no file: the refusal comes before the start
    // builds or writes these.
    EXPECT_FALSE(reg().mainWindowLoaded());
    EXPECT_FALSE(reg().windowLoaded(WindowId::splash));
    EXPECT_FALSE(QFile::exists(RegKey::filePath(registrycontrols::kGeneralKey)));
}

TEST_F(StartupTest, SplashGivesWayToTheMainWindowAndTheCueListInTwoStages) {
    ASSERT_TRUE(start());
    EXPECT_EQ(show().showPath, dir_.filePath("newshow.zel"));
    EXPECT_EQ(show().showTitle, "newshow.zel");
    EXPECT_TRUE(QFile::exists(RegKey::filePath(registrycontrols::kGeneralKey)));
    ASSERT_NE(splash(), nullptr);
    EXPECT_TRUE(splash()->isVisible());
    EXPECT_EQ(splash()->status->text(), "Initialising DirectSound Engine....");
    Zel* z = reg().main<Zel>();
    EXPECT_FALSE(z->isVisible());
    EXPECT_EQ(z->windowTitle(), "Quorrin - Zel Show Control [" + dir_.filePath("newshow.zel") + "] ");
    // The pattern drops the entries where "load" follows the dot directly. "DSplayer.dsplayerload"
    // stays, since its "load" comes at the end.
    EXPECT_EQ(calls().filter(QRegularExpression("^(ZelDSound|DSplayer)\\.(?!load)")),
              (QStringList{"ZelDSound.initDirectSound", "DSplayer.dsplayerload"}));

    // 2999 and then 1 pin the first wait to exactly 3000: one step earlier the main window must
    // still be hidden.
    time().advance(2999);
    EXPECT_FALSE(z->isVisible());
    time().advance(1);
    EXPECT_TRUE(z->isVisible());
    // Between the stages the main window can be seen but not used; the second stage enables it.
    EXPECT_FALSE(z->isEnabled());
    EXPECT_EQ(splash()->status->text(), "Status: Loading Program Settings....");

    // From here the log holds the second stage's calls alone.
    calls().clear();
    time().advance(3000);
    EXPECT_TRUE(z->isEnabled());
    EXPECT_TRUE(reg().windowShown(WindowId::clist));
    EXPECT_EQ(reg().window(WindowId::clist)->windowTitle(), "Cuelist");
    // The network is off by default; the persistent windows load hidden.
    EXPECT_TRUE(calls().contains("network.disableNetwork"));
    EXPECT_TRUE(calls().contains("joystick.joyDisable"));
    EXPECT_TRUE(calls().contains("Edit.Preload"));
    for (WindowId id : {WindowId::MSC, WindowId::MIDIControl, WindowId::midiin, WindowId::WavPlayer, WindowId::midiSeq,
                        WindowId::timecode, WindowId::extTrig, WindowId::serial, WindowId::Comments}) {
        EXPECT_TRUE(reg().windowLoaded(id)) << windowName(id).toStdString();
        EXPECT_FALSE(reg().windowShown(id));
    }
    EXPECT_FALSE(reg().windowLoaded(WindowId::network));
    EXPECT_TRUE(z->action(Cmd::mnuWav8)->isChecked());
    EXPECT_TRUE(z->action(Cmd::mnuList10)->isChecked());
    EXPECT_TRUE(prompter().boxes().empty());
    // The second stage only posts the splash's unload, so the splash goes when the events are
    // processed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(reg().windowLoaded(WindowId::splash));
}

TEST_F(StartupTest, AKeyOnTheSplashSkipsTheWaitsOnceTheFirstTimerIsArmed) {
    // Before the first timer is armed a key does nothing.
    frmSplash* early = reg().get<frmSplash>(WindowId::splash);
    QTest::keyClick(early, Qt::Key_Space);
    EXPECT_FALSE(early->secondStageRan());
    // Unloaded so that start() makes a splash of its own instead of meeting this one.
    reg().unloadWindow(WindowId::splash);

    ASSERT_TRUE(start());
    QStringList seen;
    // The one key press runs both stages before it returns. The status text read afterwards is
    // still the opening one, so on this way the text of the first stage is not shown.
    QTest::keyClick(splash(), Qt::Key_A);
    seen << splash()->status->text();
    Zel* z = reg().main<Zel>();
    EXPECT_TRUE(splash()->secondStageRan());
    EXPECT_TRUE(z->isVisible());
    EXPECT_TRUE(z->isEnabled());
    EXPECT_TRUE(reg().windowShown(WindowId::clist));
    EXPECT_EQ(seen, QStringList{"Initialising DirectSound Engine...."});
    // The timers were stopped: nothing runs a second time.
    calls().clear();
    QTest::keyClick(splash(), Qt::Key_B);
    // 10000 is well past both waits of 3000. Edit.Preload belongs to the second stage, so its
    // absence shows that the stage did not run again.
    time().advance(10000);
    EXPECT_FALSE(calls().contains("Edit.Preload"));
}

// A box raised during the start (a settings file that cannot be read, say)
// must not open behind the splash, which stays on top of everything.
TEST_F(StartupTest, TheSplashStepsAsideWhileABoxIsOpen) {
    ASSERT_TRUE(start());
    frmSplash* s = splash();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->isVisible());
    {
        // The two boxes overlap. The inner one ends by destruction, without a hide() of its own,
        // and the splash must still stay away because the outer one is open. It returns when the
        // last box has gone.
        QMessageBox first;
        first.show();
        EXPECT_FALSE(s->isVisible());
        {
            QMessageBox second;  // destroyed while still open
            second.show();
        }
        EXPECT_FALSE(s->isVisible());
        first.hide();
    }
    EXPECT_TRUE(s->isVisible());

    // Once the start has finished with it, it does not come back.
    QMessageBox late;
    late.show();
    runStages();
    late.hide();
    // Either outcome will do: the splash already unloaded, or loaded but hidden. What matters is
    // that closing the late box does not show it again.
    EXPECT_TRUE(splash() == nullptr || !splash()->isVisible());
}

TEST_F(StartupTest, ExpandedViewAndNetworkRolesFromTheSettings) {
    settings().expandedView = true;
    settings().nonet = false;
    settings().netmaster = true;
    registrycontrols::saveGeneralSettings();
    // The network role is saved by a call of its own, apart from the General settings. Both saves
    // have to come before the reset to defaults, or the start would see no master role.
    registrycontrols::saveNetworkSettings();
    settings() = RegistrySettings{};
    ASSERT_TRUE(start());
    runStages();
    EXPECT_EQ(reg().window(WindowId::clist)->windowTitle(), "Cuelist (Expanded)");
    EXPECT_TRUE(reg().main<Zel>()->action(Cmd::mnuQExpand)->isChecked());
    EXPECT_TRUE(calls().contains("network.enableMaster"));
}

TEST_F(StartupTest, CommandLineOpensItsShowWithOrWithoutQuotesAndTheLastShowIsNotReopened) {
    const QString last = writeShow("last.zel");
    const QString given = writeShow("my show.zel");
    // One argument, one argument in quotes, and the path cut at its space into pieces such as "my"
    // and "show.zel", which the start has to join again with the space.
    const QStringList lines[] = {{given}, {"\"" + given + "\""}, given.split(' ')};
    for (const QStringList& args : lines) {
        SCOPED_TRACE(args.join('|').toStdString());
        // The start of the round before still holds the lock in this same process; without the
        // release the next start would end as a second instance.
        Startup::releaseInstanceLock();
        reg().reset();
        // With both flags on, the last show would be reopened if the command line did not take
        // precedence.
        storedSettings(last, true, true);
        ASSERT_TRUE(start(args));
        runStages();
        EXPECT_EQ(show().showPath, given);
        EXPECT_EQ(show().showTitle, "my show.zel");
        EXPECT_EQ(show().cueList.at(1).description, "my show.zel");
        EXPECT_EQ(settings().recentFile1, given);
        // Opening the given show puts it at the head of the recent files and moves the stored one
        // down a place.
        EXPECT_EQ(settings().recentFile2, last);
        EXPECT_TRUE(prompter().boxes().empty());
    }
}

TEST_F(StartupTest, LastShowIsReopenedOnlyWhenAskedAndAMovedOneIsReported) {
    const QString last = writeShow("last.zel");
    const QString moved = dir_.filePath("moved.zel");
    struct Case {
        QString recent;
        bool loadStartup, recentOpen;
        QString opened;  // empty: the new show stays
        bool box;
    };
    // A reopening needs a path and both flags; the middle cases each take one of these away and
    // keep the new show without a message. The file named by the last case is never written, so
    // that start tries, fails and reports.
    const Case cases[] = {
        {last, true, true, last, false},
        {last, false, true, "", false},
        {last, true, false, "", false},
        {"", true, true, "", false},
        {moved, true, true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recent.toStdString());
        Startup::releaseInstanceLock();
        reg().reset();
        prompter().clear();
        storedSettings(c.recent, c.loadStartup, c.recentOpen);
        ASSERT_TRUE(start());
        runStages();
        EXPECT_EQ(show().showPath, c.opened.isEmpty() ? dir_.filePath("newshow.zel") : c.opened);
        if (!c.box) {
            EXPECT_TRUE(prompter().boxes().empty());
            continue;
        }
        ASSERT_EQ(prompter().boxes().size(), 1u);
        const PromptRecord box = prompter().boxes()[0];
        EXPECT_EQ(box.text, "Last Show File moved or corrupt!");
        EXPECT_EQ(box.title, "Load Show");
        EXPECT_EQ(box.icon, MsgIcon::Exclamation);
        // The failure switches the flag off. With it off a start reopens nothing and shows no box,
        // as the third case proves.
        EXPECT_FALSE(settings().recentOpen);
        // It reaches the store with the next write of the General key.
        registrycontrols::saveGeneralSettings();
        // Set to true first, so that the false read below can only come from the store.
        settings().recentOpen = true;
        registrycontrols::loadGeneralSettings();
        EXPECT_FALSE(settings().recentOpen);
    }
}

TEST_F(StartupTest, CheckViewMenusTicksKnownValuesAndLeavesOthers) {
    Zel* z = reg().main<Zel>();
    show().playersShown = 12;
    show().listFontSize = 14;
    settings().dsUseProgress = false;
    Startup::checkViewMenus();
    // 5 players and 9 points match no menu item. The second call must leave the ticks of 12 and 14
    // standing and not clear the groups.
    show().playersShown = 5;
    show().listFontSize = 9;
    Startup::checkViewMenus();
    QStringList ticked;
    for (Cmd c : {Cmd::mnuWav4, Cmd::mnuWav8, Cmd::mnuWav12, Cmd::mnuWav16, Cmd::mnuList8, Cmd::mnuList10,
                  Cmd::mnuList12, Cmd::mnuList14, Cmd::mnulist18, Cmd::mnuWavFadeProgress})
        if (z->action(c)->isChecked()) ticked << z->action(c)->objectName();
    // The names come in the order of the loop's list. The fade progress item is missing because
    // its setting is off.
    EXPECT_EQ(ticked, (QStringList{"mnuWav12", "mnuList14"}));
}

}  // namespace
