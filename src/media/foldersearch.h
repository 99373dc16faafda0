#pragma once
// The search for a missing file by name in a folder and every folder below
// it, for show validation. Names compare as text, letter case not counting;
// the title is never a pattern.

#include <QString>
#include <functional>

namespace zel::media {

// True when a directory entry's name is the file the title names. A title
// holding "/", "\" or ".." (or an empty one) names no file and matches
// nothing.
bool titleMatches(const QString& entryName, const QString& title);

// Runs after each directory entry, with the folder being listed: lets the
// program's events run and shows progress. false stops the search.
using SearchPump = std::function<bool(const QString& folder)>;

struct TreeSearchResult {
    QString found;        // full path of the first file found; empty when none
    bool stopped = false; // the pump asked to stop before the tree was walked
};

// Depth-first: a folder's own files before its subfolders, subfolders in
// name order; folders whose names begin with "." are passed over and so are
// linked folders (a link could lead back up the tree). A folder that cannot
// be listed is passed over. The first file found wins and ends the search.
TreeSearchResult searchFolderTree(const QString& folder, const QString& fileName, const SearchPump& pump = {});

// The part of a path before its last "/" or "\", without it.
QString folderOfPath(const QString& path);
// The part after the last "/" or "\" (the whole path when it has neither).
QString nameOfPath(const QString& path);
// folder + the native separator + name; no second separator after a
// folder that already ends in one (a root).
QString joinPath(const QString& folder, const QString& name);

}  // namespace zel::media
