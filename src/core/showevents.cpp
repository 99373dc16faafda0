/*
 * Relays show-wide moments as signals of one shared ShowEvents object. Announcements that take a
 * Show compare its address with the process's show, so work on another copy emits nothing. Box
 * counts and OwnWrite lifetimes feed one shared state, and a signal goes out only when that state
 * flips. The tick functions at the end are the receiving side: they connect menu items to these
 * signals.
 */
#include "core/showevents.h"

#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/show.h"

#include <map>
#include <vector>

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
// The boxes standing, and for each OwnWrite alive (innermost last) how many
// stood when it began. The program writes by itself while the innermost
// began with the boxes that stand now: a box it opened hands the show to
// the operator until it is answered.
int boxesStanding = 0;
std::vector<int> ownWrites;
bool ownWriting = false;

void followOwnWrites() {
    // An OwnWrite begun with no box stores 0. A box opening makes the count 1, so ownWriteEnded()
    // goes out; another OwnWrite begun under that box stores 1 and begins anew.
    const bool now = !ownWrites.empty() && ownWrites.back() == boxesStanding;
    if (now == ownWriting) return;
    // Set before emitting, so a slot that gets back here compares with the new state.
    ownWriting = now;
    if (now) emit showEvents().ownWriteBegins();
    else emit showEvents().ownWriteEnded();
}
}  // namespace

OwnWrite::OwnWrite() {
    ownWrites.push_back(boxesStanding);
    followOwnWrites();
}

OwnWrite::~OwnWrite() {
    // Drops the innermost entry, so OwnWrites must end in the reverse order of their beginning, as
    // scoped locals do.
    ownWrites.pop_back();
    followOwnWrites();
}

void announceBoxOpens() {
    ++boxesStanding;
    followOwnWrites();
}

void announceBoxCloses() {
    if (boxesStanding > 0) --boxesStanding;
    followOwnWrites();
}

void writeBussesAsProgram(Show& s, const std::function<void()>& write) {
    // Copied, since the write changes the tables in place and the signal needs their old contents.
    const std::vector<BussEntry> before = s.bussTable;
    const std::vector<BussEntry> newBefore = s.newBussTable;
    write();
    if (&s == &show()) emit showEvents().programWroteBusses(before, newBefore);
}

namespace {
template <class T>
void followField(T& saved, const T& before, const T& after) {
    // With before 2 and after 5, a saved 2 becomes 5, while a saved 3 stays 3.
    if (before != after && saved == before) saved = after;
}
}  // namespace

void followProgramsWrite(std::vector<BussEntry>& saved, const std::vector<BussEntry>& before,
                         const std::vector<BussEntry>& after) {
    // A wholly unedited table takes the new one even when the write changed its length.
    if (saved == before) {
        saved = after;
        return;
    }
    // Rows are paired by index, which needs equal lengths in all three tables.
    if (saved.size() != before.size() || before.size() != after.size()) return;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        BussEntry& k = saved[i];
        const BussEntry& b = before[i];
        const BussEntry& a = after[i];
        followField(k.deviceGuid, b.deviceGuid, a.deviceGuid);
        followField(k.deviceName, b.deviceName, a.deviceName);
        followField(k.deviceIndex, b.deviceIndex, a.deviceIndex);
        followField(k.bussName, b.bussName, a.bussName);
        followField(k.isVirtual, b.isVirtual, a.isVirtual);
    }
}

void announceShowReplacing(const Show& s) {
    if (&s == &show()) emit showEvents().aboutToReplace();
}

void untickWhenWindowsClose(std::initializer_list<Cmd> items) {
    static std::map<Cmd, QMetaObject::Connection> reactions;
    for (Cmd c : items) {
        // On first registration the map yields an empty connection, and disconnecting that does
        // nothing.
        QObject::disconnect(reactions[c]);
        reactions[c] = QObject::connect(&showEvents(), &ShowEvents::windowsClosed, &showEvents(),
                                        [c] { attempt([c] { commands().setTicked(c, false); }); });
    }
}

void tickWithLayout(std::initializer_list<std::pair<WindowId, Cmd>> items) {
    static std::map<Cmd, QMetaObject::Connection> reactions;
    for (const auto& [window, item] : items) {
        // Keyed by item alone: an item listed with two windows follows the last one.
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
