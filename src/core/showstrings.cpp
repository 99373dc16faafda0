/*
 * Turns the characters a path holds outside Windows-1252 into a yes or no for the caller, with the
 * same character list deciding the answer and filling the refusal box.
 */
#include "core/showstrings.h"

#include "core/binarycodec.h"
#include "core/declarations.h"
#include "platform/log.h"

#include <QStringList>

namespace zel {

QString spacedCharacters(const QString& characters) {
    QStringList each;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        // A character beyond U+FFFF takes two QChars; joining them one by one would put a blank
        // inside the pair and break it. A high surrogate at the very end counts as one.
        const qsizetype len = characters[i].isHighSurrogate() && i + 1 < characters.size() ? 2 : 1;
        each << characters.mid(i, len);
        // The loop adds the other 1, so a pair at 1 continues at 3.
        i += len - 1;
    }
    return each.join(QLatin1Char(' '));
}

QString unstorablePathText(const QString& path, const QString& characters) {
    return QStringLiteral("The show file cannot hold these characters of the path below: ") + spacedCharacters(characters) +
           QStringLiteral("\n") + path +
           QStringLiteral("\n\nThe path is not attached to the show. Rename the file or its folder, or choose "
                          "another one.");
}

bool showCanHoldPath(const QString& path, const QString& title) {
    const QString characters = charactersOutsideWindows1252(path);
    if (characters.isEmpty()) return true;
    writeLog("zel.show", LogLevel::Warning,
             QStringLiteral("path not attached, the show file cannot hold it: ") + path);
    declarations::msgBox(unstorablePathText(path, characters), MsgIcon::Critical, MsgButtons::OK, title);
    return false;
}

}  // namespace zel
