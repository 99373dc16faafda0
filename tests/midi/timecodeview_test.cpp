// The Timecode window over the timecode engine: the time it shows, and its
// closing, which starts the count afresh.

#include "core/commandtable.h"
#include "midi/timecodeview.h"
#include "timecodetest.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QRadioButton>

namespace zel {
namespace {

using test::Timecode;

TEST_F(Timecode, TheWindowShowsTheTimeAndItsClosingStartsTheCountAfresh) {
    registry().showWindow(WindowId::timecode);
    commands().setTicked(Cmd::mnuTimecode, true);
    auto* w = registry().get<timecode>(WindowId::timecode);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Option2->isChecked());
    engine().fframe("61", "02", "03", "04");
    EXPECT_EQ(w->hors->text() + w->mins->text() + w->secs->text() + w->fras->text(), "01020304");
    EXPECT_TRUE(w->Option3->isChecked());
    // Its frame's close box.
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->close();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(registry().windowLoaded(WindowId::timecode));
    EXPECT_FALSE(commands().ticked(Cmd::mnuTimecode));
    EXPECT_EQ(engine().state, TimecodeEngine::State{});
}

}  // namespace
}  // namespace zel
