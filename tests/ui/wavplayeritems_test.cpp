// The main window's items that follow the wave engine: the WavPlayer menus
// by whether it can play, and the toolbar's output mute; and the program's
// exit, which closes the engine's devices.

#include "audio/engine/enginetest.h"
#include "core/registrycontrols.h"
#include "core/settings.h"
#include "core/show.h"
#include "ui/zel.h"

#include <QAction>
#include <functional>
#include <utility>

namespace zel::test {
namespace {

using namespace ZelDSound;

class WavPlayerItemsTest : public EngineTest {
protected:
    QAction* item(Cmd c) { return reg().main<Zel>()->action(c); }
    void expectItems(bool enabled, bool ticked) {
        for (Cmd c : {Cmd::mnuDsplayer, Cmd::mnuDslist}) {
            EXPECT_EQ(item(c)->isEnabled(), enabled) << item(c)->objectName().toStdString();
            EXPECT_EQ(item(c)->isChecked(), ticked) << item(c)->objectName().toStdString();
        }
    }
};

TEST_F(WavPlayerItemsTest, TheWavPlayerMenusFollowWhetherTheEngineCanPlay) {
    offline().setDevices({});
    initDirectSound();
    expectItems(false, false);

    // A device again: the items come back, unticked until a window opens.
    offline().setDevices({{"Desk Left", "desk_left", 48000}});
    initDirectSound();
    expectItems(true, false);

    // Its windows were open when the show's busses found no device: the
    // windows close and the items lose their ticks.
    for (Cmd c : {Cmd::mnuDsplayer, Cmd::mnuDslist}) item(c)->setChecked(true);
    reg().showWindow(WindowId::DSplayer);
    zel::show().newBussTable = bussTable({});
    EXPECT_EQ(reInitSoundDevices(), 0);
    expectItems(false, false);
    EXPECT_FALSE(reg().windowShown(WindowId::DSplayer));
    EXPECT_TRUE(prompter().boxes().empty());
}

class OutputMuteTest : public WavPlayerItemsTest {
protected:
    void SetUp() override {
        WavPlayerItemsTest::SetUp();
        initDirectSound();
        ASSERT_TRUE(dsAvailable());
    }
};

// The toolbar's MUTEOUT: its picture shows the state, its tooltip the next
// click's effect.
TEST_F(OutputMuteTest, TheToolbarsMuteButtonMutesAndRestores) {
    settings().masterLevel = -2;
    WavePlayers& wp = wavePlayers();
    wp.playerActive[1] = true;
    setPlayerLevel(6, 1);
    QAction* button = item(Cmd::tbMute);
    ASSERT_TRUE(button->isEnabled());
    struct Step {
        bool muted;
        const char* picture;
        const char* tooltip;
        int volume;  // player 1's buffer
    };
    const Step kSteps[] = {{true, "MUTEON", "Un-Mute Audio Outputs", -10000},
                           {false, "MUTEOFF", "Mute Audio Outputs", -800}};
    for (const Step& s : kSteps) {
        button->trigger();
        EXPECT_EQ(outputsMuted(), s.muted);
        EXPECT_EQ(button->property("zelPicture").toString(), s.picture);
        EXPECT_EQ(button->toolTip(), s.tooltip);
        EXPECT_EQ(playerBuffer(1).volume(), s.volume);
        if (s.muted) {
            // A player started while muted stays silent.
            wp.playerActive[2] = true;
            setPlayerLevel(0, 2);
            EXPECT_EQ(playerBuffer(2).volume(), -10000);
        }
    }
    EXPECT_EQ(settings().masterLevel, -2);
    EXPECT_EQ(playerBuffer(2).volume(), -200);
}

// The mute holds through a re-opening of the devices (New Show and Close
// Show start the engine afresh, Open re-opens the show's busses), and exit
// stores the level the mute held, not the mute's -100 dB.
TEST_F(OutputMuteTest, ExitStoresTheSystemLevelTheMuteHeldAndClosesTheDevices) {
    const std::pair<const char*, std::function<void()>> reopenings[] = {
        {"nothing re-opened", [] {}},
        {"new or closed show", [] { initDirectSound(); }},
        {"show opened", [] {
             zel::show().newBussTable = zel::show().bussTable;
             ASSERT_EQ(reInitSoundDevices(), -1);
         }},
    };
    for (const auto& [name, reopen] : reopenings) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        settings().masterLevel = -6;
        wavePlayers().playerActive[1] = true;
        muteOutputs();
        reopen();
        EXPECT_TRUE(outputsMuted());
        setPlayerLevel(0, 1);
        EXPECT_EQ(playerBuffer(1).volume(), -10000);
        zel::show().showTitle.clear();
        prompter().msgAnswers = {MsgAnswer::Yes};

        ASSERT_TRUE(reg().mainWindow()->close());

        EXPECT_TRUE(state().dsDevices.empty());
        EXPECT_TRUE(state().playerBuffers.empty());
        settings() = RegistrySettings{};
        registrycontrols::loadGeneralSettings();
        EXPECT_EQ(settings().masterLevel, -6);
    }
}

}  // namespace
}  // namespace zel::test
