/*
 * Finds a file by name in a folder tree and holds the small path helpers used with it.
 * searchFolderTree starts the recursion in searchBelow, which hands back two separate answers: its
 * return value says whether the walk may go on, and the found parameter carries the hit.
 * titleMatches makes the comparison for each file.
 */
#include "media/foldersearch.h"

#include <QDir>
#include <QFileInfo>

namespace zel::media {

namespace {

int lastSeparator(const QString& path) {
    // Each search gives -1 when its separator is absent, so the larger is the last separator of
    // either kind, or -1 for none.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

// Returns false when the pump asked to stop.
bool searchBelow(const QString& folder, const QString& fileName, const SearchPump& pump, QString& found) {
    const QDir dir(folder);
    // True with nothing found means "carry on", so an unreadable folder does not end the whole
    // search.
    if (!dir.exists() || !dir.isReadable()) return true;
    // The folder's own files first.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& f : files) {
        if (titleMatches(f.fileName(), fileName)) {
            found = f.absoluteFilePath();
            return true;
        }
        if (pump && !pump(folder)) return false;
    }
    const QFileInfoList subs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& d : subs) {
        if (pump && !pump(folder)) return false;
        if (d.fileName().startsWith(QLatin1Char('.')) || d.isSymLink()) continue;
        if (!searchBelow(d.absoluteFilePath(), fileName, pump, found)) return false;
        // A hit below ends this level too, and so each level above it.
        if (!found.isEmpty()) return true;
    }
    return true;
}

}  // namespace

bool titleMatches(const QString& entryName, const QString& title) {
    if (title.isEmpty() || title.contains(QLatin1Char('/')) || title.contains(QLatin1Char('\\')) ||
        title.contains(QLatin1String("..")))
        return false;
    return entryName.compare(title, Qt::CaseInsensitive) == 0;
}

TreeSearchResult searchFolderTree(const QString& folder, const QString& fileName, const SearchPump& pump) {
    TreeSearchResult r;
    if (folder.isEmpty()) return r;
    r.stopped = !searchBelow(folder, fileName, pump, r.found);
    return r;
}

QString folderOfPath(const QString& path) {
    const int at = lastSeparator(path);
    if (at < 0) return QString();
    return at == 0 ? path.left(1) : path.left(at);  // a file in the root keeps the root
}

// With no separator this is mid(-1 + 1), the whole path.
QString nameOfPath(const QString& path) { return path.mid(lastSeparator(path) + 1); }

QString joinPath(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) return folder + name;
    return folder + QDir::separator() + name;
}

}  // namespace zel::media
