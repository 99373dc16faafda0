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

void announceShowReplacing(const Show& s) {
    if (&s == &show()) emit showEvents().aboutToReplace();
}

}  // namespace zel
