#pragma once
// A digest of the show as an operator edits it, so that the network link can
// tell whether this machine holds changes that are not in its show file
// without keeping a second copy of the show: SHA-256 over every field, with
// what only a running show changes and what each opening derives again left
// out (the positions and history of the run, the free sequence rows, the
// sequence players, the timecode and act tables, the channel names read from
// the name tables, the audio outputs, the current hot-cue page and button,
// and whether the show counts as saved), and what the windows write back as
// they are shown, which an operator who only looks changes too (the row each
// cue has in the list, the hot-cue window's size and button layout, the
// places and sizes of the windows), and what playing writes back (the
// length of a wave event's file, measured as it plays, and the control a
// media entry's file was last preloaded into).

#include <QByteArray>

namespace zel {

struct Show;

// Equal for two shows exactly when they hold the same edited content (a
// floating-point field compares by its bits).
QByteArray editedContentDigest(const Show& s);
// The same without the busses (the output buss table and the one the next
// set-up opens): what the program's own set-up of the sound devices writes
// into the show is told apart from an operator's edit made meanwhile.
QByteArray editedContentDigestBesideBusses(const Show& s);

}  // namespace zel
