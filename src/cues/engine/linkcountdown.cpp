/*
 * Counts a cue's link time down on a platform countdown and hands the link target to the GO
 * callback at zero. start() sets target, source, bar and duration; tick() then repaints from the
 * time left, and expired() takes the target and posts the callback to the event queue. cancel(),
 * stop() and abandon() end a count early and differ in what they do to the buttons and to a
 * callback already posted. The plus and minus clicks change the source cue's stored link time and
 * the running count together, so the two stay in step.
 */
#include "cues/engine/linkcountdown.h"

#include "core/attempt.h"
#include "core/settings.h"
#include "core/show.h"
#include "cues/engine/cuerows.h"
#include "platform/platform.h"
#include "platform/timecritical.h"

#include <algorithm>
#include <cmath>

namespace zel {

namespace {

constexpr int kBoxEveryTicks = 4;
// Tested before the second is added, so a link of 7199.5 s can still grow to 7200.5 s.
constexpr float kMaxLinkSeconds = 7200.0f;

// Milliseconds as seconds with two decimals, rounded half up: 12340 -> "12.34".
QString secondsText(std::int64_t ms) {
    // Adding 5 before the division rounds to the nearest hundredth: 12345 ms gives 1235, shown as
    // "12.35". The remainder is padded to two digits, so 12050 ms reads "12.05".
    const std::int64_t cs = (ms + 5) / 10;
    return QStringLiteral("%1.%2").arg(cs / 100).arg(cs % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

// The member order in the class matters here: owned_ is declared before countdown1_, so it already
// holds the object when its pointer is taken.
LinkCountdown::LinkCountdown(CueListDisplay& display, std::function<void(std::int16_t)> go)
    : display_(display), go_(std::move(go)), owned_(platform().timers().createCountdown()), countdown1_(owned_.get()) {
    countdown1_->setInterval(20);
    countdown1_->setTickHandler([this](std::int64_t ms) { tick(ms); });
    countdown1_->setExpiredHandler([this] { expired(); });
}

LinkCountdown::LinkCountdown(CueListDisplay& display, std::function<void(std::int16_t)> go,
                             Countdown& countdown1)
    : display_(display), go_(std::move(go)), countdown1_(&countdown1) {
    countdown1_->setInterval(20);
    countdown1_->setTickHandler([this](std::int64_t ms) { tick(ms); });
    countdown1_->setExpiredHandler([this] { expired(); });
}

QString LinkCountdown::linkTimeText(float seconds) {
    return QString::number(static_cast<double>(seconds), 'g', 7) + QLatin1Char('s');
}

void LinkCountdown::setBar(int maximum, int value) {
    barMax_ = maximum;
    // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
    // its bounds are reversed.
    barValue_ = std::clamp(value, 0, std::max(maximum, 0));
    display_.setLinkProgress(barMax_, barValue_);
}

void LinkCountdown::start(int16_t target, int16_t source, std::int64_t durationMs, int barMaximum) {
    linkTarget_ = target;
    setBar(barMaximum, 0);
    countdown1_->setDuration(durationMs);
    countdown1_->start();
    tickCount_ = 0;
    linkSource_ = source;
    display_.setLinkButtonsEnabled(true);
}

void LinkCountdown::cancel() {
    countdown1_->stop();
    display_.setLinkButtonsEnabled(false);
    setBar(barMax_, 0);
    linkTarget_ = 0;
}

void LinkCountdown::abandon() {
    // The posted call stays in the event queue; clearing the flag makes it return without firing.
    expiryPosted_ = false;
    cancel();
}

void LinkCountdown::stop() {
    countdown1_->stop();
    linkTarget_ = 0;
    setBar(barMax_, 0);
}

std::int32_t LinkCountdown::getLinkTime() const {
    return countdown1_->running() ? static_cast<std::int32_t>(countdown1_->remainingMs()) : 0;
}

void LinkCountdown::tick(std::int64_t msRemaining) {
    const TimeCriticalScope scope("link countdown");
    // The bar counts elapsed tenths of a second: with a maximum of 50 and 3240 ms left, 3290 / 100
    // gives 32 and the bar stands at 18.
    attempt([&] { setBar(barMax_, barMax_ - static_cast<int>((msRemaining + 50) / 100)); });
    attempt([&] {
        if (++tickCount_ >= kBoxEveryTicks) {
            display_.setLinkTimeText(secondsText(msRemaining));
            tickCount_ = 0;
        }
    });
}

void LinkCountdown::expired() {
    const TimeCriticalScope scope("link countdown");
    attempt([&] { countdown1_->stop(); });
    // The target goes with the posted GO, which forces it.
    const std::int16_t target = linkTarget_;
    // Cleared before the callback runs, so a new count started by that GO keeps the target it
    // sets.
    linkTarget_ = 0;
    attempt([&] {
        setBar(barMax_, 0);
        display_.setLinkButtonsEnabled(false);
    });
    expiryPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, target] {
            if (!expiryPosted_) return;  // abandoned with its show
            // Reset before go_ runs, because that call may start another count which posts an
            // expiry of its own.
            expiryPosted_ = false;
            attempt([&] { go_(target); });
        },
        Qt::QueuedConnection);
}

void LinkCountdown::showTimeCell() {
    if (settings().colTime != 1) return;
    const CueRecord& cue = show().cueList.at(linkSource_);
    display_.setTimeCell(cue.listRow, cues::secondsText(cue.linkTime));
}

// Pressed while the count is stopped, "+" and "-" start it again; with no
// target left, GO takes its natural choice at zero.
void LinkCountdown::linkUpClick() {
    try {
        if (show().cueList.at(linkSource_).linkTime >= kMaxLinkSeconds) return;
    } catch (...) {
        logSkipped();
    }
    attempt([&] { show().cueList.at(linkSource_).linkTime += 1.0f; });
    attempt([&] {
        // The time left is read before stop(), as the new duration is built from it: 3200 ms left
        // becomes a fresh count of 4200 ms.
        const std::int64_t left = countdown1_->remainingMs();
        countdown1_->stop();
        countdown1_->setDuration(left + 1000);
        countdown1_->start();
    });
    // Ten more steps match the added second while the value stays put: 18 of 50 becomes 18 of 60,
    // and the next tick works out 60 - 42 = 18 again.
    attempt([&] { setBar(barMax_ + 10, barValue_); });
    attempt([&] { showTimeCell(); });
}

void LinkCountdown::linkDownClick() {
    try {
        // Refusing below one second keeps the stored link time from going negative.
        if (show().cueList.at(linkSource_).linkTime < 1.0f) return;
    } catch (...) {
        logSkipped();
    }
    attempt([&] { show().cueList.at(linkSource_).linkTime -= 1.0f; });
    // With a second or less left the count ends at the next tick; it never
    // starts over from a longer duration.
    attempt([&] {
        const std::int64_t left = countdown1_->remainingMs();
        countdown1_->stop();
        countdown1_->setDuration(std::max<std::int64_t>(left - 1000, 0));
    });
    attempt([&] {
        // A maximum of 10 or less is left alone, so the bar never shrinks to an empty range.
        if (barMax_ > 10) setBar(barMax_ - 10, barValue_);
    });
    attempt([&] { countdown1_->start(); });
    attempt([&] { showTimeCell(); });
}

}  // namespace zel
