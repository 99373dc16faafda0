#pragma once
// The GO engine of the cue list: GO (`cueadvance`) chooses the cue to fire,
// moves the positions and markers, fires the modules in their fixed order
// through the window registry, starts the cue's link countdown and does the
// bookkeeping after it; snapshot positioning does the same bookkeeping
// without firing anything. It works on show(), cuePositions(), settings()
// and processValues(), asks the sound engine whether it can play, and what
// it needs of the cue list window goes through a CueListDisplay.
//
// GO never stops half-way: a failing step shows "Send Next Cue: Module
// Failed. " and the next step runs.
//
// A GO that arrives while a cue pass runs (a GO, a send, a back step or a
// snapshot's cue data; a message box, a network wait, MIDI input or an
// auto-follow runs events inside it) is queued and runs as soon as the
// running pass has ended, never inside it: a nested GO would change the
// selected cue under the outer pass, which would then fire its remaining
// modules for the wrong cue, and would reset the wave players' pass (its
// held Multi Sync players, the event row its fades read).
//
// While a show is being opened (CuePositions::showOpening) no GO runs: one
// that arrives then is dropped, since it would fire the new show's cues
// from the old show's positions.

#include "cues/engine/cuelistdisplay.h"
#include "cues/engine/linkcountdown.h"

#include <cstdint>

namespace zel {

// The box a failing step of GO or of snapshot positioning shows.
struct GoFailureBox {
    const char* text;
    const char* title;
};

class GoEngine {
public:
    explicit GoEngine(CueListDisplay& display);
    // Counts links on the window's countdown object, which must outlive this.
    GoEngine(CueListDisplay& display, Countdown& countdown1);

    // GO on the running order, steered by the pending standby, goto and
    // trigger cue.
    void cueadvance();
    // GO to a chosen cue (Iclist::fireCue's goTo), and GO with a forced
    // target (its trigger; 0 forces nothing). Dropped, leaving nothing
    // pending, while a show is being opened.
    void goTo(int16_t cue);
    void trigger(int16_t cue);
    // Puts the list on snapshot n's cue and resumes its link countdown with
    // the time that was left.
    void snapshotCuePosition(int16_t n);
    // Fires a cue's events, except the wave players', for the snapshot list.
    void snapshotCueData(int16_t cue);

    // Runs a cue pass other than GO (send only, send current, back) as one
    // unit: a GO asked for inside it runs after it. Inside a running pass
    // it simply runs.
    template <class F>
    void pass(F&& body) {
        // A show being opened fires nothing until it stands at its top.
        if (dropWhileOpening()) return;
        if (running_) {
            body();
            return;
        }
        const Unit unit(*this);
        body();
        runQueued();
    }

    // True (and logged) while a show is being opened: the cue pass is dropped.
    static bool dropWhileOpening();

    // The show is being replaced or closed: the link countdown is cancelled
    // (a GO its expiry posted is dropped, the "Link Time:" box shows "0"),
    // queued GOs are dropped and the
    // pending standby, goto and trigger cue cleared, so nothing of the old
    // show fires into the next one. A GO caught inside a module's box fires
    // none of its remaining modules and books nothing.
    void abandonShow();

    LinkCountdown& countdown() { return countdown_; }
    // A cue pass is running (queued GOs included).
    bool goRunning() const { return running_; }

    // Called, when set, as a GO reaches the engine: a benchmark splits the
    // way from an operator's input to the engine's work with it. Nothing in
    // the program sets it, and unset it costs one test of a pointer.
    static inline void (*onGoArrived)() = nullptr;

private:
    // Marks a pass running until it ends, however it ends; GOs still
    // queued then are dropped with it.
    class Unit {
    public:
        explicit Unit(GoEngine& e);
        ~Unit();
        Unit(const Unit&) = delete;
        Unit& operator=(const Unit&) = delete;

    private:
        GoEngine& e_;
    };

    // The GOs queued while the pass ran, in order, inside the same unit.
    void runQueued();
    void runGo();
    void moveMarker(int16_t cur, const GoFailureBox& box);
    void highlight(int16_t cur);
    int16_t highlightedCue(int16_t cur) const;
    void selectHighlighted();
    void bookkeeping(const GoFailureBox& box);
    void fireCueData(int16_t cue);

    CueListDisplay& display_;
    LinkCountdown countdown_;
    bool running_ = false;
    int queued_ = 0;
    // Counts abandonShow(): a GO that sees it change lost its show.
    std::uint64_t showEpoch_ = 0;
};

}  // namespace zel
