/*
 * Collects the media files a show uses and then plans copies, copies, re-points and prints them.
 * buildByCue walks the cue chain and yields both the rows and the distinct paths; those paths feed
 * filesOnlyRows and planCopy. The jobs of a plan go one by one to copyInChunks, and remapFiles
 * then changes the paths stored in the show. Planning writes nothing to disk, so the caller can
 * ask the user before the first copy.
 */
#include "media/mediafiles.h"

#include "audio/engine/wavestream.h"
#include "core/runningorder.h"
#include "media/foldersearch.h"
#include "platform/printing/printsink.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace zel::media {

namespace {

const QString kUnknown = QStringLiteral("????");

// The file's length, or -1 when it cannot be read (missing, a folder, no path).
qint64 fileLength(const QString& path) {
    if (path.isEmpty()) return -1;
    const QFileInfo f(path);
    if (!f.isFile()) return -1;
    return f.size();
}

// The size and rate columns of a file, "????" both when it cannot be read.
MediaRow fileRow(const QString& first, const QString& path, qint64 bytes) {
    if (bytes < 0) return {first, path, kUnknown, kUnknown};
    return {first, path, sizeText(bytes), ZelDSound::getWaveSampleRate(path) + QStringLiteral("Hz")};
}

// Each use gets its own row, but a path counts once in the totals: a 3 MB file used by two cues
// gives two rows, one used file and 3 MB. An unreadable file gets a row and is left out of the
// totals.
void addRow(MediaList& list, const QString& cue, const QString& path) {
    const qint64 bytes = fileLength(path);
    list.rows.push_back(fileRow(cue, path, bytes));
    if (bytes < 0) return;
    if (!list.usedFiles.contains(path, Qt::CaseSensitive)) {
        list.usedFiles << path;
        list.totalBytes += bytes;
    }
}

bool sameContents(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    // Differing lengths settle the question without reading either file.
    if (fa.size() != fb.size()) return false;
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!fa.atEnd()) {
        if (fa.read(kChunk) != fb.read(kChunk)) return false;
    }
    return true;
}

bool sameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    // The canonical path of a missing file is empty; without this test two missing files would
    // count as the same one.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

// The division drops the remainder: 2047 bytes give "1KB" and 1023 give "0KB".
QString sizeText(qint64 bytes) { return bytes < 0 ? kUnknown : QString::number(bytes / 1024) + QStringLiteral("KB"); }

QString filesInUseText(int count) { return QStringLiteral("Total Media Files in Use: ") + QString::number(count); }

QString storageText(qint64 totalBytes) { return QStringLiteral("Total Media Storage Size: ") + sizeText(totalBytes); }

MediaList buildByCue(const Show& s, const RowPump& afterRow) {
    MediaList list;
    ChainWalker walk(s);
    for (int16_t c = 0; c != kEndOfChain; c = walk.next(c)) {
        const CueRecord& cue = cueAt(s, c);
        if (cue.mediaEvent != 0) {
            addRow(list, cue.cueNumber, s.mediaEvents.at(static_cast<std::size_t>(cue.mediaEvent)).path);
            if (afterRow) afterRow(list);
        }
        // Row 0 stands for a cue without wave events.
        if (cue.wavRow == 0) continue;
        // Players count from 1, and both the show's player count and the size of the array limit
        // the loop.
        for (int p = 1; p <= s.playerCount && p < s.wavEvents.size1(); ++p) {
            const WavEvent& e = s.wavEvents(p, cue.wavRow);
            if (e.title.isEmpty()) continue;
            addRow(list, cue.cueNumber, e.path);
            if (afterRow) afterRow(list);
        }
    }
    return list;
}

std::vector<MediaRow> filesOnlyRows(const QStringList& usedFiles) {
    std::vector<MediaRow> rows;
    int n = 0;
    for (const QString& path : usedFiles)
        rows.push_back(fileRow(QString::number(++n) + QLatin1Char('.'), path, fileLength(path)));
    return rows;
}

CopyPlan planCopy(const QStringList& usedFiles, const QString& folder) {
    CopyPlan plan;
    QHash<QString, QString> byName;
    for (const QString& source : usedFiles) {
        const QString name = nameOfPath(source);
        const auto seen = byName.constFind(name);
        if (seen != byName.constEnd()) {
            plan.clashFirst = *seen;
            plan.clashSecond = source;
            // A clash empties the plan, so a caller cannot carry out the part gathered before it
            // was met.
            plan.jobs.clear();
            plan.replaces.clear();
            return plan;
        }
        byName.insert(name, source);
        const QString target = joinPath(folder, name);
        // The text test catches the plain case; sameFile also catches a target that reaches the
        // source by another route, such as a link.
        if (target == source || sameFile(source, target)) continue;
        if (QFileInfo::exists(target)) {
            // An equal file already in place needs neither a copy nor a question to the user.
            if (sameContents(source, target)) continue;
            plan.replaces << target;
        }
        plan.jobs.push_back({source, target});
    }
    return plan;
}

CopyOutcome copyInChunks(const CopyJob& job, const std::function<bool()>& between, qint64 chunkBytes) {
    QFile in(job.source);
    if (!in.open(QIODevice::ReadOnly)) return CopyOutcome::Failed;
    QSaveFile out(job.target);
    // Without this, QSaveFile may be allowed to write straight into the target where no temporary
    // file can be made, and a cancel could no longer leave the old file whole.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) return CopyOutcome::Failed;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(chunkBytes);
        // A short write, as on a full disk, counts as a failure just like a read error.
        if (in.error() != QFileDevice::NoError || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return CopyOutcome::Failed;
        }
        // Also asked after the last chunk, so a cancel still works until the commit.
        if (between && !between()) {
            out.cancelWriting();  // the temporary file goes with `out`
            return CopyOutcome::Cancelled;
        }
    }
    // Only the commit puts the new file in the target's place, and it can fail too.
    return out.commit() ? CopyOutcome::Copied : CopyOutcome::Failed;
}

int remapFiles(Show& s, const QString& folder) {
    int moved = 0;
    // The new path is built from the entry's title, not from the file name in its old path. When
    // the folder has no such file, the entry keeps its path and is not counted.
    const auto point = [&](QString& path, const QString& title) {
        if (title.isEmpty()) return;
        const QString target = joinPath(folder, title);
        if (!QFileInfo(target).isFile()) return;
        path = target;
        ++moved;
    };
    ChainWalker walk(s);
    for (int16_t c = walk.next(0); c != kEndOfChain; c = walk.next(c)) {
        const CueRecord& cue = cueAt(s, c);
        if (cue.wavRow != 0)
            for (int p = 1; p <= s.playerCount && p < s.wavEvents.size1(); ++p) {
                // The title is read first, so edit is called only for entries that have one.
                if (s.wavEvents(p, cue.wavRow).title.isEmpty()) continue;
                WavEvent& e = s.wavEvents.edit(p, cue.wavRow);
                point(e.path, e.title);
            }
        if (cue.mediaEvent != 0) {
            MediaEvent& m = s.mediaEvents.at(static_cast<std::size_t>(cue.mediaEvent));
            point(m.path, m.title);
        }
    }
    return moved;
}

void printMediaList(PrintSink& sink, const MediaPrint& p) {
    sink.setFontName(QStringLiteral("MS Sans Serif"));
    sink.setBold(false);
    sink.setFontSize(12);
    sink.line();
    sink.line(QStringLiteral("Media Files In Use for ") + p.showTitle);
    sink.line();
    sink.setFontSize(10);
    int x = 0;
    for (std::size_t c = 0; c < p.headers.size(); ++c) {
        sink.setBold(true);
        if (!p.headers[c].isEmpty()) sink.text(x, p.headers[c]);
        // Each column starts at the sum of the widths before it: widths of 800, 6525 and 1050 put
        // the columns at 0, 800, 7325 and 8375.
        x += p.widthsTwips[c];
        sink.setBold(false);
    }
    sink.endLine();
    for (const MediaRow& r : p.rows) {
        const QString cells[4] = {r.cue, r.path, r.size, r.rate};
        x = 0;
        for (std::size_t c = 0; c < 4; ++c) {
            // An empty cell prints nothing, but x still moves on, which keeps the later columns in
            // line.
            if (!cells[c].isEmpty()) sink.text(x, cells[c]);
            x += p.widthsTwips[c];
        }
        sink.endLine();
    }
    sink.line();
    sink.line(p.filesInUse);
    sink.line(p.storage);
    sink.line();
    sink.line();
    sink.setFontSize(8);
    sink.line(QString(59, QLatin1Char('_')));
    sink.line(QStringLiteral("Generated by Quorrin Zel Show Control on ") + p.stamp);
    sink.endDoc();
}

}  // namespace zel::media
