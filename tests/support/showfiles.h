// What the tests read back from files a program wrote: a show's running order
// and a file's bytes.
#pragma once

#include "core/fileoperations.h"
#include "core/show.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace zel::test {

// The cue numbers of a show file in running order; empty when it does not load.
inline QStringList cuesOf(const QString& path) {
    Show s;
    if (!fileOperations::loadShowFile(path, s)) return {};
    QStringList numbers;
    for (int16_t at = s.cueList[0].nextCue; at != kEndOfChain; at = s.cueList[static_cast<std::size_t>(at)].nextCue)
        numbers << s.cueList[static_cast<std::size_t>(at)].cueNumber;
    return numbers;
}

// A file's bytes; empty when it cannot be read.
inline QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file an opening refuses, each with its own box: a show of a later
// version ("Open Show"), one cut short ("File Error"), an empty file, a
// file that is no show.
enum class RefusedShow { LaterVersion, Damaged, Empty, NotAShow };
inline const char* nameOf(RefusedShow r) {
    switch (r) {
    case RefusedShow::LaterVersion: return "LaterVersion";
    case RefusedShow::Damaged: return "Damaged";
    case RefusedShow::Empty: return "Empty";
    case RefusedShow::NotAShow: return "NotAShow";
    }
    return "?";
}
// Writes the refused file of `kind` at `path`, made from `s`; false when it
// could not be written.
inline bool writeRefusedShow(RefusedShow kind, const QString& path, const Show& s) {
    if (!fileOperations::saveShowFile(path, s)) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    switch (kind) {
    case RefusedShow::LaterVersion: return f.write(QByteArray("\xF9\x04", 2)) == 2;  // version 1273
    case RefusedShow::Damaged: return f.resize(f.size() / 2);
    case RefusedShow::Empty: return f.resize(0);
    case RefusedShow::NotAShow: return f.resize(0) && f.write("Not a show: the notes of the lighting desk\n") > 0;
    }
    return false;
}

}  // namespace zel::test
