#pragma once
// What the cue list's engine, its GO engine and the link countdown need of
// the cue list window: its list view (markers, selection, scrolling, the
// Time column), its boxes and link controls, and its rows. The engine tells it what to show (the selected cue,
// the row to keep in sight) and refreshes the module windows itself. The
// cue list window implements it; tests put a recording fake in its place.
// Rows count from 1, as the cue positions do.

#include <QString>
#include <cstdint>
#include <functional>

namespace zel {

class CueListDisplay {
public:
    virtual ~CueListDisplay() = default;

    // List view.
    virtual void setListRedraw(bool on) = 0;  // off: changes are drawn once it is back on
    virtual void deselectRow(int row) = 0;
    // Highlights a row; selectedCue is left alone.
    virtual void selectRow(int row) = 0;
    // The first column: ">" the current cue, "!" the standby cue.
    virtual void setMarker(int row, const QString& text) = 0;
    virtual int rowCount() const = 0;
    virtual void ensureRowVisible(int row) = 0;
    // Scrolls the list so that the row stands about half a window above its
    // bottom edge (or as low as the rows below it allow).
    virtual void keepInSight(int row) = 0;
    // The Time column of a row.
    virtual void setTimeCell(int row, const QString& text) = 0;

    // The "Current Cue:" and "Selected Cue:" boxes; the window is repainted.
    virtual void showCueNumber(const QString& number) = 0;
    // The "Link Time:" box, the link progress bar and the "+" and "-" buttons.
    virtual void setLinkTimeText(const QString& text) = 0;
    virtual void setLinkProgress(int maximum, int value) = 0;
    virtual void setLinkButtonsEnabled(bool on) = 0;

    // The cue the engine made the selected one, in the "Selected Cue:" box;
    // a standby the operator's stepping left for the next selection is set
    // on it.
    virtual void showSelected(std::int16_t cue) = 0;
    virtual void updatecuestatus() = 0;

    // What the engine's own operations ask of the list.
    // Rebuilds every row from the running order and marks the current cue.
    virtual void UpdateCuelist() = 0;
    // The key a row holds ("Q" and its cue's number), which the slaves know
    // the cue by.
    virtual QString rowKeyAt(int row) const = 0;
    // Steps the selection to the cue before or after the selected one (the
    // window over its own rows, the expanded view's event rows included);
    // with standby it also toggles that cue's standby.
    virtual void highlightPrev(bool standby) = 0;
    virtual void highlightNext(bool standby) = 0;
    // The list takes the keyboard focus unless an editor holds the screen.
    virtual void focusList() = 0;
    // A press was latched or released: while one is held, its release
    // counts wherever it goes.
    virtual void latchesChanged() = 0;
};

// The list while no window is made: what GO draws goes nowhere, a
// highlighted row is remembered, rows and their keys are the ones the
// window would make from the show, and the selection steps on the running
// order through the engine's step. A window made later draws the positions
// as they are then.
class WindowlessDisplay : public CueListDisplay {
public:
    // The selection one cue on (forward) or back, with or without standby.
    using Step = std::function<void(bool standby, bool forward)>;
    explicit WindowlessDisplay(Step step = {}) : step_(std::move(step)) {}

    void setListRedraw(bool) override {}
    void deselectRow(int) override {}
    void selectRow(int row) override { selectedRow_ = row; }
    void setMarker(int, const QString&) override {}
    // As many rows as the show has cues, one each.
    int rowCount() const override;
    void ensureRowVisible(int) override {}
    void keepInSight(int) override {}
    void setTimeCell(int, const QString&) override {}
    void showCueNumber(const QString&) override {}
    void setLinkTimeText(const QString&) override {}
    void setLinkProgress(int, int) override {}
    void setLinkButtonsEnabled(bool) override {}
    void showSelected(std::int16_t) override {}
    void updatecuestatus() override {}
    // No rows to rebuild: a window made later builds them from the positions.
    void UpdateCuelist() override {}
    // The key the row would hold: "Q" and the number of the cue in that row.
    QString rowKeyAt(int row) const override;
    void highlightPrev(bool standby) override { step(standby, false); }
    void highlightNext(bool standby) override { step(standby, true); }
    void focusList() override {}
    void latchesChanged() override {}

    int selectedRow() const { return selectedRow_; }

private:
    void step(bool standby, bool forward);

    Step step_;
    int selectedRow_ = 0;
};

}  // namespace zel
