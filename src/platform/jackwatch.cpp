#include "platform/jackwatch.h"

#include "platform/jackserver.h"
#include "platform/log.h"
#include "platform/prompter.h"
#include "platform/timers.h"

namespace zel {

JackWatch::JackWatch(Prompter& prompter, TimerFactory& timers) : prompter_(prompter), timer_(timers.createPeriodic()) {
    timer_->setInterval(kIntervalMs);
    timer_->setHandler([this] { tick(); });
    timer_->setEnabled(true);
}

JackWatch::~JackWatch() = default;

void JackWatch::tick() {
    // A call into JACK that does not return leaves the program's JACK sound
    // and MIDI without a server (and may hold the server up for everyone).
    if (const std::optional<jack::HeldUpReport> report = jack::heldUpReport())
        tell(kHeldUpKey, report->heldUp, report->text);
    if (const std::optional<jack::StillReport> report = jack::watchTick()) tell(kStillKey, report->still, report->text);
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
