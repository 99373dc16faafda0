#pragma once
// Small helpers shared by the cue list's operator operations: the cue at a
// position, a module window's operations through the registry, the log line.

#include "core/attempt.h"
#include "core/processvalues.h"
#include "core/show.h"
#include "api/dsmixer.h"
#include "api/dslist.h"
#include "api/operationslog.h"
#include "core/win.h"
#include "core/windowregistry.h"

#include <stdexcept>

namespace zel::cueops {


// Writes a line to the operations log while it is switched on.
inline void opLog(const QString& text) {
    if (processValues().opLogOn) win<IoperationsLog>().opEvent(text);
}

// "<TAG> " lines: the tag, the cue's number, two blanks, its description.
inline QString cueLine(const char* tag, int16_t pos) {
    const CueRecord& c = cueAt(pos);
    return QString::fromLatin1(tag) + c.cueNumber + QStringLiteral("  ") + c.description;
}

// The overview and the mixer show what the players do; each is refreshed
// only while its window is shown.
inline void refreshOverview() {
    if (registry().windowShown(WindowId::dslist)) win<Idslist>().updatedslist();
}
inline void refreshMixer() {
    if (registry().windowShown(WindowId::DSMixer)) win<IDSMixer>().updateMixer();
}

}  // namespace zel::cueops
