#pragma once
// What the GO engine and the link countdown need of the cue list window:
// its list view (markers, selection, scrolling, the Time column), its boxes
// and link controls. The engine tells it what to show (the selected cue,
// the row to keep in sight) and refreshes the module windows itself. The
// cue list window implements it; tests put a recording fake in its place.
// Rows count from 1, as the cue positions do.

#include <QString>
#include <cstdint>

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
};

// A list that is not shown: what GO draws goes nowhere, a highlighted row
// is remembered, and it has as many rows as rowCount() says.
class BlankCueList : public CueListDisplay {
public:
    void setListRedraw(bool) override {}
    void deselectRow(int) override {}
    void selectRow(int row) override { selectedRow_ = row; }
    void setMarker(int, const QString&) override {}
    void ensureRowVisible(int) override {}
    void keepInSight(int) override {}
    void setTimeCell(int, const QString&) override {}
    void showCueNumber(const QString&) override {}
    void setLinkTimeText(const QString&) override {}
    void setLinkProgress(int, int) override {}
    void setLinkButtonsEnabled(bool) override {}
    void showSelected(std::int16_t) override {}
    void updatecuestatus() override {}

    int selectedRow() const { return selectedRow_; }

private:
    int selectedRow_ = 0;
};

// The cue list window as its engine reaches it once the window is made: the
// display above, and what the engine's own operations ask of the window.
// Other rooms reach the window's rows and boxes through IclistView.
class CueListView : public CueListDisplay {
public:
    // Rebuilds every row from the running order and marks the current cue.
    virtual void UpdateCuelist() = 0;
    // The key a row holds ("Q" and its cue's number), which the slaves know
    // the cue by.
    virtual QString rowKeyAt(int row) const = 0;
    // Steps the selection over the window's own rows (the expanded view's
    // event rows included).
    virtual void highlightPrev(bool standby) = 0;
    virtual void highlightNext(bool standby) = 0;
    // The list takes the keyboard focus unless an editor holds the screen.
    virtual void focusList() = 0;
    // A press was latched or released: while one is held, its release
    // counts wherever it goes.
    virtual void latchesChanged() = 0;
};

}  // namespace zel
