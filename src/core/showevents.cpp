#include "core/showevents.h"

#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/show.h"

#include <map>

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

namespace {
int ownWrites = 0;
}  // namespace

OwnWrite::OwnWrite() {
    if (ownWrites++ == 0) emit showEvents().ownWriteBegins();
}

OwnWrite::~OwnWrite() {
    if (--ownWrites == 0) emit showEvents().ownWriteEnded();
}

void announceShowReplacing(const Show& s) {
    if (&s == &show()) emit showEvents().aboutToReplace();
}

void untickWhenWindowsClose(std::initializer_list<Cmd> items) {
    static std::map<Cmd, QMetaObject::Connection> reactions;
    for (Cmd c : items) {
        QObject::disconnect(reactions[c]);
        reactions[c] = QObject::connect(&showEvents(), &ShowEvents::windowsClosed, &showEvents(),
                                        [c] { attempt([c] { commands().setTicked(c, false); }); });
    }
}

void tickWithLayout(std::initializer_list<std::pair<WindowId, Cmd>> items) {
    static std::map<Cmd, QMetaObject::Connection> reactions;
    for (const auto& [window, item] : items) {
        QObject::disconnect(reactions[item]);
        reactions[item] = QObject::connect(&showEvents(), &ShowEvents::layoutApplied, &showEvents(),
                                           [window = window, item = item](WindowId id, bool shown) {
                                               if (id == window) attempt([&] { commands().setTicked(item, shown); });
                                           });
    }
}

void tickWithCueListView(Cmd item) {
    static std::map<Cmd, QMetaObject::Connection> reactions;
    QObject::disconnect(reactions[item]);
    reactions[item] =
        QObject::connect(&showEvents(), &ShowEvents::cueListViewChanged, &showEvents(),
                         [item](bool expanded) { attempt([&] { commands().setTicked(item, expanded); }); });
}

}  // namespace zel
