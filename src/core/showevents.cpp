#include "core/showevents.h"

#include "core/show.h"

namespace zel {

ShowEvents& showEvents() {
    static ShowEvents events;
    return events;
}

void announceShowReplaced(const Show& s) {
    if (&s == &show()) emit showEvents().replaced();
}

void announceShowSaved(const Show& s, const QString& path) {
    if (&s == &show() && path == s.showPath) emit showEvents().saved();
}

void announceShowReplacing(const Show& s) {
    if (&s == &show()) emit showEvents().aboutToReplace();
}

}  // namespace zel
