#pragma once
// Small helpers shared by the cue list's operator operations: the cue at a
// position, a module window's operations through the registry, the log line.

#include "core/processvalues.h"
#include "core/show.h"
#include "core/windowapi.h"
#include "core/windowregistry.h"

#include <stdexcept>

namespace zel::cueops {

// Runs one step on its own: a step that fails is skipped and the next runs.
template <class F>
void attempt(F&& step) {
    try {
        step();
    } catch (...) {
    }
}

// The cue at a position; 999 and positions outside the list are no cue.
inline CueRecord& cueAt(int16_t pos) {
    if (pos == kEndOfChain) throw std::out_of_range("no cue at position 999");
    return show().cueList.at(static_cast<std::size_t>(static_cast<uint16_t>(pos)));
}

// A window's operations; the window is loaded on first use.
template <class I>
I& win(WindowId id) {
    I* w = registry().get<I>(id);
    if (!w) throw std::runtime_error("window without the expected operations: " + windowName(id).toStdString());
    return *w;
}

// Writes a line to the operations log while it is switched on.
inline void opLog(const QString& text) {
    if (processValues().opLogOn) win<IoperationsLog>(WindowId::operationsLog).opEvent(text);
}

// "<TAG> " lines: the tag, the cue's number, two blanks, its description.
inline QString cueLine(const char* tag, int16_t pos) {
    const CueRecord& c = cueAt(pos);
    return QString::fromLatin1(tag) + c.cueNumber + QStringLiteral("  ") + c.description;
}

// The overview and the mixer show what the players do; each is refreshed
// only while its window is shown.
inline void refreshOverview() {
    if (registry().windowShown(WindowId::dslist)) win<Idslist>(WindowId::dslist).updatedslist();
}
inline void refreshMixer() {
    if (registry().windowShown(WindowId::DSMixer)) win<IDSMixer>(WindowId::DSMixer).updateMixer();
}

}  // namespace zel::cueops
