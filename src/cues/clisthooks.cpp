/*
 * Looks up the expanded view on each call and passes the call on to it.
 */
#include "cues/clisthooks.h"

#include "api/expandedview.h"
#include "core/win.h"

namespace zel::clist_hooks {

void addexpanded() { win<IExpandedView>().addexpanded(); }
void delexpanded() { win<IExpandedView>().delexpanded(); }
void editMIDIExp(int16_t cue) { win<IExpandedView>().editMIDIExp(cue); }

}  // namespace zel::clist_hooks
