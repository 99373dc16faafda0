#pragma once
#include "api/windowof.h"

#include <cstdint>

namespace zel {

// The expanded cue list: the event rows it shows under each cue of the cue
// list. It works on the cue list window's rows.
class IExpandedView {
public:
    virtual ~IExpandedView() = default;
    // Appends the event rows of the cue at clist::fillCue: rows through
    // clist::appendRow, one added to clist::fillRow per row.
    virtual void addExpandedRows() = 0;
    // Redraws the selected cue's event rows in place.
    virtual void editexpanded() = 0;
    // The same for a given cue (the one an editor began with; the one a
    // deferred refresh recorded).
    virtual void editMIDIExp(int16_t cue) = 0;
    // After the selected cue gained one event row (addexpanded) or lost one
    // (delexpanded), and after a given cue lost its trigger row
    // (removeExItem): the rows from that cue to the end are filled again.
    virtual void addexpanded() = 0;
    virtual void delexpanded() = 0;
    virtual void removeExItem(int16_t cue) = 0;
    // Redraws in place the event rows of the cue at that position of cueList.
    virtual void editSpecifiedCue(int16_t cue) = 0;
};

template <>
inline constexpr WindowId kWindowOf<IExpandedView> = WindowId::expandedView;

}  // namespace zel
