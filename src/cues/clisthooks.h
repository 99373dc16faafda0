#pragma once
// The operations the cue list calls that belong to parts of the program
// built elsewhere. Each is a hook the owning part sets when it is wired;
// until then the call is recorded in the registry's call log under the
// name the operation has in the program, so tests see that it was made.

#include <cstdint>
#include <functional>

namespace zel {

class clist;

struct ClistHooks {
    // The main window's Save As command ("Zel.mnuSaveas_Click"), which the
    // cue list runs after an internal error so the operator can save the
    // show under a new name. Set by the show lifecycle.
    std::function<void()> saveAs;
    // Appends the event rows of the cue at clist::fillCue in the expanded
    // view ("clist.addExpandedRows"): rows through clist::appendRow, one
    // added to clist::fillRow per row. Set by the expanded view.
    std::function<void(clist&)> addExpandedRows;
    // Redraws the selected cue's event rows in place ("clist.editexpanded").
    // Set by the expanded view.
    std::function<void(clist&)> editexpanded;
    // After the selected cue gained one event row ("clist.addexpanded") or
    // lost one ("clist.delexpanded"), and after a given cue lost its trigger
    // row ("clist.removeExItem"): the rows from that cue to the end of the
    // list are filled again. Set by the expanded view.
    std::function<void(clist&)> addexpanded;
    std::function<void(clist&)> delexpanded;
    std::function<void(clist&, int16_t)> removeExItem;
    // Every module window shows the selected cue ("clist.updateModules").
    // Set by the cue list's keys and mouse, which own the row click.
    std::function<void(clist&)> updateModules;
    // Opens the cue editor on the selected cue in edit mode (editMode 2,
    // then "Edit.showedit"). Set by the cue editor.
    std::function<void()> editSelectedCue;
};

// The process-wide hooks; empty ones are recorded instead of run.
ClistHooks& clistHooks();

namespace clisthooks {
void saveAs();
void addExpandedRows(clist& list);
void editexpanded(clist& list);
void addexpanded(clist& list);
void delexpanded(clist& list);
void removeExItem(clist& list, int16_t cue);
void updateModules(clist& list);
void editSelectedCue();
}  // namespace clisthooks

}  // namespace zel
