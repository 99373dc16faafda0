/*
 * Works out show paths and names, keeps the recent-file list and resets a show to empty. Dialog
 * folders are tried in order until one exists, and the new show's path is built from the program
 * folder, a function static handed out by reference. The reset keeps a fixed order: listeners are
 * told, the arrays emptied, the show renamed, listeners told again, and only then are settings,
 * audio outputs and serial ports redone.
 */
#include "core/lifecycle.h"

#include "api/isoundengine.h"
#include "api/iserial.h"
#include "core/showevents.h"
#include "core/win.h"
#include "core/windowregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace zel {

QString userDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Zel Show Control");
}

QString& programFolder() {
    static QString folder = userDataFolder();
    return folder;
}

QString fileDialogFolder(const QString& remembered) {
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) return QFileInfo(remembered).absoluteFilePath();
    const Show& s = show();
    if (!s.showTitle.isEmpty() && !s.showPath.isEmpty() && s.showPath != defaultShowPath()) {
        const QFileInfo folder(QFileInfo(s.showPath).absolutePath());
        if (folder.isDir()) return folder.absoluteFilePath();
    }
    return QDir::homePath();
}

QString showDialogFolder(const RegistrySettings& r) {
    return fileDialogFolder(r.recentFile1.isEmpty() ? QString() : QFileInfo(r.recentFile1).absolutePath());
}

QString defaultShowPath() { return programFolder() + QStringLiteral("/") + QString::fromLatin1(kNewShowTitle); }

QString titleOfPath(const QString& path) {
    // lastIndexOf gives -1 when there is no separator, so cut + 1 is 0 and the whole string comes
    // back.
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString backupPathOf(const QString& showPath) {
    static const QString ext = QStringLiteral(".zel");
    QString stem = showPath;
    if (stem.endsWith(ext, Qt::CaseInsensitive)) stem.chop(ext.size());
    return stem + QStringLiteral(".zelbak");
}

QString showPathFromCommandLine(const QStringList& arguments) {
    QString line = arguments.join(QLatin1Char(' '));
    if (line.startsWith(QLatin1Char('"'))) line = line.mid(1, line.size() - 2);
    return line;
}

void pushRecentFile(RegistrySettings& s, const QString& path) {
    QString* entries[] = {&s.recentFile1, &s.recentFile2, &s.recentFile3, &s.recentFile4};
    int found = 4;  // not in the list: entry 4 drops out
    for (int k = 0; k < 4; ++k) {
        if (*entries[k] == path) {  // exact, case matters
            found = k;
            break;
        }
    }
    if (found == 4) found = 3;
    // Shifts from the bottom up so that no entry is overwritten before it is copied. With A, B, C,
    // D, pushing C gives C, A, B, D, and pushing E gives E, A, B, C.
    for (int k = found; k > 0; --k) *entries[k] = *entries[k - 1];
    *entries[0] = path;
    s.recentOpen = true;
}

QStringList recentFiles(const RegistrySettings& s) {
    return {s.recentFile1, s.recentFile2, s.recentFile3, s.recentFile4};
}

QString dateTimeText(const QDateTime& when) { return QLocale::system().toString(when, QLocale::ShortFormat); }

QString fileTimeText(const QString& path) {
    QFileInfo info(path);
    if (!info.exists()) return QString();
    return dateTimeText(info.lastModified());
}

Dictionary<QString>& connectedMachines() {
    static Dictionary<QString> machines;
    return machines;
}

namespace startup {

void initAudioOutputs(Show& s) {
    s.audioOutputs.assign(2, 0);
    writeBussesAsProgram(s, [&s] { s.bussTable.assign(1, BussEntry{}); });
    win<ISoundEngine>().initDirectSound();
}

void initNewShow(Show& s) {
    // Copies, because the other overload takes references and empties the show before it assigns
    // them; references to the show's own fields could be read after they were cleared.
    const QString path = s.showPath, title = s.showTitle;
    initNewShow(s, path, title);
}

void initNewShow(Show& s, const QString& path, const QString& title) {
    // The first announcement must come while the old show is still whole. The second finds the new
    // name and empty arrays, but settings, audio outputs and ports are not reset yet.
    announceShowReplacing(s);
    initShowArrays(s);
    s.showPath = path;
    s.showTitle = title;
    announceShowReplaced(s);
    initShowSettings(s);
    initAudioOutputs(s);
    win<Iserial>().closeSerial();
    initCommPorts(s);
}

}  // namespace startup

}  // namespace zel
