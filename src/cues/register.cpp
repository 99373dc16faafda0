#include "cues/register.h"

#include "core/commandtable.h"
#include "core/declarations.h"
#include "core/mainwindowbase.h"
#include "core/operatoractions.h"
#include "core/processstate.h"
#include "core/settings.h"
#include "core/showevents.h"
#include "core/toolwindow.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/actarrangedialog.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuelistengine.h"
#include "cues/engine/cuemove.h"
#include "cues/engine/cuerows.h"
#include "cues/edit.h"
#include "cues/editstate.h"
#include "cues/renumberdialog.h"

#include <QTreeWidget>
#include <functional>
#include <initializer_list>

namespace zel {

namespace {

// The Cue Columns items and the settings they switch.
struct Column {
    Cmd cmd;
    int16_t RegistrySettings::*value;
};
const Column kColumns[] = {{Cmd::mnuColNum, &RegistrySettings::colCue},
                           {Cmd::mnuColLink, &RegistrySettings::colLink},
                           {Cmd::mnuColTime, &RegistrySettings::colTime},
                           {Cmd::mnuColPage, &RegistrySettings::colPage},
                           {Cmd::mnuColMem, &RegistrySettings::colMem}};

void bindEach(std::initializer_list<Cmd> cmds, const std::function<void()>& run) {
    for (Cmd c : cmds) commands().bind(c, run);
}

// Runs an operation of the list's window (loaded, hidden, if it is not yet).
void bindList(std::initializer_list<Cmd> cmds, void (*run)(clist&)) {
    bindEach(cmds, [run] {
        if (clist* l = cueListWindow()) run(*l);
    });
}

// Runs a cue list operation on its engine; no window is needed.
void bindEngine(std::initializer_list<Cmd> cmds, void (*run)(Iclist&)) {
    bindEach(cmds, [run] { run(win<Iclist>()); });
}

// The main window starts with the list's item ticked (the list comes up
// with the program) and the column items as the settings hold them: 1 or 0,
// anything else leaves the column unticked. One reaction however often the
// room registers.
void tickAtMainWindowLoad() {
    static QMetaObject::Connection reaction;
    QObject::disconnect(reaction);
    reaction = QObject::connect(&showEvents(), &ShowEvents::mainWindowLoaded, &showEvents(), [] {
        attempt([] {
            commands().setTicked(Cmd::mnuCuelist, true);
            const RegistrySettings& st = settings();
            for (const Column& c : kColumns) commands().setTicked(c.cmd, st.*c.value == 1);
        });
    });
}

// The cue list's window, and the Cue menu's management dialogs.
void bindWindowCommands() {
    bindEach({Cmd::mnuCuelist, Cmd::tbShowCuelist}, [] {
        openFromMenu(WindowId::clist, Cmd::mnuCuelist);
        // The Cue menu works while the list is on screen.
        attempt([] {
            if (MainWindowBase* main = registry().loadedMainWindow()) MainWindowBase::setMenuEnabled(main->mnuCue, true);
        });
    });
    commands().bind(Cmd::mnuRearrange, [] { registry().showWindow(WindowId::actArrange); });
    commands().bind(Cmd::mnuRenumber, [] { registry().showWindow(WindowId::renumber); });
    untickWhenWindowsClose({Cmd::mnuCuelist});
    tickAtMainWindowLoad();
    tickWithLayout({{WindowId::clist, Cmd::mnuCuelist}});
}

// Adding, inserting, editing and deleting cues and events.
void bindEditing() {
    bindList({Cmd::mnuAdd, Cmd::mnuQadd}, [](clist& l) { l.AddCue_Click(); });
    bindList({Cmd::mnuInsert, Cmd::mnuQinsert}, [](clist& l) { l.InsertCue_Click(); });
    // Edit Cue acts on a cue row only, not on an event row of the expanded view.
    bindList({Cmd::mnuEditCue}, [](clist& l) {
        const QTreeWidgetItem* item = l.cuelistlv->currentItem();
        if (item && !item->text(cues::colCueNo).isEmpty()) l.EditCue();
    });
    bindList({Cmd::mnuDelete, Cmd::mnuQdelete}, [](clist& l) { l.DeleteCue_Click(); });
    bindList({Cmd::mnuQEdelete}, [](clist& l) {
        if (declarations::msgBox(QStringLiteral("Are you sure you want to delete the selected event?"),
                                 MsgIcon::Question, MsgButtons::YesNo, QStringLiteral("Delete Event")) == MsgAnswer::Yes)
            l.deleteevent();
    });
    bindList({Cmd::mnuRefreshList}, [](clist& l) { l.refreshCuelist(); });
}

// Running the show: GO, the other sends, standby, top of show, stop.
void bindRunning() {
    // F12 and the toolbar's GO only while the list is shown and no editor
    // holds the screen.
    bindEach({Cmd::mnuSendcue, Cmd::tbGo}, [] {
        if (!registry().windowShown(WindowId::clist) || registry().modalOpen) return;
        clist* l = cueListWindow();
        l->cuelistlv->setFocus();
        l->engine().pressGo();
    });
    bindEngine({Cmd::mnuStopCurrent, Cmd::tbStopCurrent}, [](Iclist& l) { l.pressStop(); });
    bindEach({Cmd::mnuGoThisCue, Cmd::tbSendCurrentCue, Cmd::mnuQsendCue}, [] { perform(OperatorAction::goSelected); });
    bindEngine({Cmd::mnuQsendNext}, [](Iclist& l) { l.cueadvance(); });
    bindEngine({Cmd::mnuSendPrev}, [](Iclist& l) { l.cueback(); });
    bindEngine({Cmd::mnuSendCur, Cmd::mnuQsendthis}, [](Iclist& l) { l.SendCurrent(); });
    bindEngine({Cmd::mnuNextAct, Cmd::mnuQNextAct}, [](Iclist& l) { l.nextAct(); });
    bindEngine({Cmd::mnuStandby, Cmd::mnuQstandby}, [](Iclist& l) { l.Standbycue(); });
    bindEngine({Cmd::mnuRestart, Cmd::tbTopOfShow}, [](Iclist& l) { l.RestartShow(); });
}

// Column switches: 1 becomes 0 and anything else 1, the item is ticked for
// 1, then the list re-applies its column widths.
void bindColumns() {
    for (const Column& c : kColumns)
        commands().bind(c.cmd, [c] {
            int16_t& v = settings().*c.value;
            v = v == 1 ? 0 : 1;
            commands().setTicked(c.cmd, v == 1);
            cueListWindow()->Form_Resize();
        });
}

}  // namespace

void registerCues(WindowRegistry& reg) {
    // The engine carries the cue list's operations; the window is its view.
    reg.setComponent(WindowId::clist, [] {
        auto engine = std::make_shared<CueListEngine>();
        engine->setViewShower([] { showCueList(); });
        return engine;
    });
    reg.setFactory(WindowId::clist, [] {
        auto list = std::make_unique<clist>(dynamic_cast<CueListEngine*>(registry().component(WindowId::clist)));
        adoptCueList(list.get());
        return list;
    });
    reg.setFactory(WindowId::Edit, [] { return std::make_unique<Edit>(); });
    reg.setFactory(WindowId::actArrange, [] { return std::make_unique<actArrange>(); });
    reg.setFactory(WindowId::renumber, [] { return std::make_unique<renumber>(); });
    bindWindowCommands();
    bindEditing();
    bindRunning();
    bindColumns();
    // The drag and the editor's hand-over, as a fresh process has them.
    addProcessReset("cues", [] {
        cues::dragState() = cues::DragState{};
        editState() = EditState{};
    });
}

}  // namespace zel
