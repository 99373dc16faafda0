#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// The cue list's operations that other windows and modules run.
class Iclist {
public:
    virtual ~Iclist() = default;
    // GO: sends the next cue (auto-follow and link timers end here too).
    virtual void cueadvance() = 0;
    // Every module window shows the selected cue.
    virtual void updateModules() = 0;
    // Rebuilds every row from the running order.
    virtual void UpdateCuelist() = 0;
    // The Description text of a row of the list (rows count from 1); empty
    // for a row that is not there.
    virtual QString rowDescription(int row) const = 0;
    // What an event row of the expanded view keeps of itself: its number
    // within its kind (the ordinal in the cue's MIDI or show-control chain
    // from 0, a serial event's number from 1, a player); -1 for a cue row or
    // a row that is not there.
    virtual int eventRowNumber(int row) const = 0;
    // Fires a cue's events and leaves the show where it is.
    virtual void sendOnly(int16_t cue) = 0;
    // Steps back to the cue that was current before.
    virtual void cueback() = 0;
    // GO to the first cue of the next act.
    virtual void nextAct() = 0;
    // Key down and key up of one key on the list, with no shift state
    // (27: Escape, the stop).
    virtual void pressKey(int16_t keyCode) = 0;
    // The selected cue's link column after an auto-follow was set (true) or
    // taken away (false).
    virtual void showLink(bool state) = 0;
    // Milliseconds left on the link countdown; 0 when none runs.
    virtual int32_t getLinkTime() const = 0;
    // A snapshot's recall: its cue becomes the current and selected cue and
    // the link countdown runs on from the stored time, firing nothing.
    virtual void snapshotCuePosition(int16_t n) = 0;
    // Sends a cue's events other than the wave players'.
    virtual void snapshotCueData(int16_t cue) = 0;
    // Takes the machine settings' font, back colour, grid lines and drag
    // mode at once and fits its size to the font.
    virtual void applySettings() = 0;
    // Redraws the list in the view shown.
    virtual void refreshCuelist() = 0;
};

template <>
inline constexpr WindowId kWindowOf<Iclist> = WindowId::clist;

}  // namespace zel
