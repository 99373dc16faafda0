#include "platform/jackwatch.h"

#include "platform/jackserver.h"
#include "platform/log.h"
#include "platform/prompter.h"
#include "platform/timers.h"

namespace zel {

JackWatch::JackWatch(Prompter& prompter, TimerFactory& timers) : prompter_(prompter), timer_(timers.createPeriodic()) {
    timer_->setInterval(kIntervalMs);
    timer_->setHandler([this] { tick(); });
    // It looks only while there is something to look at: a program without
    // JACK (or between its clients) is not woken for nothing.
    jack::onWatchWanted([this] {
        QMetaObject::invokeMethod(
            &context_, [this] { resume(); }, Qt::QueuedConnection);
    });
    timer_->setEnabled(jack::watchWanted());
}

JackWatch::~JackWatch() { jack::onWatchWanted({}); }

void JackWatch::resume() {
    if (!timer_->enabled()) timer_->setEnabled(true);
}

bool JackWatch::looking() const { return timer_->enabled(); }

void JackWatch::tick() {
    // A call into JACK that does not return leaves the program's JACK sound
    // and MIDI without a server (and may hold the server up for everyone).
    if (const std::optional<jack::HeldUpReport> report = jack::heldUpReport())
        tell(kHeldUpKey, report->heldUp, report->text);
    if (const std::optional<jack::StillReport> report = jack::watchTick()) tell(kStillKey, report->still, report->text);
    if (!jack::watchWanted()) timer_->setEnabled(false);
}

void JackWatch::tell(const QString& key, bool on, const QString& text) {
    QMetaObject::invokeMethod(
        &context_,
        [this, key, on, text] {
            try {
                if (on) prompter_.notice(key, kTitle, text);
                else prompter_.withdrawNotice(key);
            } catch (...) {
                logSkipped();
            }
        },
        Qt::QueuedConnection);
}

}  // namespace zel
