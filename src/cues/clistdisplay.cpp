/*
 * Carries out the cue list engine's display requests on the real window. Calls pass straight to
 * the list view, the boxes and link controls, or the window's own methods, and the only state held
 * is a reference to that window. Rows are named by number, and most row operations go through one
 * lookup that throws for a missing row, so the engine must ask for rows that exist.
 */
#include "cues/clistdisplay.h"

#include "core/windowregistry.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuelistengine.h"
#include "cues/cuekeys.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zel {

namespace {

// Turns a missing row into an exception, so that the callers can use the result without a null
// test.
QTreeWidgetItem* existingRow(const clist& list, int row) {
    QTreeWidgetItem* item = list.row(row);
    if (!item) throw std::out_of_range("no such row in the cue list");
    return item;
}

}  // namespace

void ClistDisplay::setListRedraw(bool on) { list_.cuelistlv->setUpdatesEnabled(on); }

void ClistDisplay::deselectRow(int row) { existingRow(list_, row)->setSelected(false); }

void ClistDisplay::selectRow(int row) { list_.cuelistlv->setCurrentItem(existingRow(list_, row)); }

void ClistDisplay::setMarker(int row, const QString& text) { existingRow(list_, row)->setText(cues::colMarker, text); }

int ClistDisplay::rowCount() const { return list_.rowCount(); }

void ClistDisplay::ensureRowVisible(int row) { list_.cuelistlv->scrollToItem(existingRow(list_, row)); }

// About half a window of rows below it: the rows the window holds are its
// height less the boxes above and below the list (2505 twips), at 25 twips
// a row per point of the list's font.
void ClistDisplay::keepInSight(int row) {
    // The point size is rounded to a whole number, and a half goes to the even side in the default
    // rounding mode: 8.5 becomes 8. A size that rounds to 0 is refused before it can become a
    // divisor.
    const int fontPoints = static_cast<int>(std::nearbyint(list_.cuelistlv->font().pointSizeF()));
    if (fontPoints == 0) throw std::domain_error("the list has no font size");
    const int visible = (list_.outerSizeTwips().height() - 2505) / (25 * fontPoints);
    const int half = visible / 2;
    // With 40 visible rows in a list of 100, row 30 first brings row 50 into view. Row 90 has no
    // row 110 below it, so only the row itself is shown.
    if (rowCount() < row + half) ensureRowVisible(row);
    else ensureRowVisible(row + half);
    // Comes last because scrolling to the lower row may have pushed the wanted row out at the top.
    ensureRowVisible(row);
}

void ClistDisplay::setTimeCell(int row, const QString& text) { existingRow(list_, row)->setText(cues::colTime, text); }

void ClistDisplay::showCueNumber(const QString& number) { list_.showCueNumber(number); }

void ClistDisplay::setLinkTimeText(const QString& text) { list_.linktime->setText(text); }

void ClistDisplay::setLinkProgress(int maximum, int value) {
    // A range of 0..0 would draw a busy bar; with nothing to count the bar
    // stands empty.
    list_.linkprog->setMaximum(std::max(maximum, 1));
    list_.linkprog->setValue(value);
}

void ClistDisplay::setLinkButtonsEnabled(bool on) {
    list_.linkUp->setEnabled(on);
    list_.linkDown->setEnabled(on);
}

void ClistDisplay::updatecuestatus() { list_.updatecuestatus(); }

void ClistDisplay::showSelected(std::int16_t cue) { list_.keys().showSelected(cue); }

void ClistDisplay::UpdateCuelist() { list_.UpdateCuelist(); }

QString ClistDisplay::rowKeyAt(int row) const { return list_.rowKey(existingRow(list_, row)); }

void ClistDisplay::highlightPrev(bool standby) { list_.highlightPrev(standby); }

void ClistDisplay::highlightNext(bool standby) { list_.highlightNext(standby); }

void ClistDisplay::focusList() { list_.focusList(); }

void ClistDisplay::latchesChanged() { list_.keys().watchReleases(); }

}  // namespace zel
