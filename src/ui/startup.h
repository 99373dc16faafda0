#pragma once
// The program's start: one instance only, the splash, the settings, the
// empty show and the sound engine; then, in the splash's two timed stages,
// the main window and the cue list, the persistent windows loaded hidden,
// the button box and the network, and finally the show named on the command
// line or the last show reopened.

#include <QString>
#include <QStringList>

namespace zel::Startup {

struct StartOptions {
    // Where the lock that marks a running instance lives.
    QString lockFolder;
    // The program's folder, home of the new show "newshow.zel".
    QString programFolder;
    // The program's arguments without its own name: one show path.
    QStringList arguments;
};

// Runs the program start and arms the splash's first timer; the rest of the
// start runs in the splash's timer handlers. False when the program must end
// at once: another instance runs (after the box "Zel already running!"), or
// a step of the start failed (after a box naming it).
bool startApplication(const StartOptions& options);

// Ticks the wave player overview's pop-up menu from playersShown,
// dsUseProgress and listFontSize.
void checkViewMenus();

// The end of the second stage: opens the show named on the command line and
// returns true, or returns false when none was named.
bool openCommandLineShow();
// Reopens the last show when the settings ask for it.
void reopenLastShow();
// When the last run was ended with no one to ask and kept the show's
// unsaved edits in a copy, a notice says where that copy is (once).
void tellKeptCopy();

// The show path the program was started with (empty: none).
const QString& commandLineShowPath();

// Releases the running-instance lock (at the program's end).
void releaseInstanceLock();

// Back to a fresh process: no instance lock held, no command-line show.
void resetStartState();

}  // namespace zel::Startup
