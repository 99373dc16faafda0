#include "cues/clisthooks.h"

#include "platform/log.h"

namespace zel::clist_hooks {

namespace {

QStringList& calls() {
    static QStringList list;
    return list;
}

void record(const QString& call) {
    calls().append(call);
    writeLog("zel.cues", LogLevel::Debug, QStringLiteral("clist.%1: no expanded rows to redraw yet").arg(call));
}

}  // namespace

void addexpanded() { record(QStringLiteral("addexpanded")); }
void delexpanded() { record(QStringLiteral("delexpanded")); }
void editMIDIExp(int16_t cue) { record(QStringLiteral("editMIDIExp(%1)").arg(cue)); }

const QStringList& recordedCalls() { return calls(); }
void clearRecordedCalls() { calls().clear(); }

}  // namespace zel::clist_hooks
