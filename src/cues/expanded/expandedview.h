#pragma once
// The expanded cue list: writes every cue's event rows under its cue row in
// the full build, and rewrites them in place when an editor changed one cue
// (the six change hooks). No widgets: it works on the cue list's rows through
// cues::EventRowList.

#include "api/component.h"
#include "api/iexpandedview.h"
#include "cues/engine/eventrow.h"
#include "cues/expanded/eventrows.h"

#include <functional>

namespace zel {

class ExpandedView : public Component, public IExpandedView {
public:
    // `rows` hands out the cue list's rows; `fill` its running cue and row of
    // the full build (clist::fillCue, clist::fillRow).
    using RowsOf = std::function<cues::EventRowList&()>;
    using FillOf = std::function<std::pair<int16_t&, int16_t&>()>;
    // `redraw` rebuilds the whole list keeping the markers and the selection.
    ExpandedView(RowsOf rows, FillOf fill, std::function<void()> redraw);

    // ---- IExpandedView ----
    void addExpandedRows() override;
    void editexpanded() override;
    void editMIDIExp(int16_t cue) override;
    void editSpecifiedCue(int16_t cue) override;
    void addexpanded() override;
    void delexpanded() override;
    void removeExItem(int16_t cue) override;

    // Rewrites the cue's event rows over the rows after its row; `flag`
    // as the callers hold it (false: the old rows still stand between this
    // cue's row and the next cue's). Returns the running row index at the
    // cue's last event row.
    int refreshExpandedRows(int16_t cue, bool& flag);

    // The row context of the moment (settings, sound device).
    static expanded::RowContext context(bool refresh);

private:
    enum class Account { Same, OneMore, OneFewer };
    // Whether the rows under the cue's row differ from what the show gives
    // by the caller's account; when not, the whole list is redrawn instead.
    bool accountHolds(int16_t cue, Account account);
    void edit(int16_t cue);
    void walk(int16_t start, bool adding, const char* hookName);
    QString temporaryKey();

    RowsOf rows_;
    FillOf fill_;
    std::function<void()> redraw_;
    unsigned long tempCounter_ = 0;
};

}  // namespace zel
