#pragma once
// The copy of a show with unsaved edits that the program keeps when it is
// ended without anyone to ask (a signal, or the end of the desktop session
// that lets no program ask): written beside the show, never over its file,
// and named to the operator once at the next start.

#include "core/show.h"

#include <QString>

namespace zel::keptCopy {

// Where the copy of `s` goes: the automatic backup's file of a show that
// has a file of its own (opened or saved); for the new show, never saved,
// the backup's file of the new show in the program's folder (the user's
// data folder).
QString pathFor(const Show& s = show());

// Writes `s` to pathFor(s) through a temporary file, with no box (no one is
// there to answer one), and records the path for the next start. The path
// written to, or empty after a failure, which is logged with its reason.
QString keep(const Show& s = show());

// The path the last run recorded, once: the record goes as it is read.
// Empty when none was kept.
QString takeRecorded();
// Drops the record: the operator was asked at the end after all.
void forgetRecorded();

}  // namespace zel::keptCopy
