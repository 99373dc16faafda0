#include "cues/expanded/register.h"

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
}

}  // namespace zel
