/*
 * Maps a command word to the matching virtual call, so a drive supplies only the actions. A word
 * that matches none throws CdError, quoting the text untrimmed.
 */
#include "platform/cd/cddrive.h"

namespace zel::cd {

CdDrive::~CdDrive() = default;
CdSystem::~CdSystem() = default;

void CdDrive::command(const QString& word) {
    const QString w = word.trimmed().toLower();
    if (w == QLatin1String("open")) open();
    else if (w == QLatin1String("close")) close();
    else if (w == QLatin1String("play")) play();
    else if (w == QLatin1String("stop")) stop();
    else if (w == QLatin1String("pause")) pause();
    else if (w == QLatin1String("prev")) prev();
    else throw CdError("unknown CD command: " + word.toStdString());
}

}  // namespace zel::cd
