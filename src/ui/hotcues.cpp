/*
 * Turns pushes and shortcut keys into fired cues and keeps the page on view and the selected
 * button, both stored in the show. A shortcut brings its page into view and then takes the same
 * path as a push: select, check the stored cue, fire. Signals are emitted after the show has been
 * changed, so a listener that reads the show finds the new state. The two free functions at the
 * end compute the button grid in twips.
 */
#include "ui/hotcues.h"

#include "api/iclist.h"
#include "core/declarations.h"
#include "core/show.h"
#include "core/win.h"
#include "platform/log.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zel {

namespace {

constexpr int16_t kFirstPage = 1;
// The table is one page and one button larger than what is used: page 0 and the last button index
// are left out here and in the editor's shortcut search.
constexpr int16_t kLastPage = kHotPageCount - 1;
constexpr int16_t kButtonsInUse = kHotButtonCount - 1;
constexpr int kMinHeight = 1500;
constexpr int kMinWidth = 80;
constexpr int kStatusHeight = 645;
constexpr int kOverlap = 15;

// In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int16_t halfEven(double v) { return static_cast<int16_t>(std::nearbyint(v)); }

}  // namespace

void HotCues::selectHotButton(int16_t index) {
    if (index < 0 || index >= kButtonsInUse) throw std::out_of_range("no hot button of that index");
    Show& s = show();
    const int16_t previous = s.currentHotButton;
    s.currentHotButton = index;
    emit selectionMoved(previous, index);
}

// The selection moves even when the button is empty or its cue cannot fire. The cue is stored as
// the text of its slot in the cue list, so it is parsed and checked against the list before use.
void HotCues::pushHotButton(int16_t index) {
    try {
        selectHotButton(index);
        Show& s = show();
        const HotButton& b = s.hotButtons(s.currentHotPage, index);
        if (b.cue.isEmpty()) return;
        bool ok = false;
        const int slot = b.cue.toInt(&ok);
        if (!ok || slot < 0 || static_cast<std::size_t>(slot) >= s.cueList.size())
            throw std::out_of_range("the button's cue is outside the cue table");
        // A button assigned to cue 997 is selected but fires nothing.
        if (s.cueList[static_cast<std::size_t>(slot)].cueNumber.toDouble() == 997) return;
        win<Iclist>().fireCue(static_cast<int16_t>(slot), b.dataOnly ? FireHow::dataOnly : FireHow::goTo);
    } catch (const std::exception& e) {
        // A push that cannot fire fires nothing; the operator sees no cue go.
        writeLog("hotcues", LogLevel::Warning, QStringLiteral("push ended: ") + QString::fromUtf8(e.what()));
    }
}

// Shortcuts are compared with the upper-cased key, so a typed q matches Q. A button without a
// shortcut holds an empty text, which never equals the one-character key.
void HotCues::HotKeyPress(int16_t keyAscii) {
    if (keyAscii <= 0) return;
    const QString k = QString(QChar(static_cast<char16_t>(keyAscii))).toUpper();
    Show& s = show();
    for (int16_t page = kFirstPage; page <= kLastPage; ++page)
        for (int16_t button = 0; button < kButtonsInUse; ++button) {
            if (s.hotButtons(page, button).shortcut != k) continue;
            // The page must change first, because pushHotButton looks the button up on the current
            // page.
            if (s.currentHotPage != page) setPage(page);
            pushHotButton(button);
        }
}

void HotCues::deletecueassign(int16_t& cue) {
    try {
        // The show's table normally has let go already; this covers any caller that has not.
        unassignHotButtonsOf(show(), cue);
        emit buttonsChanged();
    } catch (const std::exception& e) {
        writeLog("hotcues", LogLevel::Warning, QString::fromUtf8(e.what()));
        declarations::showError(QStringLiteral("Hotscene deletecueassign"), QStringLiteral("Unable to delete cue entry"));
    }
}

void HotCues::updatebuttons() { emit buttonsChanged(); }

// Does no range check; pageup, pagedown and HotKeyPress pass only pages from kFirstPage to
// kLastPage.
void HotCues::setPage(int16_t page) {
    show().currentHotPage = page;
    emit pageChanged();
}

void HotCues::pageup() {
    if (show().currentHotPage < kLastPage) setPage(static_cast<int16_t>(show().currentHotPage + 1));
}

void HotCues::pagedown() {
    if (show().currentHotPage > kFirstPage) setPage(static_cast<int16_t>(show().currentHotPage - 1));
}

void HotCues::clearAssign() {
    try {
        Show& s = show();
        unassignHotButton(s.hotButtons(s.currentHotPage, s.currentHotButton));
        emit buttonsChanged();
    } catch (const std::exception& e) {
        writeLog("hotcues", LogLevel::Warning, QString::fromUtf8(e.what()));
        declarations::showError(QStringLiteral("Hotscene clearassign"), QStringLiteral("Unable to clear button"),
                                QStringLiteral("HotScenes"));
    }
}

HotSizes hotSizesFor(int widthTwips, int heightTwips) {
    HotSizes z;
    z.width = std::max(widthTwips, kMinWidth);
    z.height = std::max(heightTwips, kMinHeight);
    // A window 4000 wide and 3645 high gives buttons (3645 - 645) / 5 = 600 high and 4000 / 4 - 15
    // = 985 wide.
    z.buttonHeight = halfEven((z.height - kStatusHeight) / 5.0);
    z.buttonWidth = halfEven(z.width / 4.0 - kOverlap);
    return z;
}

// Each step is the button size less the overlap: a width of 985 puts the columns after the first
// at 970, 1940 and 2910.
void layOutHotButtons(HotLayout& l) {
    const int16_t w = static_cast<int16_t>(l.buttonWidth - kOverlap);
    const int16_t h = static_cast<int16_t>(l.buttonHeight - kOverlap);
    l.colOffset1 = w;
    l.colOffset2 = static_cast<int16_t>(2 * w);
    l.colOffset3 = static_cast<int16_t>(3 * w);
    l.rowOffset1 = h;
    l.rowOffset2 = static_cast<int16_t>(2 * h);
    l.rowOffset3 = static_cast<int16_t>(3 * h);
    l.rowOffset4 = static_cast<int16_t>(4 * h);
}

}  // namespace zel
