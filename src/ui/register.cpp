#include "ui/register.h"

#include "api/dsplayer.h"
#include "api/soundengine.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/clist.h"
#include "cues/cuerows.h"
#include "ui/splash.h"
#include "ui/zel.h"

#include <QAction>
#include <functional>
#include <QTreeWidget>

namespace zel {

namespace {

// The main window's commands that open the cue editor, through the cue list.
void wireCueEditing(Zel& z) {
    auto wire = [&z](const char* name, void (*command)()) {
        QAction* a = z.item(QString::fromLatin1(name));
        if (!a) return;
        z.setItemAvailable(a, true);
        QObject::connect(a, &QAction::triggered, &z, [command] { attempt(command); });
    };
    wire("mnuAdd", [] { cueList()->AddCue_Click(); });
    wire("mnuQadd", [] { cueList()->AddCue_Click(); });
    wire("mnuInsert", [] { cueList()->InsertCue_Click(); });
    wire("mnuQinsert", [] { cueList()->InsertCue_Click(); });
    // Edit Cue acts on a cue row only, not on an event row of the expanded view.
    wire("mnuEditCue", [] {
        clist* l = cueList();
        const QTreeWidgetItem* item = l->cuelistlv->currentItem();
        if (item && !item->text(cues::colCueNo).isEmpty()) l->EditCue();
    });
}

// The items of the cue list's pop-up menu that run cue list operations.
void wireCueListMenu(Zel& main) {
    using Command = void (*)(clist&);
    struct Item {
        const char* name;
        Command run;
    };
    static const Item kItems[] = {
        {"mnuQstandby", [](clist& l) { l.Standbycue(); }},
        {"mnuQsendthis", [](clist& l) { l.SendCurrent(); }},
        {"mnuQsendCue",
         [](clist& l) {
             cuePositions().gotoPending = true;
             cuePositions().gotoCueIndex = cuePositions().selectedCue;
             l.cueadvance();
         }},
        {"mnuQsendNext", [](clist& l) { l.cueadvance(); }},
        {"mnuQNextAct", [](clist& l) { l.nextAct(); }},
        {"mnuRefreshList", [](clist& l) { l.refreshCuelist(); }},
        {"mnuQdelete", [](clist& l) { l.DeleteCue_Click(); }},
        {"mnuQEdelete",
         [](clist& l) {
             if (declarations::msgBox(QStringLiteral("Are you sure you want to delete the selected event?"),
                                      MsgIcon::Question, MsgButtons::YesNo,
                                      QStringLiteral("Delete Event")) == MsgAnswer::Yes)
                 l.deleteevent();
         }},
    };
    for (const Item& item : kItems) {
        QAction* a = main.item(QString::fromLatin1(item.name));
        if (!a) continue;
        main.setItemAvailable(a, true);
        const Command run = item.run;
        // A command reports nothing itself; a failure inside it stops there.
        QObject::connect(a, &QAction::triggered, &main, [run] {
            attempt([run] {
                if (clist* list = cueList()) run(*list);
            });
        });
    }
}

// The main window's Cue menu, Stop Current Action, the column switches and
// their toolbar buttons: each runs one operation of the cue list.
void wireCueCommands(Zel& z) {
    auto wire = [&z](QAction* a, std::function<void()> command) {
        if (!a) return;
        z.setItemAvailable(a, true);
        QObject::connect(a, &QAction::triggered, &z, [command] { attempt(command); });
    };
    // F12 and the toolbar's GO are a press and release of Space in the cue
    // list, with its latch and debounce; only while the list is shown and no
    // editor holds the screen.
    auto go = [] {
        if (!registry().windowShown(WindowId::clist) || registry().modalOpen) return;
        clist* l = cueList();
        l->cuelistlv->setFocus();
        l->pressKey(32);
    };
    auto goSelected = [] {
        cuePositions().gotoPending = true;
        cuePositions().gotoCueIndex = cuePositions().selectedCue;
        cueList()->cueadvance();
    };
    auto stop = [] { cueList()->pressKey(27); };
    auto restart = [] { cueList()->RestartShow(); };
    wire(z.item("mnuSendcue"), go);
    wire(z.toolbarButton(32), go);
    wire(z.item("mnuGoThisCue"), goSelected);
    wire(z.toolbarButton(31), goSelected);
    wire(z.item("mnuSendPrev"), [] { cueList()->cueback(); });
    wire(z.item("mnuSendCur"), [] { cueList()->SendCurrent(); });
    wire(z.item("mnuNextAct"), [] { cueList()->nextAct(); });
    wire(z.item("mnuStandby"), [] { cueList()->Standbycue(); });
    wire(z.item("mnuRestart"), restart);
    wire(z.toolbarButton(30), restart);
    wire(z.item("mnuStopCurrent"), stop);
    wire(z.toolbarButton(34), stop);
    wire(z.toolbarButton(24), [] { win<IDSplayer>().completeFades(); });
    // Column switches: 1 becomes 0 and anything else 1, then the list
    // re-applies its column widths.
    struct Column {
        const char* name;
        int16_t RegistrySettings::*value;
    };
    static const Column kColumns[] = {{"mnuColNum", &RegistrySettings::colCue},
                                      {"mnuColLink", &RegistrySettings::colLink},
                                      {"mnuColTime", &RegistrySettings::colTime},
                                      {"mnuColPage", &RegistrySettings::colPage},
                                      {"mnuColMem", &RegistrySettings::colMem}};
    for (const Column& c : kColumns) {
        QAction* a = z.item(QString::fromLatin1(c.name));
        Zel* main = &z;
        wire(a, [main, a, c] {
            int16_t& v = settings().*c.value;
            v = v == 1 ? 0 : 1;
            main->setTick(a, v == 1);
            cueList()->Form_Resize();
        });
    }
}

// The WavPlayer items follow whether the sound engine can play.
void followSoundEngine(Zel& z) {
    Zel* main = &z;
    QObject::connect(&win<ISoundEngine>().events(), &SoundEngineEvents::playersAvailable, &z,
                     [main](bool available, bool closed) {
                         for (const char* name : {"mnuDsplayer", "mnuDslist"}) {
                             QAction* a = main->item(QString::fromLatin1(name));
                             if (!a) continue;
                             if (closed) main->setTick(a, false);
                             main->setItemEnabled(a, available);
                         }
                     });
}

}  // namespace

void registerUi(WindowRegistry& reg) {
    reg.setMainWindowFactory([] {
        auto z = std::make_unique<Zel>();
        wireCueEditing(*z);
        wireCueListMenu(*z);
        wireCueCommands(*z);
        followSoundEngine(*z);
        return z;
    });
    reg.setFactory(WindowId::splash, [] { return std::make_unique<frmSplash>(); });
}

}  // namespace zel
