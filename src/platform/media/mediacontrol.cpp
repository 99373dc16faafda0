/*
 * Maps a command word to the control's matching virtual call, and gives both interfaces their
 * out-of-line destructors.
 */
#include "platform/media/mediacontrol.h"

namespace zel::media {

MediaControl::~MediaControl() = default;
MediaSystem::~MediaSystem() = default;

void MediaControl::command(const QString& word) {
    // Matching uses this trimmed lower-case copy, so " Play " plays, while the error quotes the
    // word as given.
    const QString w = word.trimmed().toLower();
    if (w == QLatin1String("open")) open();
    else if (w == QLatin1String("close")) close();
    else if (w == QLatin1String("play")) play();
    else if (w == QLatin1String("stop") || w == QLatin1String("pause")) stop();
    else if (w == QLatin1String("prev")) prev();
    else throw MediaError("unknown media command: " + word.toStdString());
}

}  // namespace zel::media
