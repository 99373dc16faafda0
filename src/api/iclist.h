#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// How fireCue fires its cue.
enum class FireHow {
    // GO to the cue, as the operator's jump to a chosen cue.
    goTo,
    // GO with the cue as the forced target of that GO.
    trigger,
    // The cue's events only; the show stays where it is.
    dataOnly,
};

// The cue list's operations that other windows and modules run. The cue
// list's engine carries them, so none of them makes the window; the window's
// own rows and boxes are IclistView's (api/iclistview.h).
class Iclist {
public:
    virtual ~Iclist() = default;
    // GO: sends the next cue (auto-follow and link timers end here too).
    virtual void cueadvance() = 0;
    // Every module window shows the selected cue.
    virtual void updateModules() = 0;
    // Fires one given cue. Every way of firing a chosen cue from outside
    // the list (Goto Cue, hot cues, the Cue menu, MIDI and timecode
    // triggers, trigger lists, the network) comes through here, so only the
    // cue list writes the pending jumps that steer a GO. `cue` is the cue's
    // slot in the show's cue table (0 is the header cue).
    //
    // goTo and trigger run a full GO (as cueadvance) that fires `cue`
    // unchanged, even a jump-over cue, instead of the running order's own
    // choice: it becomes the current and selected cue, the cue left goes on
    // the history, and a standby set before is used up as by any GO. A GO
    // asked for while a cue pass runs (from inside a module's box, an
    // auto-follow, a send) waits with its cue and runs once that pass has
    // ended; when several wait, the first of them to run takes the waiting
    // cue (a trigger's before a goto's, else the one asked for last) and
    // the others the running order's choice. Once the GO has run nothing of
    // it is left pending. While a show is being opened the GO (and a
    // dataOnly firing) is dropped and nothing is left pending.
    //   goTo: the operator's jump to a chosen cue.
    //   trigger: the forced target of a link's expiry or of a MIDI or
    //     timecode trigger. A trigger of 0 forces nothing: the GO goes where
    //     a plain GO would, and a forced target waiting is dropped.
    //   dataOnly: fires the cue's events (the wave players' included) and,
    //     on a network master, the data-only message; the current and
    //     selected cue, markers, history, standby and link countdown stay as
    //     they are. A failing module ends the firing, logged, without a box.
    // The caller chooses the way: a trigger of a cue marked Data Only, or a
    // hot button marked data only, asks for dataOnly.
    virtual void fireCue(int16_t cue, FireHow how) = 0;
    // Steps back to the cue that was current before.
    virtual void cueback() = 0;
    // Back to the header cue: the countdown, the standby and the players
    // reset, the module windows refreshed.
    virtual void RestartShow() = 0;
    // GO to the first cue of the next act.
    virtual void nextAct() = 0;
    // Fires the selected cue's events again in place.
    virtual void SendCurrent() = 0;
    // Toggles a standby on the selected cue: the next GO goes there.
    virtual void Standbycue() = 0;
    // The show is being replaced or closed: the link countdown is cancelled,
    // GOs waiting are dropped and the pending standby, goto and trigger cue
    // cleared, so nothing of the old show fires into the next one.
    virtual void abandonShow() = 0;
    // Selects the cue before or after the selected one in running order
    // (nothing on the header cue or the last cue); with standby it also
    // toggles that cue's standby, as the Standby Cue command does.
    virtual void highlightPrev(bool standby) = 0;
    virtual void highlightNext(bool standby) = 0;
    // The operator's GO, back and stop presses, each pressed and released,
    // as the transport, the toolbar, MIDI and other windows press them. Each
    // keeps its latch: while the operator holds that key down on the list
    // the press does nothing (and its release ends the hold); GO is also
    // ignored within 100 ms of the last GO of a press (the debounce).
    // GO: the next cue (Space).
    virtual void pressGo() = 0;
    // Back to the cue before (Backspace).
    virtual void pressBack() = 0;
    // The staged stop (Escape): a running link countdown stops, else
    // running fades freeze, else everything stops.
    virtual void pressStop() = 0;
    // Milliseconds left on the link countdown; 0 when none runs.
    virtual int32_t getLinkTime() const = 0;
    // A snapshot's recall: its cue becomes the current and selected cue and
    // the link countdown runs on from the stored time, firing nothing.
    virtual void snapshotCuePosition(int16_t n) = 0;
    // Sends a cue's events other than the wave players'.
    virtual void snapshotCueData(int16_t cue) = 0;
};

template <>
inline constexpr WindowId kWindowOf<Iclist> = WindowId::clist;

}  // namespace zel
