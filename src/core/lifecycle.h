#pragma once
// The pieces of opening, saving and naming a show that need no window: the
// program's folder and the default show, the title of a path, the backup's
// name, the show path given on the command line, the recent-file list, and
// the empty show's audio outputs.

#include "core/settings.h"
#include "core/show.h"
#include "platform/dictionary.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zel {

// The user's own data folder for the program (under the XDG data home, e.g.
// ~/.local/share/Zel Show Control) stands for the program's folder, since
// the folder the program runs from may be a build tree or read-only.
QString userDataFolder();
// The program's folder: the new show lives there until it is saved. Set
// once at start (userDataFolder()); tests may point it elsewhere.
QString& programFolder();
// programFolder() + "/newshow.zel".
QString defaultShowPath();
// Where a file or folder dialog starts: `remembered` (the folder the dialog
// itself keeps, if any) while it exists; else the folder of the open show's
// file; else the user's home folder. Never empty, which the dialog would
// read as the folder the program was started from. The new show that was
// never saved has no folder of its own: its file waits in the program's folder.
QString fileDialogFolder(const QString& remembered = QString());
// Where the Open and Save As dialogs start: they remember the folder of the
// most recent show.
QString showDialogFolder(const RegistrySettings& r);

// The file name part of a path: everything after its last "/" or "\" (a
// show made on another system may carry either), all of it when there is none.
QString titleOfPath(const QString& path);

// Where the automatic backup of a show goes: a trailing ".zel" (any case) is
// replaced by ".zelbak", any other name gets ".zelbak" appended, so the
// backup never lands on an unrelated file.
QString backupPathOf(const QString& showPath);

// The show path named by the program's arguments (without the program's own
// name): the whole of them is one path, so a path with blanks given without
// quotes is joined again; surrounding double quotes are removed. Empty when
// there are no arguments.
QString showPathFromCommandLine(const QStringList& arguments);

// Puts path at the top of the four recent files, newest first. The
// comparison is exact (letter case matters): an entry equal to path moves to
// the top, else the fourth entry drops out. Sets recentOpen.
void pushRecentFile(RegistrySettings& s, const QString& path);
// The four recent entries in order (1..4).
QStringList recentFiles(const RegistrySettings& s);

// The date and time of a show file as the "File Modified:" box shows it, in
// the system's short date-and-time form; empty for a file that is not there.
QString fileTimeText(const QString& path);
QString dateTimeText(const QDateTime& when);

// The network's list of machines: its first entry is the heading
// "Connected machines" under the key "AA".
Dictionary<QString>& connectedMachines();

namespace startup {

// The audio outputs of the empty show: two zeros, the buss table its
// placeholder only, then the sound engine is started again (it opens the
// first sound device as buss 1).
void initAudioOutputs(Show& s = show());
// New Show and Close Show: the arrays, the show-wide settings and the audio
// outputs of the empty show, then every serial port closed and the port
// slots fresh.
void initNewShow(Show& s = show());
// The same, with the show named `path` and `title` as its arrays are
// emptied: whatever runs events after that (the sound engine's start, its
// boxes) finds the empty show under its new name, never under the file of
// the show it replaced.
void initNewShow(Show& s, const QString& path, const QString& title);

}  // namespace startup

}  // namespace zel
