#include "support/zeltest.h"
#include "ui/zel.h"

#include <QMenuBar>
#include <QToolBar>

using namespace zel;
using zel::test::ZelTest;

namespace {

class ZelWindowTest : public ZelTest {};

TEST_F(ZelWindowTest, MainWindowHasTheEightTopMenusInOrderAndAttachesOnLoad) {
    Zel* z = reg().main<Zel>();
    ASSERT_NE(z, nullptr);
    QStringList names, captions;
    for (QAction* a : z->menuBar()->actions()) {
        captions << a->text();
        names << a->menu()->objectName();
    }
    EXPECT_EQ(names, (QStringList{"mnuFile", "mnuCue", "mnuView", "mnuAudio", "mnuMidi", "mnuTools",
                                  "mnuWindow", "mnuHlp"}));
    EXPECT_EQ(captions,
              (QStringList{"&File", "&Cue", "&View", "&Audio", "&MIDI", "&Tools", "&Window", "&Help"}));
    EXPECT_EQ(z->Toolbar1->objectName(), "Toolbar1");
    EXPECT_EQ(z->vbmod.history(), QStringList{"attach"});
    EXPECT_FALSE(z->isVisible());  // loading never shows a window
}

}  // namespace
