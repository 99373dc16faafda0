#include "midi/serverwait.h"

#include "core/attempt.h"
#include "platform/log.h"
#include "platform/midi/midisystem.h"
#include "platform/platform.h"
#include "platform/prompter.h"

namespace zel::midiwait {

QString noticeText(const QString& backend) {
    return QStringLiteral("The MIDI server (%1) has not answered yet: it is waited for, and the MIDI ports open as "
                          "soon as it answers.")
        .arg(backend);
}

ServerWait::ServerWait(Attempt attempt) : attempt_(std::move(attempt)) {}

ServerWait::~ServerWait() = default;

void ServerWait::start() {
    stop();
    waitedForServer_ = false;
    answeredAtMs_.reset();
    if (attempt_()) return;
    if (!timer_) {
        timer_ = platform().timers().createPeriodic();
        timer_->setInterval(static_cast<int>(kRetryEvery.count()));
        timer_->setHandler([this] {
            // Posted: the try may open a box, which no timer handler does.
            if (retryPosted_) return;
            retryPosted_ = true;
            QMetaObject::invokeMethod(&context_, [this] { retry(); }, Qt::QueuedConnection);
        });
    }
    timer_->setEnabled(true);
}

void ServerWait::stop() {
    if (timer_) timer_->setEnabled(false);
    if (!noticeUp_) return;
    noticeUp_ = false;
    attempt([] { platform().prompter().withdrawNotice(kNoticeKey); });
}

void ServerWait::retry() {
    retryPosted_ = false;
    // Stopped (or started anew) after the call was posted: this try is not wanted.
    if (!waiting()) return;
    bool over = true;
    attempt([&] { over = attempt_(); });
    if (over) stop();
}

bool ServerWait::holdOn(midi::MidiSystem& system) {
    if (!system.answered()) {
        answeredAtMs_.reset();
        if (!waitedForServer_) {
            waitedForServer_ = true;
            const QString text = noticeText(QString::fromStdString(system.backendName()));
            writeLog("zel.midi", LogLevel::Warning, text);
            // A notice, not a box: the show opens and runs meanwhile.
            attempt([&] { platform().prompter().notice(kNoticeKey, kNoticeTitle, text); });
            noticeUp_ = true;
        }
        return true;
    }
    if (!waitedForServer_) return false;
    const std::int64_t now = platform().clock().nowMs();
    if (!answeredAtMs_) answeredAtMs_ = now;
    return now - *answeredAtMs_ < kSettle.count();
}

}  // namespace zel::midiwait
