/*
 * Checks the message boxes and the freezing of windows while something modal is open. A box
 * detaches the main window's vbmod before it opens and attaches it again afterwards, even when the
 * box throws. disableAllWindows() disables the shown windows in table order, except the editors,
 * and then the menus, the toolbar and the modalOpen flag follow. enableAllWindows() reverses this,
 * going by what is shown at that moment. The two treat a failing window differently: the freeze
 * passes the exception on, the release logs it and still frees the main window.
 */
#include "core/declarations.h"
#include "core/mainwindowbase.h"
#include "fakes/fakewindows.h"
#include "support/zeltest.h"

#include <QMenu>
#include <QToolBar>

using namespace zel;
using zel::test::ZelTest;

namespace {

class DeclarationsTest : public ZelTest {
protected:
    MainWindowBase* main() { return reg().mainWindow(); }
    // True only if all the top menus are in the given state. With a mixture it is false for either
    // argument, so allMenus(false) is not the opposite of allMenus(true).
    bool allMenus(bool enabled) {
        for (QMenu* m : main()->topMenus())
            if (MainWindowBase::menuEnabled(m) != enabled) return false;
        return true;
    }
    // Gives access to the failOnDisable and failOnEnable switches. The tests that use it first
    // call fakes.window(id) for that window.
    zel::test::FakeWindow* fakeWindow(WindowId id) { return reg().get<zel::test::FakeWindow>(id); }
};

TEST_F(DeclarationsTest, ShowErrorBuildsTheStandardBoxInsideTheTitleBarPair) {
    struct Case {
        QString location, message, title, expectTitle, expectText;
    };
    // An empty title falls back to the default one, as in the first and third cases. An empty
    // location or message still leaves its label in the text.
    const Case cases[] = {
        {"clist cueback", "Unable to create default view", "", "Zel Show Control",
         "An error has occurred!\r\nModule: clist cueback\r\nError: Unable to create default view"},
        {"Edit cmdOK", "Bad cue", "Add/Edit Cue", "Add/Edit Cue",
         "An error has occurred!\r\nModule: Edit cmdOK\r\nError: Bad cue"},
        {"", "", "", "Zel Show Control", "An error has occurred!\r\nModule: \r\nError: "},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so the history and the boxes of the previous case have to
        // go before the counts below can hold.
        main()->vbmod.clearHistory();
        prompter().clear();
        bool detachedWhileOpen = false;
        // The detached state exists only while the box is open, so it has to be sampled from
        // inside the box.
        prompter().whileOpen = [&](const PromptRecord&) { detachedWhileOpen = !main()->vbmod.attached(); };
        declarations::showError(c.location, c.message, c.title);
        ASSERT_EQ(prompter().boxes().size(), 1u);
        const PromptRecord box = prompter().boxes()[0];
        EXPECT_EQ(box.title, c.expectTitle);
        EXPECT_EQ(box.text, c.expectText);
        EXPECT_EQ(box.icon, MsgIcon::Critical);
        EXPECT_EQ(box.buttons, MsgButtons::OK);
        EXPECT_TRUE(detachedWhileOpen);
        EXPECT_EQ(main()->vbmod.history(), (QStringList{"detach", "attach"}));
        EXPECT_TRUE(main()->vbmod.attached());
        EXPECT_EQ(main()->vbmod.attachedTo(), main()->hWnd());
    }
}

TEST_F(DeclarationsTest, MsgBoxReturnsTheAnswerAndReattachesWhenTheBoxFails) {
    prompter().msgAnswers = {MsgAnswer::No};
    EXPECT_EQ(declarations::msgBox("Sure?", MsgIcon::Question, MsgButtons::YesNo, "T"), MsgAnswer::No);
    EXPECT_TRUE(main()->vbmod.attached());

    // The exception still reaches the caller, so the reattachment has to happen while it passes
    // through.
    prompter().whileOpen = [](const PromptRecord&) { throw std::runtime_error("box failed"); };
    EXPECT_THROW(declarations::msgBox("x", MsgIcon::None, MsgButtons::OK, "T"), std::runtime_error);
    EXPECT_TRUE(main()->vbmod.attached());
}

TEST_F(DeclarationsTest, FreezeWithOnlyTheCueListShown) {
    reg().showWindow(WindowId::clist);
    declarations::disableAllWindows();
    EXPECT_FALSE(reg().window(WindowId::clist)->windowEnabled());
    EXPECT_TRUE(reg().modalOpen);
    EXPECT_TRUE(allMenus(false));
    EXPECT_FALSE(main()->Toolbar1->isEnabled());
    // The freeze must ask whether a window is loaded before touching it, since fetching one from
    // the registry would load it.
    for (int i = 0; i < kWindowCount; ++i) {
        auto id = static_cast<WindowId>(i);
        if (id != WindowId::clist) {
            EXPECT_FALSE(reg().windowLoaded(id)) << windowName(id).toStdString();
        }
    }

    declarations::enableAllWindows();
    EXPECT_TRUE(reg().window(WindowId::clist)->windowEnabled());
    EXPECT_FALSE(reg().modalOpen);
    EXPECT_TRUE(allMenus(true));
    EXPECT_TRUE(main()->Toolbar1->isEnabled());
}

TEST_F(DeclarationsTest, ReleaseUsesTheShownFlagsAtReleaseTime) {
    reg().showWindow(WindowId::clist);
    reg().showWindow(WindowId::DSplayer);
    declarations::disableAllWindows();
    // DSplayer is hidden while frozen; MSC is shown while frozen (disabled by hand).
    reg().hideWindow(WindowId::DSplayer);
    // MSC was not shown when the freeze ran, so it is disabled by hand to give the release
    // something to change.
    reg().showWindow(WindowId::MSC);
    reg().window(WindowId::MSC)->setWindowEnabled(false);
    declarations::enableAllWindows();
    // DSplayer was frozen but is no longer shown, so it stays disabled. MSC was never frozen but
    // is shown, so it is enabled.
    EXPECT_FALSE(reg().window(WindowId::DSplayer)->windowEnabled());
    EXPECT_TRUE(reg().window(WindowId::MSC)->windowEnabled());
}

TEST_F(DeclarationsTest, CueMenuStaysDisabledWithoutTheCueList) {
    // Only the serial window is shown. The release ties mnuCue to the cue list and enables the
    // other menus regardless.
    reg().showWindow(WindowId::serial);
    declarations::disableAllWindows();
    declarations::enableAllWindows();
    EXPECT_FALSE(MainWindowBase::menuEnabled(main()->mnuCue));
    for (QMenu* m : main()->topMenus())
        if (m != main()->mnuCue) {
            EXPECT_TRUE(MainWindowBase::menuEnabled(m)) << m->objectName().toStdString();
        }
}

TEST_F(DeclarationsTest, EditorsAreNeverFrozen) {
    for (WindowId id : {WindowId::Edit, WindowId::Settings, WindowId::waveDisplay, WindowId::clist})
        reg().showWindow(id);
    declarations::disableAllWindows();
    EXPECT_TRUE(reg().window(WindowId::Edit)->windowEnabled());
    EXPECT_TRUE(reg().window(WindowId::Settings)->windowEnabled());
    EXPECT_TRUE(reg().window(WindowId::waveDisplay)->windowEnabled());
    // The cue list shows that the freeze really ran. Without it, the three checks above would also
    // pass if nothing had been frozen.
    EXPECT_FALSE(reg().window(WindowId::clist)->windowEnabled());
}

TEST_F(DeclarationsTest, FreezeVisitsWindowsInTableOrderAndKeepsNoCount) {
    // They are shown in a different order from the one expected below, so the result can't come
    // from the order of showing.
    for (WindowId id : {WindowId::machineControl, WindowId::bussRemap, WindowId::serial}) {
        fakes.window(id);
        reg().showWindow(id);
    }
    // Drops the calls recorded while the windows were created and shown.
    calls().clear();
    declarations::disableAllWindows();
    // A second freeze on top of the first. One release below undoes both, so callers can't nest
    // freezes and count on the inner release leaving the outer one in force.
    declarations::disableAllWindows();
    // Only the first three calls are compared, which are those of the first freeze.
    EXPECT_EQ(calls().mid(0, 3),
              (QStringList{"bussRemap.disable", "serial.disable", "machineControl.disable"}));
    declarations::enableAllWindows();
    EXPECT_FALSE(reg().modalOpen);
    EXPECT_TRUE(reg().window(WindowId::serial)->windowEnabled());
    EXPECT_TRUE(MainWindowBase::menuEnabled(main()->mnuFile));
}

TEST_F(DeclarationsTest, FreezeFailureStopsAndLeavesMenusAndFlagAlone) {
    fakes.window(WindowId::clist);  // so it can be told to fail
    for (WindowId id : {WindowId::bussRemap, WindowId::clist, WindowId::serial}) reg().showWindow(id);
    fakeWindow(WindowId::clist)->failOnDisable = true;
    // Windows are handled in the order bussRemap, clist, serial. The failure at clist comes before
    // the menus, toolbar and modalOpen are touched, and bussRemap is not enabled again.
    EXPECT_THROW(declarations::disableAllWindows(), zel::test::WindowFailure);
    EXPECT_FALSE(reg().window(WindowId::bussRemap)->windowEnabled());  // disabled before the failure
    EXPECT_TRUE(reg().window(WindowId::serial)->windowEnabled());     // never reached
    EXPECT_FALSE(reg().modalOpen);
    EXPECT_TRUE(allMenus(true));
    EXPECT_TRUE(main()->Toolbar1->isEnabled());
}

TEST_F(DeclarationsTest, ReleaseFailureAbandonsTheListButFreesTheMainWindow) {
    expectSkipped(1);
    fakes.window(WindowId::clist);  // so it can be told to fail
    for (WindowId id : {WindowId::bussRemap, WindowId::clist, WindowId::serial}) reg().showWindow(id);
    declarations::disableAllWindows();
    // Set after the freeze, so that only the release fails.
    fakeWindow(WindowId::clist)->failOnEnable = true;
    // The failure is caught and logged, which is the one skip announced at the top. The rest of
    // the window list is given up, but the menus, the toolbar and modalOpen are still released, so
    // the user can reach the main window again.
    EXPECT_NO_THROW(declarations::enableAllWindows());
    EXPECT_TRUE(reg().window(WindowId::bussRemap)->windowEnabled());
    EXPECT_FALSE(reg().window(WindowId::serial)->windowEnabled());  // abandoned after the failure
    EXPECT_FALSE(reg().modalOpen);
    EXPECT_TRUE(allMenus(true));
    EXPECT_TRUE(main()->Toolbar1->isEnabled());
}

}  // namespace
