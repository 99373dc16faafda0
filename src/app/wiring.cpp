#include "app/wiring.h"

#include "core/positions.h"
#include "core/windowregistry.h"
#include "cues/clist.h"
#include "ui/zel.h"

#include <QAction>

namespace zel {

namespace {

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
    };
    for (const Item& item : kItems) {
        QAction* a = main.item(QString::fromLatin1(item.name));
        if (!a) continue;
        main.setItemAvailable(a, true);
        const Command run = item.run;
        QObject::connect(a, &QAction::triggered, &main, [run] {
            try {
                if (clist* list = registry().get<clist>(WindowId::clist)) run(*list);
            } catch (...) {
                // A command reports nothing itself; a failure inside it stops there.
            }
        });
    }
}

}  // namespace

void registerWindows() {
    WindowRegistry& reg = registry();
    reg.setMainWindowFactory([] {
        auto main = std::make_unique<Zel>();
        wireCueListMenu(*main);
        return main;
    });
    reg.setFactory(WindowId::clist, [] { return std::make_unique<clist>(); });
}

}  // namespace zel
