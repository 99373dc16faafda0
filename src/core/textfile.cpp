/*
 * Encodes text as Windows-1252 and writes it through QSaveFile, where only commit replaces the
 * target and a short write cancels.
 */
#include "core/textfile.h"

#include "core/binarycodec.h"

#include <QSaveFile>

namespace zel {

bool writeWindows1252File(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = toWindows1252(text);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace zel
