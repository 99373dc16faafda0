#pragma once
// The cue list window: the operator's view of the running order while the
// show runs, and the view of the cue list's engine (cues/engine/cuelistengine.h), which
// carries the cue list's operations. Rows are rebuilt from the show data
// after every structural change and hold nothing the show does not hold,
// apart from the markers (">" current cue, "!" standby cue) and the
// selection, which the callers set.

#include "api/iclistview.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "cues/engine/cuelistengine.h"
#include "cues/engine/cuerows.h"
#include "cues/engine/eventrow.h"

#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;
class QPoint;

namespace zel {

class ClistDisplay;
class CueKeys;
void showCueList();
class PeriodicTimer;

class clist : public ToolWindow, public IclistView {
    Q_OBJECT
public:
    // The view of the engine, which must outlive it; without one the window
    // makes its own.
    explicit clist(CueListEngine* engine);
    ~clist() override;

    // ---- Controls ----
    QLineEdit* showname = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* lastsave = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* currentcue = nullptr;
    QPushButton* AddCue = nullptr;
    QPushButton* InsertCue = nullptr;
    QPushButton* DeleteCue = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* SelectedCue = nullptr;
    QLabel* linkLabel = nullptr;
    QLineEdit* linktime = nullptr;
    QPushButton* linkUp = nullptr;
    QPushButton* linkDown = nullptr;
    QProgressBar* linkprog = nullptr;
    QTreeWidget* cuelistlv = nullptr;
    QStatusBar* cuestatus = nullptr;
    std::array<QLabel*, 3> statusPanels{};
    std::unique_ptr<PeriodicTimer> scrollTmr;

    // The cue and row every row writer works on; a writer sets both just
    // before it writes, and the expanded view's row builders advance fillRow.
    int16_t fillCue = 0;
    int16_t fillRow = 0;

    // ---- Window events ----
    void onLoad() override;
    void onUnload() override;

    // Enforces the minimum size and sets the list's size and column widths.
    void Form_Resize();
    // Switches view when toggle is set; in any case redraws, marks, selects
    // and centres the selected cue and refreshes the status bar.
    void changeQView(bool& toggle);

    // ---- IclistView: the window's rows and boxes, for other rooms ----
    void showCueList() override { zel::showCueList(); }
    QString selectedCueText() const override;
    void refreshCuelist() override;
    void applyStartView() override;
    void showMem(int16_t cue) override;
    void applySettings() override;
    void switchView() override;
    int16_t cueAtKey(const QString& key) const override;
    void clickRowOfKey(const QString& key) override;
    QString rowCueNumber(int row) const override;
    void showCueNumber(const QString& number) override;
    void showShowFile(const QString& title, const QString& lastSaved) override;
    void focusList() override;
    std::pair<int16_t&, int16_t&> fillPosition() override { return {fillCue, fillRow}; }

    // ---- Rows ----
    // Writes the row of the cue at fillCue into row fillRow (which exists).
    void FillListView(int16_t cue, int16_t row);
    // Rebuilds every row from the running order and marks the current cue.
    void UpdateCuelist() override;
    // Rebuilds every row in the view shown, keeping the markers (">" and
    // "!"), the current row and the selection: for a change the expanded
    // view's hooks cannot follow row by row.
    void redrawKeepingPositions() override;
    // The rows as the expanded view writes them.
    cues::EventRowList& eventRowList() override;
    // What an event row shows of itself (kind, number, cue); kind None for a
    // cue row or a row that is not there.
    cues::EventRowId eventRowAt(int row) const;
    // Appends the row of a cue just added at the end of the running order.
    void addnewlistitem(int16_t cue);

    // ---- The engine ----
    // The cue list's operations (GO, presses, sends, back, standby, ...).
    CueListEngine& engine() const;
    // Its GO engine, with the link countdown (target, cancel, stop).
    GoEngine& goEngine() const;

    // ---- Opening the cue editor (clistedit.cpp) ----
    // Add a cue after the last one; insert one after the selected cue with a
    // proposed number; edit the selected cue (not the header).
    void AddCue_Click();
    void InsertCue_Click();
    void EditCue();

    // ---- Keys and mouse of the list (cues/cuekeys.h) ----
    // Exist once the window is loaded. Space, Backspace and Escape are the
    // engine's presses of GO, back and stop.
    void cuelistlv_KeyDown(int16_t& KeyCode, int16_t& Shift);
    void cuelistlv_KeyUp(int16_t& KeyCode, int16_t& Shift);
    // The row click: makes the row's cue the selected cue and, unless a GO,
    // back or snapshot positioning runs, has every module window show it.
    void cuelistlv_ItemClick(QTreeWidgetItem* Item);
    void cuelistlv_DblClick();
    // Button 2 pops up the main window's "Cuelist" or "Cuelist-Events" menu.
    void cuelistlv_MouseUp(int Button, int Shift, int x, int y);
    void highlightPrev(bool standby);
    void highlightNext(bool standby);
    CueKeys& keys() { return *cueKeys_; }

    // ---- Deleting cues and events (clistdelete.cpp) ----
    // Deletes the selected row's cue after asking.
    void DeleteCue_Click();
    // The delete itself, then the rebuilt list with the cue before selected.
    void deleteCueData(int16_t cue, int16_t cueBefore, int16_t cueAfter);
    // Deletes the event the selected event row shows.
    void deleteevent();

    // ---- Moving cues by drag (clistdelete.cpp) ----
    // The list's drag events; the list view's drag machinery calls them.
    bool OLEStartDrag();  // false: no drag
    // The pointer at `pos` (list view viewport pixels); false shows no-drop.
    bool OLEDragOver(const QPoint& pos);
    void OLECompleteDrag();
    void instantmove();
    void instantmoveupdate(int16_t updatepos, int16_t updatecue);
    void enddrag();
    void changecuenumber();
    void revertlist();
    bool scrollUp = false;

    // ---- Status bar and link column ----
    void updatecuestatus() override;
    void showLink(bool state) override;

    // ---- Rows by number and key ----
    // Rows count from 1; during a build the rows not yet in the view count too.
    int rowCount() const;
    QTreeWidgetItem* row(int row) const;
    QTreeWidgetItem* rowByKey(const QString& key) const;
    QString rowKey(const QTreeWidgetItem* item) const;
    // Appends an empty row at the end of the list (for event rows).
    QTreeWidgetItem* appendRow();
    // Gives a row its key; a key already held by another row is refused
    // (keys are unique) and false returned.
    bool setRowKey(QTreeWidgetItem* item, const QString& key);

    // The "window" size the sizing rules use, in twips: the MDI frame's when
    // the window is in the work area, else its own.
    QSize outerSizeTwips() const;
    void resizeOuterTwips(int width, int height) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildControls();
    // Wires the Delete button, the drag events and the scroll timer.
    void installEditing();
    void scrollToSelected(int selectedRow);
    void applyListAppearance();
    // The whole-list build; throws where it fails, leaving the rows written so far.
    void buildRows();
    // The build with the internal-error report; false when it failed.
    bool redrawCuelist();
    void reportInternalError();
    void writeCueRow(QTreeWidgetItem* item, int16_t cue, int16_t row);
    // buildRows; an expanded view that would need too many rows gives way to
    // the compact view with a box.
    void buildRowsFitting();
    void setMarker(int row, const QString& marker);
    void selectRow(int row);
    void onColumnClick();
    void unloadSteps();
    void applyFrameSize();

    QList<QTreeWidgetItem*> pending_;  // rows of a build not yet in the view
    QHash<QString, QTreeWidgetItem*> keys_;
    bool building_ = false;
    bool resizing_ = false;
    QSize frameSizeTwips_;  // the size a new MDI frame takes over
    std::unique_ptr<CueListEngine> ownEngine_;
    CueListEngine* engine_;
    std::unique_ptr<ClistDisplay> display_;
    std::unique_ptr<CueKeys> cueKeys_;
    std::unique_ptr<cues::EventRowList> eventRows_;
    friend class ClistEventRows;
};

// The cue list window the registry made, loaded (hidden) on first use: for
// this room's own sources; other rooms reach the list through Iclist (its
// engine's operations) and IclistView (the window's rows and boxes).
clist* cueListWindow();
// The factory hands each window it makes to cueListWindow().
void adoptCueList(clist* list);

// Shows the cue list window with its shown flag, ticks "&Cue List" and
// enables the Cue menu: whoever shows the list enables the commands that act
// on it.
void showCueList();

}  // namespace zel
