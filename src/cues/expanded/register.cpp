#include "cues/expanded/register.h"

#include "core/commandtable.h"
#include "core/windowregistry.h"
#include "cues/clist.h"
#include "cues/expanded/expandedview.h"

namespace zel {

void registerExpandedView(WindowRegistry& reg) {
    reg.setComponent(WindowId::expandedView, [] {
        return std::make_shared<ExpandedView>(
            []() -> cues::EventRowList& { return cueList()->eventRowList(); },
            [] {
                clist* l = cueList();
                return std::pair<int16_t&, int16_t&>(l->fillCue, l->fillRow);
            },
            [] { cueList()->redrawKeepingPositions(); });
    });
    // View > Expanded Cue List View switches the list between its two views.
    commands().bind(Cmd::mnuQExpand, [] {
        bool toggle = true;
        cueList()->changeQView(toggle);
    });
}

}  // namespace zel
