#pragma once
// The show's media files as the Media Files In Show window lists, prints,
// copies and re-points them. No widgets: the window reads and drives this.

#include "core/show.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace zel {
class PrintSink;
}

namespace zel::media {

// One row of the list: cue number (or ordinal), path, size text, rate text.
struct MediaRow {
    QString cue;
    QString path;
    QString size;
    QString rate;
};

// Bytes / 1024 rounded down, then "KB"; "????" for a size that cannot be read.
QString sizeText(qint64 bytes);
QString filesInUseText(int count);
QString storageText(qint64 totalBytes);

struct MediaList {
    std::vector<MediaRow> rows;
    QStringList usedFiles;  // distinct paths whose size was read, first met first (case counts)
    qint64 totalBytes = 0;
};

// Runs after each listed row: the window shows it and lets events run.
using RowPump = std::function<void(const MediaList& soFar)>;

// The list by cue: the running order from the header cue (cues marked
// "Jump Over" included), each cue's media-player entry, then its wave events
// with a title, players in ascending order.
MediaList buildByCue(const Show& s, const RowPump& afterRow = {});
// The view of files only: the distinct files numbered "1.", "2." ..., sizes
// and rates read again now ("????" for a file that cannot be read).
std::vector<MediaRow> filesOnlyRows(const QStringList& usedFiles);

// ---- Copy -----------------------------------------------------------------

struct CopyJob {
    QString source;
    QString target;
};

struct CopyPlan {
    // Two files of one name: the copy is refused (the remap would point both
    // entries at one file). Empty when there is no clash.
    QString clashFirst;
    QString clashSecond;
    std::vector<CopyJob> jobs;  // files to copy (a source that is its own target is left out)
    QStringList replaces;       // targets that exist with other contents
};

CopyPlan planCopy(const QStringList& usedFiles, const QString& folder);

enum class CopyOutcome { Copied, Failed, Cancelled };

// Copies in chunks to a temporary name beside the target and renames it at
// the end, so a failed or cancelled copy leaves no half file. `between`
// runs after each chunk (events, progress); false cancels.
CopyOutcome copyInChunks(const CopyJob& job, const std::function<bool()>& between = {},
                         qint64 chunkBytes = 1 << 20);

// Points every media-player entry and wave event (with a title) of the
// running order at folder + its title, but only where that file exists.
// Returns the number of entries re-pointed.
int remapFiles(Show& s, const QString& folder);

// ---- Print ----------------------------------------------------------------

struct MediaPrint {
    QString showTitle;
    std::array<QString, 4> headers;
    std::array<int, 4> widthsTwips{};
    std::vector<MediaRow> rows;
    QString filesInUse;
    QString storage;
    QString stamp;  // date and time of the print
};

// Prints the list; a PrintError from the sink reaches the caller, the
// document not ended.
void printMediaList(PrintSink& sink, const MediaPrint& p);

}  // namespace zel::media
