/*
 * Logs calls on the expanded view and changes no rows, so a test reads the requested cue from the
 * entry, as in removeExItem(5).
 */
#pragma once
#include "api/iexpandedview.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeExpandedView : public RecordingFake, public IExpandedView {
public:
    // The name is given as text rather than as a WindowId, so these entries are logged under clist
    // and callsTo finds them by that name.
    explicit FakeExpandedView(QStringList& log) : RecordingFake(QStringLiteral("clist"), log) {}
    void addExpandedRows() override { record("addExpandedRows"); }
    void editexpanded() override { record("editexpanded"); }
    void editMIDIExp(int16_t cue) override { record(QStringLiteral("editMIDIExp(%1)").arg(cue)); }
    void editSpecifiedCue(int16_t cue) override { record(QStringLiteral("editSpecifiedCue(%1)").arg(cue)); }
    void addexpanded() override { record("addexpanded"); }
    void delexpanded() override { record("delexpanded"); }
    void removeExItem(int16_t cue) override { record(QStringLiteral("removeExItem(%1)").arg(cue)); }
};

template <>
struct FakeFor<IExpandedView> {
    using type = FakeExpandedView;
};

}  // namespace zel::test
