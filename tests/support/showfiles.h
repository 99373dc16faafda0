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

}  // namespace zel::test
