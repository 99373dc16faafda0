#pragma once
// The link countdown: after a cue with a link time has fired, it counts the
// link time down and then fires the link target through GO. The time left is
// always read from the monotonic clock, so late or lost ticks never stretch
// the count; ticks only refresh the bar (every tick) and the "Link Time:" box
// (every fourth tick, 80 ms).
//
// The tick is time-critical: the GO of the expiry is posted, with the
// countdown as context, and runs once the tick has returned, so a box that
// GO opens never holds up the countdown it may start again.

#include "cues/engine/cuelistdisplay.h"
#include "platform/timers.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

namespace zel {

class LinkCountdown : public QObject {
public:
    // go: GO on the cue list with the link target as its forced target (0:
    // none, the running order's choice); the expiry posts it.
    // Counts on a countdown of its own from the platform's timers.
    LinkCountdown(CueListDisplay& display, std::function<void(std::int16_t target)> go);
    // Counts on the window's countdown object, which must outlive this.
    LinkCountdown(CueListDisplay& display, std::function<void(std::int16_t target)> go, Countdown& countdown1);

    // Counts durationMs down for `source`, then fires `target`; the caller
    // writes the "Link Time:" box.
    void start(int16_t target, int16_t source, std::int64_t durationMs, int barMaximum);
    // GO, previous cue and snapshot positioning: stopped, buttons disabled,
    // bar at 0, no target. The box keeps its text.
    void cancel();
    // Escape and restart: stopped, bar at 0, no target; the buttons stay as
    // they are.
    void stop();
    // The show the count belongs to is going: as cancel(), and the GO of an
    // expiry posted but not yet run is dropped.
    void abandon();
    // A timed link with no cue to go to starts nothing; a count still
    // running from an earlier cue goes on, but GO takes its natural choice
    // at zero.
    void dropTarget() { linkTarget_ = 0; }

    // "+": one second more on the link and on the counting cue. On a stopped
    // count it starts the count again with one second.
    void linkUpClick();
    // "-": one second less, never more than is left; on a stopped count, or
    // with a second or less left, the count ends at the next tick.
    void linkDownClick();

    // Milliseconds left while the count runs, else 0.
    std::int32_t getLinkTime() const;
    bool running() const { return countdown1_->running(); }
    std::int16_t linkTarget() const { return linkTarget_; }
    // The cue whose link is counting.
    std::int16_t linkSource() const { return linkSource_; }
    std::int64_t duration() const { return countdown1_->duration(); }
    int barMaximum() const { return barMax_; }
    int barValue() const { return barValue_; }

    // The text a link time shows: "5s", "2.5s".
    static QString linkTimeText(float seconds);

private:
    void tick(std::int64_t msRemaining);
    void expired();
    void showTimeCell();
    void setBar(int maximum, int value);

    CueListDisplay& display_;
    std::function<void(std::int16_t)> go_;
    std::unique_ptr<Countdown> owned_;
    Countdown* countdown1_;
    std::int16_t linkTarget_ = 0;
    std::int16_t linkSource_ = 0;
    int tickCount_ = 0;
    int barMax_ = 0;
    int barValue_ = 0;
    bool expiryPosted_ = false;
};

}  // namespace zel
