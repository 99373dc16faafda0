#pragma once
// Announces that the show in memory was replaced as a whole (New Show, Open
// Show, Close Show, New Cuelist), so that a window holding a slot or a cue
// of the old show (an editor in the middle of an edit) lets go of it; and
// the other show-wide moments the rooms follow with their own items.

#include "api/windowid.h"
#include "core/commands.h"

#include "core/records.h"

#include <QObject>
#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace zel {

struct Show;

class ShowEvents : public QObject {
    Q_OBJECT
signals:
    // Before the arrays of the process's show are rebuilt or replaced by a
    // file's: what still runs on the old show's rows (a playing player)
    // stops while they are there to read.
    void aboutToReplace();
    // After the arrays of the process's show were rebuilt or read from a file.
    void replaced();
    // A show read from its file has finished opening: every step after the
    // read has run, or the opening stopped at one that failed. The show in
    // memory is as the opening leaves it (a step derives more of it, such as
    // a MIDI port that could not be opened).
    void opened();
    // The process's show was written to its own file (not a backup).
    void saved();
    // The program is about to write into the process's show by itself, and
    // has done so (OwnWrite): a set-up no operator asked for.
    void ownWriteBegins();
    void ownWriteEnded();
    // The program has just written into the process's show's busses by
    // itself (writeBussesAsProgram): they were `before` and `newBefore`.
    void programWroteBusses(const std::vector<BussEntry>& before, const std::vector<BussEntry>& newBefore);
    // The show's windows were closed (hidden or destroyed), as by Close
    // Windows and before a new or opened show: each room unticks the menu
    // items of its own windows.
    void windowsClosed();
    // The settings dialog wrote its options to the process's settings: a
    // room whose item shows a setting ticks it anew.
    void settingsApplied();
    // The main window loaded: the rooms set the items it starts with.
    void mainWindowLoaded();
    // A show's layout was applied to a window: shown or not.
    void layoutApplied(WindowId window, bool shown);
    // The cue list shows its expanded view (true) or its plain one.
    void cueListViewChanged(bool expanded);
};

ShowEvents& showEvents();

// Emits replaced() when s is the process's show (a staging copy is not).
void announceShowReplaced(const Show& s);
// Emits aboutToReplace() when s is the process's show.
void announceShowReplacing(const Show& s);
// Emits saved() when s is the process's show and path its own file.
void announceShowSaved(const Show& s, const QString& path);

// While one lives, what the program writes into the process's show by
// itself is no edit of the operator's: a show that had none before it has
// none after it (a new or closed show as the program names and sets it up;
// its writes into the busses are marked where they are made instead, see
// writeBussesAsProgram). Only the outermost of nested ones is announced; a
// box opened meanwhile ends it while it stands (what changes then is the
// operator's), and it goes on once the box is answered.
class OwnWrite {
public:
    OwnWrite();
    ~OwnWrite();
    OwnWrite(const OwnWrite&) = delete;
    OwnWrite& operator=(const OwnWrite&) = delete;
};

// The program writes into the busses of `s` by itself (the device it finds
// for a buss, its first device made buss 1): `write` runs at once, with no
// events run inside it, and whatever it changes is marked as the program's
// at its source, whenever it runs (while a box stands, while a show opens).
// For the process's show, programWroteBusses() then tells what they were.
void writeBussesAsProgram(Show& s, const std::function<void()>& write);

// The state a show's busses were saved in (`saved`) follows the program's
// own write of them, from `before` to `after`: each field the write changed
// that was still as saved takes the written value, and a field the operator
// had edited stays edited. A table whose length the operator changed keeps
// its saved state.
void followProgramsWrite(std::vector<BussEntry>& saved, const std::vector<BussEntry>& before,
                         const std::vector<BussEntry>& after);

// A box (or a window as modal as one) opens or is answered: the boxes
// of the program go through these (declarations::beginMsgBox).
void announceBoxOpens();
void announceBoxCloses();

// For the room that binds the items: they lose their tick on windowsClosed().
// One reaction per item however often the room registers.
void untickWhenWindowsClose(std::initializer_list<Cmd> items);

// For the room that binds the items of its windows: each is ticked as a
// show's layout shows its window or not. One reaction per item however
// often the room registers.
void tickWithLayout(std::initializer_list<std::pair<WindowId, Cmd>> items);

// For the room that binds the item of the cue list's expanded view: it is
// ticked while that view shows. One reaction however often the room
// registers.
void tickWithCueListView(Cmd item);

}  // namespace zel
