#include "core/windowapi.h"
#include "core/stubwindow.h"
#include "core/windowregistry.h"
#include "support/zeltest.h"

#include <QMdiArea>

using namespace zel;
using zel::test::ZelTest;

namespace {

class RegistryTest : public ZelTest {};

TEST_F(RegistryTest, LoadsOnFirstUseWithoutShowingAndKeepsOneInstance) {
    EXPECT_FALSE(reg().windowLoaded(WindowId::MSC));
    ToolWindow* w = reg().window(WindowId::MSC);
    EXPECT_TRUE(reg().windowLoaded(WindowId::MSC));
    EXPECT_FALSE(reg().windowShown(WindowId::MSC));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(reg().window(WindowId::MSC), w);
    EXPECT_EQ(w->windowTitle(), "MIDI Show Control");
    EXPECT_EQ(reg().callLog(), QStringList{"MSC.load"});
}

TEST_F(RegistryTest, ShowPutsChildrenInTheWorkAreaHideKeepsThemLoaded) {
    reg().showWindow(WindowId::clist);
    EXPECT_TRUE(reg().windowShown(WindowId::clist));
    EXPECT_EQ(reg().mainWindow()->mdiArea()->subWindowList().size(), 1);
    reg().hideWindow(WindowId::clist);
    EXPECT_FALSE(reg().windowShown(WindowId::clist));
    EXPECT_TRUE(reg().windowLoaded(WindowId::clist));
    reg().showWindow(WindowId::clist);
    EXPECT_EQ(reg().mainWindow()->mdiArea()->subWindowList().size(), 1);
    reg().unloadWindow(WindowId::clist);
    EXPECT_FALSE(reg().windowLoaded(WindowId::clist));
    EXPECT_FALSE(reg().windowShown(WindowId::clist));
    EXPECT_TRUE(reg().mainWindow()->mdiArea()->subWindowList().isEmpty());
}

class SelfReachingWindow : public ToolWindow {
public:
    SelfReachingWindow() : ToolWindow(WindowId::timecode) {}
    void onLoad() override { seenSelf = registry().window(WindowId::timecode); }
    ToolWindow* seenSelf = nullptr;
};

class FailingWindow : public ToolWindow {
public:
    FailingWindow() : ToolWindow(WindowId::network) {}
    void onLoad() override { throw std::runtime_error("load failed"); }
};

TEST_F(RegistryTest, LoadHandlerSeesItsOwnInstanceAndAFailedLoadLeavesNothing) {
    reg().setFactory(WindowId::timecode, [] { return std::make_unique<SelfReachingWindow>(); });
    auto* w = reg().get<SelfReachingWindow>(WindowId::timecode);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->seenSelf, w);

    reg().setFactory(WindowId::network, [] { return std::make_unique<FailingWindow>(); });
    EXPECT_THROW(reg().window(WindowId::network), std::runtime_error);
    EXPECT_FALSE(reg().windowLoaded(WindowId::network));
}

}  // namespace

namespace {

TEST_F(RegistryTest, StubsAnswerEveryWindowInterfaceAndLogTheCallsInOrder) {
    reg().clearFactories();
    int16_t row = 7;
    reg().get<IDSplayer>(WindowId::DSplayer)->killcue(row);
    reg().get<IMIDIControl>(WindowId::MIDIControl)->CueMIDI();
    EXPECT_FALSE(reg().get<IDSplayer>(WindowId::DSplayer)->stopcurrentfade());
    reg().get<Inetwork>(WindowId::network)->advance("Q1.00");
    EXPECT_EQ(reg().callLog(), (QStringList{"DSplayer.load", "DSplayer.killcue(7)", "MIDIControl.load",
                                            "MIDIControl.CueMIDI", "DSplayer.stopcurrentfade", "network.load",
                                            "network.advance(Q1.00)"}));
}

}  // namespace
