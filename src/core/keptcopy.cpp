/*
 * Keeps a show's unsaved edits as a new file beside the show, or in the program's folder when that
 * fails, and records where each copy went so that it can be found later. A copy passes from
 * encoding through the choice of folder to an exclusively created file, and its path is recorded
 * only once it is written. The record on disk and the list of this run's own copies are changed
 * together, and a separate list follows which copies the standing notice still names. Failures are
 * logged as warnings, and the caller gets an empty path.
 */
#include "core/keptcopy.h"

#include "core/lifecycle.h"
#include "platform/platform.h"
#include "platform/prompter.h"
#include "core/showformat.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zel::keptCopy {

namespace {

// In the program's folder, so that it outlives the show it names: one
// native path a line.
QString keptCopyRecord() { return programFolder() + QStringLiteral("/keptcopy.txt"); }

void keptCopyWarning(const QString& text) { writeLog("zel.core", LogLevel::Warning, text); }

// The copies recorded by this run (for forgetRecorded).
const QString kNoticeKey = QStringLiteral("kept copy");

// The copies the standing notice names and the operator has not opened yet.
QStringList& namedUnopened() {
    static QStringList paths;
    return paths;
}

// Holds the paths in the same native spelling that record() puts on disk, so forgetRecorded can
// match them as plain strings.
QStringList& recordedThisRun() {
    static QStringList paths;
    return paths;
}

// canonicalFilePath resolves links but is empty for a file that does not exist. When either side
// is missing, the cleaned absolute paths decide, so "/shows/x/../a.zel" still equals
// "/shows/a.zel".
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

QStringList readRecord() {
    QFile file(keptCopyRecord());
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        keptCopyWarning(QStringLiteral("The record of kept copies %1 could not be read: %2")
                            .arg(QDir::toNativeSeparators(keptCopyRecord()), file.errorString()));
        return {};
    }
    QStringList paths;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Trimming also takes off a carriage return, and the empty piece after the last newline is
        // skipped below.
        const QString path = line.trimmed();
        if (!path.isEmpty()) paths << path;
    }
    return paths;
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString& why) {
    QSaveFile file(path);
    // The checks run in order and stop at the first failure; without a successful commit,
    // QSaveFile leaves the file that was there unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        why = file.errorString();
        return false;
    }
    return true;
}

// The record holds `paths` from now on; none: it goes.
void writeRecord(const QStringList& paths) {
    if (paths.isEmpty()) {
        QFile file(keptCopyRecord());
        if (file.exists() && !file.remove())
            keptCopyWarning(QStringLiteral("The record of kept copies %1 could not be removed: %2")
                                .arg(QDir::toNativeSeparators(keptCopyRecord()), file.errorString()));
        return;
    }
    QString why;
    // QSaveFile does not create folders, so the program's folder has to exist first.
    QDir().mkpath(programFolder());
    if (!writeWhole(keptCopyRecord(), (paths.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), why))
        keptCopyWarning(QStringLiteral("Where the unsaved edits were kept could not be recorded for the next start in "
                                       "%1: %2")
                            .arg(QDir::toNativeSeparators(keptCopyRecord()), why));
}

// Appends to what the record already holds, so paths from earlier runs stay in it until they are
// taken, opened or forgotten.
void record(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    recordedThisRun() << native;
    writeRecord(readRecord() << native);
}

// Writes `bytes` to a file in `folder` that did not exist before: the name
// is taken with an exclusive create, so no copy, backup or show file that is
// there is ever written over, even by a copy of the same second.
QString writeNew(const QString& folder, const QString& stem, const QString& extension, const QByteArray& bytes,
                 QString& why) {
    if (!QDir().mkpath(folder)) {
        why = QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(folder));
        return {};
    }
    // Read once, so every try below carries the same time and only the number changes.
    const QDateTime now = QDateTime::currentDateTime();
    constexpr int kMostPerSecond = 1000;
    for (int n = 1; n <= kMostPerSecond; ++n) {
        const QString path = QDir(folder).filePath(fileName(stem, extension, now, n));
        QFile claim(path);
        // NewOnly makes the open fail when the name exists. Any other cause, such as a folder that
        // cannot be written, would meet every number alike, so it ends the search at once.
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (claim.exists()) continue;  // taken: the next number
            why = claim.errorString();
            return {};
        }
        // QFile buffers its writes, so a full disk may show only at the flush; both must succeed
        // before the copy counts as kept.
        const bool written = claim.write(bytes) == bytes.size() && claim.flush();
        claim.close();
        if (written) return path;
        why = claim.errorString();
        // A partial file must not remain under a name that looks like a whole copy.
        if (!QFile::remove(path))
            keptCopyWarning(QStringLiteral("A kept copy that could not be written is left half-written at %1")
                                .arg(QDir::toNativeSeparators(path)));
        return {};
    }
    why = QStringLiteral("every name of this second is taken");
    return {};
}

}  // namespace

// The time is written with dots because Windows allows no colon in a file name: 20:15:09 becomes
// "20.15.09". With n = 1 no number appears; with n = 2 the bracket ends in ", 2".
QString fileName(const QString& stem, const QString& extension, const QDateTime& at, int n) {
    const QString time = at.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QString kept = n > 1 ? QStringLiteral("kept %1, %2").arg(time).arg(n) : QStringLiteral("kept %1").arg(time);
    // One arg call fills all three places in a single pass, so a "%2" inside the show's own name
    // is left alone.
    return QStringLiteral("%1 (%2).%3").arg(stem, kept, extension);
}

QString keepBytes(const QString& folder, const QString& stem, const QString& extension, const QByteArray& bytes,
                  const QString& what) {
    QStringList folders{folder};
    // Adds the program's folder as second choice, unless it is the first choice already and would
    // only fail twice.
    if (QDir::cleanPath(folder) != QDir::cleanPath(programFolder())) folders << programFolder();
    for (const QString& f : folders) {
        QString why;
        const QString path = writeNew(f, stem, extension, bytes, why);
        if (!path.isEmpty()) {
            record(path);
            return path;
        }
        keptCopyWarning(QStringLiteral("%1 could not be kept in %2: %3").arg(what, QDir::toNativeSeparators(f), why));
    }
    return {};
}

// The new show has no file of its own until Save As gives it one (Save
// itself goes to Save As while the show has the new show's name).
QString keep(const Show& s) {
    const bool ownFile = !s.showPath.isEmpty() && s.showTitle != QString::fromLatin1(kNewShowTitle);
    const QFileInfo file(ownFile ? s.showPath : defaultShowPath());
    QByteArray bytes;
    try {
        // Encoding can throw for a show the format cannot hold; this happens before any file is
        // created.
        bytes = encodeShowFile(s, makeShowHeader(s));
    } catch (const std::exception& e) {
        keptCopyWarning(QStringLiteral("The show's unsaved edits could not be kept: %1").arg(QString::fromUtf8(e.what())));
        return {};
    }
    // Only a "zel" suffix is dropped, in any case: "Act.v2.zel" gives the stem "Act.v2", while
    // "Act.bak" stays whole and the copy becomes "Act.bak (kept ...).zel".
    const QString stem = file.suffix().compare(QStringLiteral("zel"), Qt::CaseInsensitive) == 0
                             ? file.completeBaseName()
                             : file.fileName();
    return keepBytes(file.absolutePath(), stem, QStringLiteral("zel"), bytes, QStringLiteral("The show's unsaved edits"));
}

// Hands each recorded path over once: the record is emptied even of the copies that no longer
// exist, which are only logged. This run's list is cleared with it, so a later forgetRecorded
// finds nothing to remove.
QStringList takeRecorded() {
    QStringList there;
    for (const QString& path : readRecord()) {
        if (QFileInfo::exists(path)) there << path;
        else keptCopyWarning(QStringLiteral("The kept copy %1 is no longer there").arg(path));
    }
    writeRecord({});
    recordedThisRun().clear();
    return there;
}

// Takes back only what this run recorded; paths left by earlier runs stay in the record.
void forgetRecorded() {
    QStringList& mine = recordedThisRun();
    if (mine.isEmpty()) return;
    QStringList left = readRecord();
    for (const QString& path : mine) left.removeAll(path);
    mine.clear();
    writeRecord(left);
}

void tellNamed(const QStringList& paths, const QString& title, const QString& text) {
    namedUnopened() = paths;
    platform().prompter().notice(kNoticeKey, title, text);
}

void opened(const QString& path) {
    QStringList& named = namedUnopened();
    // The notice goes when the last copy it names is opened: with two named, the first opening
    // leaves it standing and the second withdraws it. The count above zero keeps an unrelated file
    // from withdrawing anything when the list is already empty.
    if (named.removeIf([&](const QString& p) { return sameFile(p, path); }) > 0 && named.isEmpty())
        platform().prompter().withdrawNotice(kNoticeKey);
    const QStringList paths = readRecord();
    QStringList left;
    for (const QString& p : paths)
        if (!sameFile(p, path)) left << p;
    // Equal sizes mean the opened file was not in the record, so the record is not rewritten.
    if (left.size() == paths.size()) return;
    recordedThisRun().removeIf([&](const QString& p) { return sameFile(p, path); });
    writeRecord(left);
}

}  // namespace zel::keptCopy
