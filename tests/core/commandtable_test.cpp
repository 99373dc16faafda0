/*
 * Checks the command table: a command runs through run() only when it has a handler and is
 * enabled, and run() returns whether it was started. A handler's exception is logged as a skipped
 * step and doesn't reach the caller. Observers are told of each change of the enabled or ticked
 * state, and resetProcessState() returns the table to its defaults.
 */
#include "core/commandtable.h"
#include "core/processstate.h"
#include "support/zeltest.h"

#include <stdexcept>
#include <vector>

using namespace zel;
using zel::test::ZelTest;

namespace {

class CommandTableTest : public ZelTest {};

TEST_F(CommandTableTest, ABoundCommandRunsOnlyWhileEnabledAndAnUnboundOneNever) {
    int ran = 0;
    EXPECT_FALSE(commands().run(Cmd::mnuSysLevel));
    commands().bind(Cmd::mnuSysLevel, [&] { ++ran; });
    EXPECT_TRUE(commands().choosable(Cmd::mnuSysLevel));
    EXPECT_TRUE(commands().run(Cmd::mnuSysLevel));
    commands().setEnabled(Cmd::mnuSysLevel, false);
    EXPECT_FALSE(commands().run(Cmd::mnuSysLevel));
    commands().setEnabled(Cmd::mnuSysLevel, true);
    EXPECT_TRUE(commands().run(Cmd::mnuSysLevel));
    EXPECT_EQ(ran, 2);
    // A second handler is refused, so the first can't be replaced unnoticed.
    EXPECT_THROW(commands().bind(Cmd::mnuSysLevel, [] {}), std::logic_error);
}

TEST_F(CommandTableTest, AFailingCommandIsLoggedAndStopsThere) {
    expectSkipped(1);
    commands().bind(Cmd::mnuOpLog, [] { throw std::runtime_error("no log window"); });
    // True means the handler was started, not that it succeeded.
    EXPECT_TRUE(commands().run(Cmd::mnuOpLog));
    ASSERT_EQ(log().skips().size(), 1u);
    EXPECT_EQ(log().skips()[0].what, "no log window");
}

TEST_F(CommandTableTest, ObserversHearEverySetEvenOfTheSameStateAndAResetForgetsAll) {
    std::vector<Cmd> heard;
    const int key = commands().addObserver([&](Cmd c) { heard.push_back(c); });
    commands().setTicked(Cmd::mnuDslist, true);
    // Setting the same state again must notify again, so the list below holds mnuDslist twice.
    commands().setTicked(Cmd::mnuDslist, true);
    commands().setEnabled(Cmd::mnuDsplayer, false);
    EXPECT_EQ(heard, (std::vector<Cmd>{Cmd::mnuDslist, Cmd::mnuDslist, Cmd::mnuDsplayer}));
    EXPECT_TRUE(commands().ticked(Cmd::mnuDslist));
    EXPECT_FALSE(commands().enabled(Cmd::mnuDsplayer));
    commands().removeObserver(key);
    commands().setTicked(Cmd::mnuDslist, false);
    EXPECT_EQ(heard.size(), 3u);

    commands().bind(Cmd::mnuAbout, [] {});
    // The reset drops the binding and makes mnuDsplayer, disabled above, enabled again.
    resetProcessState();
    EXPECT_FALSE(commands().bound(Cmd::mnuAbout));
    EXPECT_TRUE(commands().enabled(Cmd::mnuDsplayer));
}

}  // namespace
