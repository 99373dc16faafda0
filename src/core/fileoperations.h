#pragma once
// Reading and writing the show file. Save, Save As and the automatic backup
// write with saveShowFile; opening a show reads with loadShowFile. Neither
// touches windows, sound devices or ports: what a newly read show needs is
// the caller's.

#include "core/records.h"
#include "core/show.h"

#include <QString>
#include <cstdint>

namespace zel::fileOperations {

// Writes `s` to `path`, through a temporary file in the same folder that
// replaces the target only once it is completely written, so a failed save
// leaves the previous file whole. False after the box "Save operation was
// unsuccesful" (count above 32767, folder not writable, disk full, ...).
// The caller captures the window layout into workspaceLayout first.
bool saveShowFile(const QString& path, const Show& s = show());

// Reads the file at `path` into `target`. The file is read into a copy of
// `target` and checked as a whole; only then does the copy replace it, so a
// file that is refused (version box, or "Could not open file " and the path)
// leaves `target` as it was. After a file of an older version, the
// "Backward Compatibility" box. True when the whole file was read.
bool loadShowFile(const QString& path, Show& target = show());
// The same for the show the operator opens: `target` takes the file's path
// and name (showPath, showTitle) in the same swap as its content. Until the
// whole file has been read it keeps its own, also while a box of the read
// stands (whatever runs in that box's loop, a save, a backup, a copy kept
// at an end, the session's question, finds the show that was there).
bool openShowFile(const QString& path, Show& target = show());

// The version of the last file read (0 after a failed read), 1272 after a write.
int16_t showFileVersion();
// The header as last written or read.
const ShowHeader& showHeader();
// Back to no file read or written, as at start.
void forgetLastRead();

}  // namespace zel::fileOperations
