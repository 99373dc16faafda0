#include "ui/register.h"

#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/processstate.h"
#include "core/settings.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "core/showevents.h"
#include "ui/about.h"
#include "ui/gotocue.h"
#include "ui/hotcues.h"
#include "ui/hotedit.h"
#include "ui/hotsceneview.h"
#include "ui/notepad.h"
#include "ui/oplog.h"
#include "ui/oplogview.h"
#include "ui/splash.h"
#include "ui/transport.h"
#include "ui/startup.h"
#include "ui/zel.h"

#include <stdexcept>

namespace zel {

namespace {

// The program's main window, for the commands that act on it.
Zel& mainZel() {
    Zel* z = registry().main<Zel>();
    if (!z) throw std::logic_error("the main window is not the program's own");
    return *z;
}

// The main window's own commands: the show's lifecycle on the File menu and
// the toolbar, the cue sheet, the backup switch, Quit and the Window menu.
void bindMainWindowCommands() {
    const auto bind = [](std::initializer_list<Cmd> cmds, void (*run)(Zel&)) {
        for (Cmd c : cmds) commands().bind(c, [run] { run(mainZel()); });
    };
    bind({Cmd::mnuNew, Cmd::tbNewShow}, [](Zel& z) { z.mnuNew_Click(); });
    bind({Cmd::mnuNewCue}, [](Zel& z) { z.mnuNewCue_Click(); });
    bind({Cmd::mnuOpen, Cmd::tbOpenShow}, [](Zel& z) { z.mnuOpen_Click(); });
    bind({Cmd::mnuSave, Cmd::tbSaveShow}, [](Zel& z) { z.mnuSave_Click(); });
    bind({Cmd::mnuSaveas}, [](Zel& z) { z.mnuSaveas_Click(); });
    bind({Cmd::mnuClose}, [](Zel& z) { z.mnuClose_Click(); });
    for (int i = 0; i < 4; ++i)
        commands().bind(Zel::kRecentFiles[static_cast<std::size_t>(i)], [i] { mainZel().mnuRecentFile_Click(i + 1); });
    bind({Cmd::mnuAutoSave}, [](Zel& z) { z.mnuAutoSave_Click(); });
    bind({Cmd::mnuPrint, Cmd::tbPrintCueSheet}, [](Zel& z) { z.mnuPrint_Click(); });
    bind({Cmd::mnuPrintText}, [](Zel& z) { z.mnuPrintText_Click(); });
    bind({Cmd::mnuQuit}, [](Zel& z) { z.mnuQuit_Click(); });
    bind({Cmd::mnuTilevert}, [](Zel& z) { z.mnuTilevert_Click(); });
    bind({Cmd::mnuTilehor}, [](Zel& z) { z.mnuTilehor_Click(); });
    bind({Cmd::mnuCascade}, [](Zel& z) { z.mnuCascade_Click(); });
    bind({Cmd::mnuClosewin}, [](Zel& z) { z.mnuClosewin_Click(); });
}

// The windows of ui/: the notepad, the hot cues with their pop-up menu, the
// transport, the simple GO button, About, Goto Cue and the operations log.
void bindUiWindowCommands() {
    bindOpenCommand({Cmd::mnuComments, Cmd::tbShowNotepad}, WindowId::Comments);
    bindOpenCommand({Cmd::mnuHotScene}, WindowId::hotscene);
    bindOpenCommand({Cmd::mnuTransport}, WindowId::transport);
    bindOpenCommand({Cmd::mnuGoButton}, WindowId::goButton);
    untickWhenWindowsClose({Cmd::mnuComments, Cmd::mnuHotScene, Cmd::mnuTransport});
    tickWithLayout({{WindowId::Comments, Cmd::mnuComments},
                    {WindowId::hotscene, Cmd::mnuHotScene},
                    {WindowId::transport, Cmd::mnuTransport},
                    {WindowId::goButton, Cmd::mnuGoButton}});
    commands().bind(Cmd::mnuAbout, [] { showWithoutFlag(WindowId::frmAbout); });
    commands().bind(Cmd::mnuGotoCue, [] { openGotoCue(); });
    // Tools > Operations Log opens the log over the frozen main window.
    commands().bind(Cmd::mnuOpLog, [] { openOperationsLog(); });
    // The "Hot Scenes" pop-up menu's commands on the selected button and the page.
    commands().bind(Cmd::mnuHotAssign, [] { openHotEdit(); });
    const auto hot = [](Cmd cmd, void (HotCues::*op)()) {
        commands().bind(cmd, [op] {
            if (auto* cues = dynamic_cast<HotCues*>(registry().component(WindowId::hotscene))) (cues->*op)();
        });
    };
    hot(Cmd::mnuHotClear, &HotCues::clearAssign);
    hot(Cmd::mnuPageUp, &HotCues::pageup);
    hot(Cmd::mnuPageDown, &HotCues::pagedown);
}

}  // namespace

void registerUi(WindowRegistry& reg) {
    reg.setMainWindowFactory([] { return std::make_unique<Zel>(); });
    bindMainWindowCommands();
    bindUiWindowCommands();
    reg.setFactory(WindowId::splash, [] { return std::make_unique<frmSplash>(); });
    reg.setFactory(WindowId::Comments, [] { return std::make_unique<Comments>(); });
    reg.setFactory(WindowId::frmAbout, [] { return std::make_unique<frmAbout>(); });
    reg.setFactory(WindowId::gotocue, [] { return std::make_unique<gotocue>(); });
    reg.setFactory(WindowId::transport, [] { return std::make_unique<transport>(); });
    reg.setFactory(WindowId::goButton, [] { return std::make_unique<goButton>(); });
    reg.setComponent(WindowId::hotscene, [] { return std::make_shared<HotCues>(); });
    reg.setFactory(WindowId::hotscene, [] {
        return std::make_unique<hotscene>(dynamic_cast<HotCues*>(registry().component(WindowId::hotscene)));
    });
    // The log's lines live in its engine, so logging never needs the window.
    reg.setComponent(WindowId::operationsLog, [] { return std::make_shared<OperationsLog>(); });
    reg.setFactory(WindowId::operationsLog, [] {
        return std::make_unique<operationsLogWindow>(
            dynamic_cast<OperationsLog*>(registry().component(WindowId::operationsLog)));
    });
    addProcessReset("ui.startup", Startup::resetStartState);
}

}  // namespace zel
