#pragma once
// The cue list's engine: the component that carries the cue list's
// operations. It owns the GO engine with its link countdown, the operator's
// presses (GO, back, the staged stop) with their latches and the GO
// debounce, the sends, the back step, standby, next act and restart. The
// cue list window is its view: once made it attaches itself (CueListDisplay),
// and the engine draws through it. GO, the presses, the sends, back and the
// snapshot positioning never need the window: without one they move the
// positions and fire the modules, and the window reads the positions when
// it is made; so do the selection steps (standby and preview) and the
// restart. The engine never makes the window: the window's own rows and
// boxes are the window's interface (IclistView), not the engine's.

#include "api/iclist.h"
#include "api/component.h"
#include "cues/engine/cuelistdisplay.h"
#include "cues/engine/goengine.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zel {

class PeriodicTimer;

// The operator's presses, each with a latch: a press held down acts once.
enum class Press { go, back, stop };

class CueListEngine : public QObject, public Component, public Iclist {
public:
    CueListEngine();
    ~CueListEngine() override;

    // ---- The view ----
    // The window attaches itself while it is made and detaches as it goes.
    void attachView(CueListDisplay* view) { view_ = view; }
    void detachView(CueListDisplay* view) {
        if (view_ == view) view_ = nullptr;
    }
    bool hasView() const { return view_ != nullptr; }
    // The window's list takes the keyboard focus, when there is a window.
    void focusView() { display().focusList(); }
    // Shows the window, as the restart does when the list is not on screen.
    void setViewShower(std::function<void()> shower) { showView_ = std::move(shower); }

    // ---- Iclist ----
    void cueadvance() override;
    void updateModules() override;
    void fireCue(int16_t cue, FireHow how) override;
    void cueback() override;
    void RestartShow() override;
    void nextAct() override;
    void SendCurrent() override;
    void Standbycue() override;
    void highlightPrev(bool standby) override;
    void highlightNext(bool standby) override;
    void pressGo() override { press(Press::go); }
    void pressBack() override { press(Press::back); }
    void pressStop() override { press(Press::stop); }
    int32_t getLinkTime() const override;
    void snapshotCuePosition(int16_t n) override;
    void snapshotCueData(int16_t cue) override;
    void abandonShow() override { go_->abandonShow(); }

    // ---- Presses ----
    // Key down: acts unless its latch is set (GO also not within 100 ms of
    // the last GO of a press); the latch is set before the action runs, so a
    // box the action opens may take the release. The 100 ms are measured
    // between the keys' own time stamps (keyTime, the window system's ms)
    // when this press and that GO's both have one, for a loaded machine may
    // read two presses long after they were made, or together; else on the
    // monotonic clock. False when it did nothing: the key then goes on to
    // the hot cues.
    bool pressDown(Press p, std::optional<std::uint32_t> keyTime = {});
    // Key up: the latch ends.
    void pressUp(Press p);
    // Down and up, as the key's press and release on the list.
    void press(Press p);
    // A key the list did not take for itself, to the hot cues while their
    // window is loaded.
    static void hotKey(int16_t keyCode);
    bool latched(Press p) const { return latches_[static_cast<int>(p)]; }
    // A held key's auto-repeat holds its latch; a box that took the
    // release ends them all. The view hears of every change.
    void setLatched(Press p, bool on);
    void releaseLatches();
    bool anyLatched() const { return latches_[0] || latches_[1] || latches_[2]; }
    // The GO debounce timer's one tick: it only tidies up.
    void debounceTick();
    PeriodicTimer& debounceTimer() { return *debouncetmr_; }

    // Fires a cue's events and leaves the show where it is.
    void sendOnly(int16_t cue);

    GoEngine& goEngine() { return *go_; }

private:
    class Route;

    // The attached window, else the windowless list.
    CueListDisplay& display() const;
    QString rowKeyOf(int16_t row) const;
    bool debounceOpen(std::optional<std::uint32_t> keyTime) const;
    void stagedStop();
    void stepSelection(bool standby, bool forward);
    void fireOnly(int16_t cue);
    void fireCurrent();
    void backStep();

    CueListDisplay* view_ = nullptr;
    std::function<void()> showView_;
    std::unique_ptr<WindowlessDisplay> windowless_;
    std::unique_ptr<Route> route_;
    std::unique_ptr<GoEngine> go_;
    std::unique_ptr<PeriodicTimer> debouncetmr_;
    bool latches_[3] = {false, false, false};
    bool debounceArmed_ = false;
    std::chrono::nanoseconds goAt_{0};
    std::optional<std::uint32_t> goKeyTime_;
};

}  // namespace zel
