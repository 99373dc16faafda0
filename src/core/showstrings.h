#pragma once
// Texts the show file can hold. The show file keeps one Windows-1252 byte
// per character, so a character outside that code page is saved as "?": a
// file path with one would no longer lead to its file once the show is
// read back. Paths are therefore checked when a file is attached.

#include <QString>

namespace zel {

// Characters as a box names them: one after another, a blank between.
QString spacedCharacters(const QString& characters);

// The box that refuses to attach a file or folder whose path the show file
// cannot hold, naming the path and the characters.
QString unstorablePathText(const QString& path, const QString& characters);

// True when the show file can hold `path`. Otherwise the box above is
// shown (error icon, OK, `title`), the refusal is logged and false is
// returned: the caller leaves the cue as it was.
bool showCanHoldPath(const QString& path, const QString& title);

}  // namespace zel
