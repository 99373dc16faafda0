#pragma once
// Small helpers shared by the cue list's operator operations: a step that
// tells the operator when it fails, the operations log and its line.

#include "core/attempt.h"
#include "core/declarations.h"
#include "core/processvalues.h"
#include "core/show.h"
#include "api/idsmixer.h"
#include "api/idslist.h"
#include "api/ioperationslog.h"
#include "core/win.h"
#include "core/windowregistry.h"

#include <source_location>
#include <stdexcept>

namespace zel::cueops {

// The box of a failed step of selecting a cue's row: the operator's click
// on it, or GO showing the cue that comes next as the selected one.
inline constexpr const char* kRowClickFailed = "The specified action cannot be carried out. ";

// One step: when it fails, the skip is logged, a critical box with `text`
// and `title` tells the operator (a box that cannot be shown is skipped
// too) and the next step runs.
template <class F>
void attemptOrTell(F&& step, const char* text, const char* title,
                   std::source_location where = std::source_location::current()) {
    attempt(std::forward<F>(step), [text, title] {
        attempt([text, title] {
            declarations::msgBox(QString::fromLatin1(text), MsgIcon::Critical, MsgButtons::OK,
                                 QString::fromLatin1(title));
        });
    }, where);
}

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
