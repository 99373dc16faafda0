#include "ui/register.h"

#include "api/dslist.h"
#include "api/dsplayer.h"
#include "core/show.h"
#include "api/soundengine.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/processstate.h"
#include "core/settings.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/clist.h"
#include "cues/cuerows.h"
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

#include <QAction>
#include <functional>
#include <QTreeWidget>

namespace zel {

namespace {

// The main window's commands that open the cue editor, through the cue list.
void wireCueEditing(Zel& z) {
    auto wire = [&z](Cmd cmd, void (*command)()) {
        QAction* a = z.action(cmd);
        z.setItemAvailable(a, true);
        QObject::connect(a, &QAction::triggered, &z, [command] { attempt(command); });
    };
    wire(Cmd::mnuAdd, [] { cueList()->AddCue_Click(); });
    wire(Cmd::mnuQadd, [] { cueList()->AddCue_Click(); });
    wire(Cmd::mnuInsert, [] { cueList()->InsertCue_Click(); });
    wire(Cmd::mnuQinsert, [] { cueList()->InsertCue_Click(); });
    // Edit Cue acts on a cue row only, not on an event row of the expanded view.
    wire(Cmd::mnuEditCue, [] {
        clist* l = cueList();
        const QTreeWidgetItem* item = l->cuelistlv->currentItem();
        if (item && !item->text(cues::colCueNo).isEmpty()) l->EditCue();
    });
}

// The items of the cue list's pop-up menu that run cue list operations.
void wireCueListMenu(Zel& main) {
    using Command = void (*)(clist&);
    struct Item {
        Cmd cmd;
        Command run;
    };
    static const Item kItems[] = {
        {Cmd::mnuQstandby, [](clist& l) { l.Standbycue(); }},
        {Cmd::mnuQsendthis, [](clist& l) { l.SendCurrent(); }},
        {Cmd::mnuQsendNext, [](clist& l) { l.cueadvance(); }},
        {Cmd::mnuQNextAct, [](clist& l) { l.nextAct(); }},
        {Cmd::mnuRefreshList, [](clist& l) { l.refreshCuelist(); }},
        {Cmd::mnuQdelete, [](clist& l) { l.DeleteCue_Click(); }},
        {Cmd::mnuQEdelete,
         [](clist& l) {
             if (declarations::msgBox(QStringLiteral("Are you sure you want to delete the selected event?"),
                                      MsgIcon::Question, MsgButtons::YesNo,
                                      QStringLiteral("Delete Event")) == MsgAnswer::Yes)
                 l.deleteevent();
         }},
    };
    Zel* z = &main;
    main.setItemAvailable(main.action(Cmd::mnuQsendCue), true);
    QObject::connect(main.action(Cmd::mnuQsendCue), &QAction::triggered, &main,
                     [z] { attempt([z] { z->mnuQsendcue_click(); }); });
    for (const Item& item : kItems) {
        QAction* a = main.action(item.cmd);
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
        l->pressGo();
    };
    Zel* main = &z;
    auto goSelected = [main] { main->mnuQsendcue_click(); };
    auto stop = [] { cueList()->pressStop(); };
    auto restart = [] { cueList()->RestartShow(); };
    wire(z.action(Cmd::mnuSendcue), go);
    wire(z.action(Cmd::tbGo), go);
    wire(z.action(Cmd::mnuGoThisCue), goSelected);
    wire(z.action(Cmd::tbSendCurrentCue), goSelected);
    wire(z.action(Cmd::mnuSendPrev), [] { cueList()->cueback(); });
    wire(z.action(Cmd::mnuSendCur), [] { cueList()->SendCurrent(); });
    wire(z.action(Cmd::mnuNextAct), [] { cueList()->nextAct(); });
    wire(z.action(Cmd::mnuStandby), [] { cueList()->Standbycue(); });
    wire(z.action(Cmd::mnuRestart), restart);
    wire(z.action(Cmd::tbTopOfShow), restart);
    wire(z.action(Cmd::mnuStopCurrent), stop);
    wire(z.action(Cmd::tbStopCurrent), stop);
    wire(z.action(Cmd::tbCompleteFades), [] { win<IDSplayer>().completeFades(); });
    // Column switches: 1 becomes 0 and anything else 1, then the list
    // re-applies its column widths.
    struct Column {
        Cmd cmd;
        int16_t RegistrySettings::*value;
    };
    static const Column kColumns[] = {{Cmd::mnuColNum, &RegistrySettings::colCue},
                                      {Cmd::mnuColLink, &RegistrySettings::colLink},
                                      {Cmd::mnuColTime, &RegistrySettings::colTime},
                                      {Cmd::mnuColPage, &RegistrySettings::colPage},
                                      {Cmd::mnuColMem, &RegistrySettings::colMem}};
    for (const Column& c : kColumns) {
        QAction* a = z.action(c.cmd);
        wire(a, [main, a, c] {
            int16_t& v = settings().*c.value;
            v = v == 1 ? 0 : 1;
            main->setTick(a, v == 1);
            cueList()->Form_Resize();
        });
    }
    // The view switch, once the expanded view is part of the program.
    if (registry().component(WindowId::expandedView))
        wire(z.action(Cmd::mnuQExpand), [] {
            bool toggle = true;
            cueList()->changeQView(toggle);
        });
}

// The WavPlayer overview's pop-up menus: the rows and font of the overview,
// which belong to the show, and the commands on one player.
void wireOverviewMenus(Zel& z) {
    auto wire = [&z](Cmd cmd, std::function<void()> command) {
        QAction* a = z.action(cmd);
        z.setItemAvailable(a, true);
        QObject::connect(a, &QAction::triggered, &z, [command] { attempt(command); });
    };
    auto redraw = [] {
        attempt([] { Startup::checkViewMenus(); });
        attempt([] { win<Idslist>().redrawDSlist(); });
    };
    const std::pair<Cmd, int16_t> players[] = {
        {Cmd::mnuWav4, 4}, {Cmd::mnuWav8, 8}, {Cmd::mnuWav12, 12}, {Cmd::mnuWav16, 16}};
    for (const auto& [cmd, count] : players)
        wire(cmd, [count, redraw] {
            show().playersShown = count;
            redraw();
        });
    const std::pair<Cmd, float> fonts[] = {
        {Cmd::mnuList8, 8.0f}, {Cmd::mnuList10, 10.0f}, {Cmd::mnuList12, 12.0f}, {Cmd::mnuList14, 14.0f},
        {Cmd::mnulist18, 18.0f}};
    for (const auto& [cmd, points] : fonts)
        wire(cmd, [points, redraw] {
            show().listFontSize = points;
            redraw();
        });
    // Nothing is redrawn: the overview reads it at its next position update.
    QAction* progress = z.action(Cmd::mnuWavFadeProgress);
    Zel* main = &z;
    wire(Cmd::mnuWavFadeProgress, [main, progress] {
        bool& on = settings().dsUseProgress;
        on = !on;
        main->setTick(progress, on);
    });
    wire(Cmd::mnuStopOver, [] { win<Idslist>().menuStop(); });
    wire(Cmd::mnuPauseOver, [] { win<Idslist>().menuPause(); });
    wire(Cmd::mnuFadeOver, [] { win<Idslist>().menuFade(); });
    wire(Cmd::mnuCancelFadeOver, [] { win<Idslist>().cancelFade(); });
}

// The WavPlayer items follow whether the sound engine can play.
void followSoundEngine(Zel& z) {
    Zel* main = &z;
    QObject::connect(&win<ISoundEngine>().events(), &SoundEngineEvents::playersAvailable, &z,
                     [main](bool available, bool closed) {
                         for (Cmd c : {Cmd::mnuDsplayer, Cmd::mnuDslist}) {
                             if (closed) main->setCommandTicked(c, false);
                             main->setCommandEnabled(c, available);
                         }
                     });
}

// Tools > Operations Log opens the log over the frozen main window.
void wireOperationsLog(Zel& z) {
    QAction* a = z.action(Cmd::mnuOpLog);
    z.setItemAvailable(a, true);
    QObject::connect(a, &QAction::triggered, &z, [] { attempt(openOperationsLog); });
}

// The "Hot Scenes" pop-up menu's commands on the selected button and the page.
void wireHotCuesMenu(Zel& z) {
    auto wire = [&z](Cmd cmd, void (HotCues::*op)()) {
        QAction* a = z.action(cmd);
        z.setItemAvailable(a, true);
        QObject::connect(a, &QAction::triggered, &z, [op] {
            attempt([op] {
                if (auto* hot = dynamic_cast<HotCues*>(registry().component(WindowId::hotscene))) (hot->*op)();
            });
        });
    };
    QAction* assign = z.action(Cmd::mnuHotAssign);
    z.setItemAvailable(assign, true);
    QObject::connect(assign, &QAction::triggered, &z, [] { attempt([] { openHotEdit(); }); });
    wire(Cmd::mnuHotClear, &HotCues::clearAssign);
    wire(Cmd::mnuPageUp, &HotCues::pageup);
    wire(Cmd::mnuPageDown, &HotCues::pagedown);
}

}  // namespace

void registerUi(WindowRegistry& reg) {
    reg.setMainWindowFactory([] {
        auto z = std::make_unique<Zel>();
        wireCueEditing(*z);
        wireCueListMenu(*z);
        wireCueCommands(*z);
        wireOverviewMenus(*z);
        followSoundEngine(*z);
        wireOperationsLog(*z);
        wireHotCuesMenu(*z);
        return z;
    });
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
