#include "core/keptcopy.h"

#include "core/lifecycle.h"
#include "core/showformat.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zel::keptCopy {

namespace {

// In the program's folder, so that it outlives the show it names.
QString keptCopyRecord() { return programFolder() + QStringLiteral("/keptcopy.txt"); }

void keptCopyWarning(const QString& text) { writeLog("zel.core", LogLevel::Warning, text); }

bool writeKeptFile(const QString& path, const QByteArray& bytes, QString& why) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        why = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

// The new show has no file of its own until Save As gives it one (Save
// itself goes to Save As while the show has the new show's name).
QString pathFor(const Show& s) {
    const bool ownFile = !s.showPath.isEmpty() && s.showTitle != QString::fromLatin1(kNewShowTitle);
    return backupPathOf(ownFile ? s.showPath : defaultShowPath());
}

QString keep(const Show& s) {
    const QString path = pathFor(s);
    QString why;
    QByteArray bytes;
    try {
        bytes = encodeShowFile(s, makeShowHeader(s));
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    }
    if (!why.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()) || !writeKeptFile(path, bytes, why)) {
        keptCopyWarning(QStringLiteral("The show's unsaved edits could not be kept in %1: %2")
                            .arg(QDir::toNativeSeparators(path),
                                 why.isEmpty() ? QStringLiteral("its folder could not be made") : why));
        return {};
    }
    QString recordWhy;
    QDir().mkpath(programFolder());
    if (!writeKeptFile(keptCopyRecord(), QDir::toNativeSeparators(path).toUtf8(), recordWhy))
        keptCopyWarning(
            QStringLiteral("Where the unsaved edits were kept could not be recorded for the next start in %1: %2")
                .arg(QDir::toNativeSeparators(keptCopyRecord()), recordWhy));
    return path;
}

QString takeRecorded() {
    QFile file(keptCopyRecord());
    if (!file.exists()) return {};
    QString path;
    if (file.open(QIODevice::ReadOnly)) path = QString::fromUtf8(file.readAll()).trimmed();
    else
        keptCopyWarning(QStringLiteral("The record of a kept copy %1 could not be read: %2")
                            .arg(keptCopyRecord(), file.errorString()));
    file.close();
    if (!file.remove())
        keptCopyWarning(QStringLiteral("The record of a kept copy %1 could not be removed: %2")
                            .arg(keptCopyRecord(), file.errorString()));
    return path;
}

void forgetRecorded() {
    QFile file(keptCopyRecord());
    if (file.exists() && !file.remove())
        keptCopyWarning(QStringLiteral("The record of a kept copy %1 could not be removed: %2")
                            .arg(keptCopyRecord(), file.errorString()));
}

}  // namespace zel::keptCopy
