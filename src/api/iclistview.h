#pragma once
// The cue list window's own rows, texts and boxes, for the few callers that
// read or drive them. The window implements it, not the cue list's engine
// (api/iclist.h): win<IclistView>() therefore loads the window, hidden, if
// it is not yet. Running the show never needs it.
#include "api/windowof.h"

#include <QString>
#include <cstdint>
#include <utility>

namespace zel {

namespace cues {
class EventRowList;
}

class IclistView {
public:
    virtual ~IclistView() = default;
    // Shows the window with its shown flag, ticks "&Cue List" and enables
    // the Cue menu: whoever shows the list enables the commands that act on it.
    virtual void showCueList() = 0;
    // Rebuilds every row from the running order and marks the current cue.
    virtual void UpdateCuelist() = 0;
    // Redraws the list in the view shown.
    virtual void refreshCuelist() = 0;
    // Rebuilds every row in the view shown, keeping the markers, the
    // current row and the selection.
    virtual void redrawKeepingPositions() = 0;
    // Switches between the compact and the expanded view and redraws.
    virtual void switchView() = 0;
    // The start's last touches: with the expanded view chosen in the
    // settings its caption on the window and its frame and its menu item
    // ticked; rows dragged as the settings allow.
    virtual void applyStartView() = 0;
    // Takes the machine settings' font, back colour, grid lines and drag
    // mode at once and fits its size to the font.
    virtual void applySettings() = 0;

    // The cue (its slot in the show's cue table) whose row holds the key
    // ("Q" and the cue's number); -1 when no row holds it.
    virtual int16_t cueAtKey(const QString& key) const = 0;
    // Selects the row holding the key, scrolls to it and clicks it, as the
    // operator's click on it does; nothing when no row holds it.
    virtual void clickRowOfKey(const QString& key) = 0;
    // The Cue # text of a row (rows count from 1); empty for a row that is
    // not there.
    virtual QString rowCueNumber(int row) const = 0;
    // The selected cue's link column after an auto-follow was set (true) or
    // taken away (false).
    virtual void showLink(bool state) = 0;
    // The cue's Mem cell shows its mixer program change again, after the
    // MIDI Command window changed the cue's events.
    virtual void showMem(int16_t cue) = 0;

    // The "Current Cue:" and "Selected Cue:" boxes.
    virtual void showCueNumber(const QString& number) = 0;
    // The text of the "Selected Cue:" box.
    virtual QString selectedCueText() const = 0;
    // The show's name and the time it was last saved, in their boxes.
    virtual void showShowFile(const QString& title, const QString& lastSaved) = 0;
    virtual void updatecuestatus() = 0;
    // The window's outer size in twips (its MDI frame's in the work area).
    virtual void resizeOuterTwips(int width, int height) = 0;
    // The list takes the keyboard focus unless an editor holds the screen
    // (declarations::focusCueList when a window of its own gives the keys back).
    virtual void focusList() = 0;

    // The rows as the expanded view writes them, and the cue and row its
    // row builders work on.
    virtual cues::EventRowList& eventRowList() = 0;
    virtual std::pair<int16_t&, int16_t&> fillPosition() = 0;
};

template <>
inline constexpr WindowId kWindowOf<IclistView> = WindowId::clist;

}  // namespace zel
