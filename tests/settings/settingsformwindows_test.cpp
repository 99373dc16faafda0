// The settings rules that reach other rooms' windows and menu items: OK
// switching the sound off closes the line-up tone's window, and the mixing
// room's items follow what OK applied.

#include "settingsformtest.h"

#include "core/commandtable.h"

namespace zel::test {
namespace {

using namespace settingsdlg;

// The items that show the players and a setting follow OK, whichever room binds them.
TEST_F(SettingsFormTest, OkBringsTheWavPlayerItemsBackAndTicksFadeProgress) {
    for (Cmd c : {Cmd::mnuDsplayer, Cmd::mnuDslist}) commands().setEnabled(c, false);
    for (const bool progress : {true, false}) {
        form.inUse.clear();
        ASSERT_TRUE(addDevice(form.inUse, form.avail, avail(QStringLiteral("Desk Left"))));
        form.fadeshowprog = progress;
        commands().setTicked(Cmd::mnuWavFadeProgress, !progress);
        ASSERT_EQ(applyOk(form), OkResult::Closed);
        EXPECT_TRUE(commands().enabled(Cmd::mnuDsplayer));
        EXPECT_TRUE(commands().enabled(Cmd::mnuDslist));
        EXPECT_EQ(commands().ticked(Cmd::mnuWavFadeProgress), progress);
        unloadForm();
        form = loadForm();
    }
}

TEST_F(SettingsFormTest, ThePlaceholderSwitchesTheSoundOff) {
    reg().showWindow(WindowId::toneGenerator);
    form.inUse = {placeholderRow()};
    ASSERT_EQ(applyOk(form), OkResult::Closed);
    EXPECT_FALSE(ZelDSound::dsAvailable());
    EXPECT_EQ(show().bussTable.size(), 2u);
    EXPECT_FALSE(reg().windowShown(WindowId::toneGenerator));
    EXPECT_FALSE(reg().windowLoaded(WindowId::toneGenerator));
    EXPECT_FALSE(reg().windowShown(WindowId::DSplayer));
    EXPECT_FALSE(reg().windowShown(WindowId::dslist));
    EXPECT_FALSE(commands().enabled(Cmd::mnuDsplayer));
    EXPECT_FALSE(commands().enabled(Cmd::mnuDslist));
    EXPECT_TRUE(prompter().boxes().empty());
}

}  // namespace
}  // namespace zel::test
