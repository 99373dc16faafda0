// The stand-ins a test binary gets for the windows and modules of the
// subsystems it does not link (tests/fakes: Fakes::standInForUnregistered).
#include "api/idsplayer.h"
#include "api/iserial.h"
#include "api/isoundengine.h"
#include "api/izel.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "fakes/all.h"
#include "fakes/fakewindows.h"
#include "fakes/mainwindow.h"
#include "support/zeltest.h"

#include <QMdiArea>

using namespace zel;
using zel::test::FakeMainWindow;
using zel::test::QuietWindow;
using zel::test::ZelTest;

namespace {

class StandInTest : public ZelTest {};

// Nothing is registered in this binary: every id answers as its fake does,
// windows through a quiet window that implements their interface, modules
// as components; none records into calls().
TEST_F(StandInTest, StandInsAnswerAsTheirFakesAndStayQuiet) {
    EXPECT_EQ(win<ISoundEngine>().countMissingDevices(), -1);
    EXPECT_FALSE(win<ISoundEngine>().dsAvailable());
    win<IDSplayer>().cuePlay(1);
    EXPECT_TRUE(win<IZel>().OpenShow(true));
    win<Iserial>().cueSerial(2);
    win<IButtonBox>().joyEnable();
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(fakes.quietCalls(), (QStringList{"ZelDSound.countMissingDevices", "DSplayer.cuePlay(1)",
                                               "Zel.OpenShow(1)", "serial.cueSerial(2)", "joystick.joyEnable"}));

    // A window's operations are its quiet window's, as a built window's are.
    auto* players = dynamic_cast<QuietWindow*>(reg().window(WindowId::DSplayer));
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(dynamic_cast<IDSplayer*>(players), &win<IDSplayer>());
    // A module has no window, stand-in or not.
    EXPECT_THROW(reg().window(WindowId::ZelDSound), WindowMismatch);
}

// What the test asks for records; the stand-in of the same id stays quiet.
TEST_F(StandInTest, ATestsOwnFakesTakeOverFromTheStandIns) {
    // A stand-in already made before the test asks for its fake gives way too.
    win<IZel>().OpenShow(false);
    auto& players = fakes.use<IDSplayer>();
    fakes.use<IZel>();
    fakes.window(WindowId::MSC);
    win<IDSplayer>().cuePlay(1);
    win<IZel>().OpenShow(false);
    reg().window(WindowId::MSC);
    EXPECT_EQ(&win<IDSplayer>(), &players);
    // The window of the id is still the quiet one; the fake carries the calls.
    dynamic_cast<IDSplayer&>(*reg().window(WindowId::DSplayer)).stopallplayers();
    EXPECT_EQ(calls(), (QStringList{"DSplayer.cuePlay(1)", "Zel.OpenShow(0)", "MSC.load"}));
    EXPECT_EQ(fakes.quietCalls(), (QStringList{"Zel.OpenShow(0)", "DSplayer.stopallplayers"}));
}

// Every tool window can be shown: children in the main window's work area,
// the editors and dialogs on their own, as the real windows are.
TEST_F(StandInTest, EveryToolWindowShowsWhereItsRealWindowWould) {
    const QList<WindowId> topLevel{WindowId::Edit,          WindowId::Settings, WindowId::midiout,
                                   WindowId::midiin,        WindowId::splash,   WindowId::operationsLog,
                                   WindowId::frmAbout,      WindowId::gotocue};
    int children = 0;
    for (int i = 0; i < kWindowCount; ++i) {
        const auto id = static_cast<WindowId>(i);
        if (!hasToolWindow(id)) continue;
        reg().showWindow(id);
        EXPECT_TRUE(reg().windowShown(id)) << windowName(id).toStdString();
        EXPECT_EQ(reg().window(id)->isMdiChild(), !topLevel.contains(id)) << windowName(id).toStdString();
        if (!topLevel.contains(id)) ++children;
        reg().window(id)->setWindowEnabled(false);
        EXPECT_FALSE(reg().window(id)->windowEnabled());
    }
    EXPECT_EQ(reg().mainWindow()->mdiArea()->subWindowList().size(), children);
    EXPECT_TRUE(calls().isEmpty());
}

// What the binary registered is never stood in for: its windows, its
// components and its main window keep their ids.
TEST_F(StandInTest, RegisteredIdsKeepWhatWasRegistered) {
    struct Own : ToolWindow {
        Own() : ToolWindow(WindowId::MSC) {}
    };
    fakes.reset();
    QStringList engineCalls;
    reg().setFactory(WindowId::MSC, [] { return std::make_unique<Own>(); });
    reg().setComponent(WindowId::ZelDSound, [&] { return std::make_shared<test::FakeSoundEngine>(engineCalls); });
    FakeMainWindow::registerAsMainWindow(reg());
    fakes.standInForUnregistered();

    EXPECT_NE(dynamic_cast<Own*>(reg().window(WindowId::MSC)), nullptr);
    win<ISoundEngine>().initDirectSound();
    EXPECT_EQ(engineCalls, QStringList{"ZelDSound.initDirectSound"});
    EXPECT_EQ(dynamic_cast<IZel*>(reg().mainWindow()), &win<IZel>());
    EXPECT_FALSE(reg().componentCreated(WindowId::Zel));
    EXPECT_TRUE(fakes.quietCalls().isEmpty());
    // The ids nothing registered still have their stand-ins.
    win<IDSplayer>().cuePlay(1);
    EXPECT_EQ(fakes.quietCalls(), QStringList{"DSplayer.cuePlay(1)"});
}

}  // namespace
