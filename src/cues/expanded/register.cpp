/*
 * Connects the expanded view to the cue list window: its rows, its fill position and its redraw,
 * plus the menu command that switches views.
 */
#include "cues/expanded/register.h"

#include "api/iclistview.h"
#include "core/commandtable.h"
#include "core/showevents.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "cues/expanded/expandedview.h"

namespace zel {

void registerExpandedView(WindowRegistry& reg) {
    // Each callback looks the window up when it is called, so the component keeps no reference to
    // it.
    reg.setComponent(WindowId::expandedView, [] {
        return std::make_shared<ExpandedView>([]() -> cues::EventRowList& { return win<IclistView>().eventRowList(); },
                                              [] { return win<IclistView>().fillPosition(); },
                                              [] { win<IclistView>().redrawKeepingPositions(); });
    });
    // View > Expanded Cue List View switches the list between its two views.
    commands().bind(Cmd::mnuQExpand, [] { win<IclistView>().switchView(); });
    tickWithCueListView(Cmd::mnuQExpand);
}

}  // namespace zel
