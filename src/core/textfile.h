#pragma once
// Text files the program writes for the operator (cue sheet, operations log):
// ANSI text in Windows-1252, written through a temporary file in the same
// folder that is renamed over the target only once it is complete, so a
// failed write leaves an existing file whole.

#include <QString>

namespace zel {

// False when the file could not be written; the target is then unchanged.
bool writeWindows1252File(const QString& path, const QString& text);

}  // namespace zel
