#include "core/fileoperations.h"

#include "core/declarations.h"
#include "core/lifecycle.h"
#include "core/showevents.h"
#include "core/showformat.h"

#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace zel::fileOperations {

namespace {

int16_t lastVersion = 0;
ShowHeader lastHeader;

void openShowBox(const char* text) {
    declarations::msgBox(QString::fromLatin1(text), MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Open Show"));
}

bool cannotOpen(const QString& path) {
    lastVersion = 0;
    declarations::msgBox(QStringLiteral("Could not open file ") + path, MsgIcon::Critical, MsgButtons::OK,
                         QStringLiteral("File Error"));
    return false;
}

// The box says only that the save failed; the log keeps where and why.
bool saveFailed(const QString& path, const QString& reason) {
    writeLog("zel.core", LogLevel::Warning,
             QStringLiteral("The show was not saved to %1: %2").arg(QDir::toNativeSeparators(path), reason));
    declarations::msgBox(QStringLiteral("Save operation was unsuccesful"), MsgIcon::Critical, MsgButtons::OK,
                         QStringLiteral("File Error"));
    return false;
}

// A save killed before its rename leaves its complete temporary file beside
// the show: QSaveFile names it after the show with a dot and six letters
// or digits. One older than the show is no save in progress (a save that
// ended since replaced the show after it was written): it goes.
void removeStaleTemporaries(const QString& showPath) {
    const QFileInfo show(showPath);
    if (!show.exists()) return;
    const QDateTime showTime = show.lastModified();
    const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(show.fileName()) +
                                     QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QFileInfoList entries = show.dir().entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!pattern.match(entry.fileName()).hasMatch() || !(entry.lastModified() < showTime)) continue;
        const bool removed = QFile::remove(entry.absoluteFilePath());
        writeLog("zel.core", removed ? LogLevel::Info : LogLevel::Warning,
                 (removed ? QStringLiteral("Removed the stale temporary file %1 of an interrupted save")
                          : QStringLiteral("Could not remove the stale temporary file %1 of an interrupted save"))
                     .arg(QDir::toNativeSeparators(entry.absoluteFilePath())));
    }
}

}  // namespace

int16_t showFileVersion() { return lastVersion; }
const ShowHeader& showHeader() { return lastHeader; }

void forgetLastRead() {
    lastVersion = 0;
    lastHeader = ShowHeader{};
}

bool saveShowFile(const QString& path, const Show& s) {
    QByteArray bytes;
    try {
        ShowHeader header = makeShowHeader(s);
        bytes = encodeShowFile(s, header);
        lastHeader = header;
        lastVersion = kShowFileVersion;
    } catch (const BinaryFormatError& e) {
        return saveFailed(path, QString::fromUtf8(e.what()));  // nothing written
    }
    // QSaveFile writes beside the target, flushes to disk and renames over
    // the target on commit; on any failure the target is left as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return saveFailed(path, file.errorString());
    if (file.write(bytes) != bytes.size()) return saveFailed(path, file.errorString());  // the temporary file is dropped
    if (!file.commit()) return saveFailed(path, file.errorString());
    removeStaleTemporaries(path);
    announceShowSaved(s, path);
    return true;
}

namespace {

bool readShowFile(const QString& path, Show& target, bool named) {
    lastVersion = 0;
    QByteArray bytes;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return cannotOpen(path);
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) return cannotOpen(path);
    }

    Show staging = target;
    ShowFileResult result = decodeShowFile(bytes, staging);
    switch (result.status) {
    case ShowFileStatus::EarlierVersion:
        openShowBox("Compatibility: Earlier Zel Show Control Files cannot be loaded into this version of Zel!");
        return false;
    case ShowFileStatus::LaterVersion:
        openShowBox("Compatibility: This file was created with a later version of Zel. Please upgrade this "
                    "version to read this file.");
        return false;
    case ShowFileStatus::InvalidVersion:
        openShowBox("This is not a valid Zel Show Control File!");
        return false;
    case ShowFileStatus::Damaged:
        return cannotOpen(path);
    case ShowFileStatus::Ok:
        break;
    }

    if (named) {
        staging.showPath = path;
        staging.showTitle = titleOfPath(path);
    }
    removeStaleTemporaries(path);
    announceShowReplacing(target);
    target = std::move(staging);
    announceShowReplaced(target);
    lastVersion = result.version;
    lastHeader = result.header;
    if (result.version < kShowFileVersion)
        declarations::msgBox(QStringLiteral("This show was created on an older version of Zel. Be aware that saving "
                                            "the show in this version will prevent loading in the previous version!"),
                             MsgIcon::Exclamation, MsgButtons::OK, QStringLiteral("Backward Compatibility"));
    return true;
}

}  // namespace

bool loadShowFile(const QString& path, Show& target) { return readShowFile(path, target, false); }

bool openShowFile(const QString& path, Show& target) { return readShowFile(path, target, true); }

}  // namespace zel::fileOperations
