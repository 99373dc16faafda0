/*
 * Gathers the names of sounds and MIDI messages that failed to start, broke off or were not sent,
 * and tells the operator in one notice. The four reporting functions each pick a list of the
 * shared Named and pass through add, which queues an update on the event loop; the update then
 * builds the text from all four lists. Reports that come before it runs share that update, and
 * later ones extend the notice while it stands. The log texts and cueName only build strings and
 * leave that state alone.
 */
#include "core/refusedstarts.h"

#include "core/attempt.h"
#include "core/show.h"
#include "platform/platform.h"
#include "platform/prompter.h"
#include "platform/sound/mixer.h"

#include <QObject>
#include <QStringList>

namespace zel::refusedStarts {

namespace {

// The names the standing (or queued) notice holds (UI thread), for the
// prompter it stands with.
struct Named {
    QStringList sounds;
    QStringList deviceless;
    QStringList lost;
    QStringList midi;
    // Only compared by address, never called through, so it may outlive the prompter it points to.
    const Prompter* prompter = nullptr;
    // True from the posting of an update until that update begins to run.
    bool queued = false;
};

Named& named() {
    static Named n;
    return n;
}

// What the notice's queued update runs in.
QObject& context() {
    // Belongs to the thread that makes the first call, and queued updates run in that thread's
    // event loop.
    static QObject c;
    return c;
}

// The names a notice lists: a long list ends in "and N more" (each owner's
// log line names every one), so that the notice stays within the window.
QString listed(const QStringList& names) {
    // Seven names are still written out, since "and 1 more" would only replace a name; eight give
    // six names "and 2 more".
    constexpr qsizetype kShown = 6;
    if (names.size() <= kShown + 1) return names.join(QStringLiteral(", "));
    return names.mid(0, kShown).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           QString::number(names.size() - kShown) + QStringLiteral(" more");
}

// Each list that holds names adds one passage, worded for one name or for several; empty lists add
// nothing.
QString noticeText(const Named& n) {
    const auto limitSecs = sound::Mixer::kLateStartNs / 1'000'000'000;
    QStringList parts;
    if (!n.sounds.isEmpty()) {
        const bool one = n.sounds.size() == 1;
        parts << listed(n.sounds) +
                     (one ? QStringLiteral(": its sound could not start in time")
                          : QStringLiteral(": their sounds could not start in time")) +
                     QStringLiteral(": the sound server ran no cycles for ") + QString::number(limitSecs) +
                     QStringLiteral(" s. ") +
                     (one ? QStringLiteral("It was not played late; its player is stopped.")
                          : QStringLiteral("They were not played late; their players are stopped."));
    }
    if (!n.deviceless.isEmpty()) {
        const bool one = n.deviceless.size() == 1;
        parts << listed(n.deviceless) +
                     (one ? QStringLiteral(": its sound could not start: there was no sound device to play it on")
                          : QStringLiteral(": their sounds could not start: there was no sound device to play them on")) +
                     QStringLiteral(" (the sound server did not answer, or had no output). ") +
                     (one ? QStringLiteral("It was not played; its player is stopped.")
                          : QStringLiteral("They were not played; their players are stopped."));
    }
    if (!n.lost.isEmpty()) {
        const bool one = n.lost.size() == 1;
        parts << listed(n.lost) +
                     (one ? QStringLiteral(": its sound stopped: its sound device went while it played")
                          : QStringLiteral(": their sounds stopped: their sound device went while they played")) +
                     QStringLiteral(" (the sound server stopped or dropped the program). ") +
                     (one ? QStringLiteral("It is not played on later; its player is stopped.")
                          : QStringLiteral("They are not played on later; their players are stopped."));
    }
    if (!n.midi.isEmpty()) {
        const bool one = n.midi.size() == 1;
        parts << listed(n.midi) +
                     (one ? QStringLiteral(": its MIDI message could not be sent in time")
                          : QStringLiteral(": their MIDI messages could not be sent in time")) +
                     QStringLiteral(": the MIDI server ran no cycles for ") + QString::number(limitSecs) +
                     QStringLiteral(" s. ") +
                     (one ? QStringLiteral("It was not sent late.") : QStringLiteral("They were not sent late."));
    }
    return parts.join(QLatin1Char(' '));
}

// The member pointer selects the list, so all four kinds of report share the same restart and
// queueing rules.
void add(QStringList Named::*list, const QString& name) {
    Named& n = named();
    const Prompter& prompter = platform().prompter();
    // A notice the operator has seen (dismissed) starts a new list; one
    // still on its way keeps the names it has.
    if (n.prompter != &prompter || (!n.queued && !prompter.noticeStanding(QString::fromLatin1(kNoticeKey)))) n = Named{};
    // Set again on every call because the restart above clears it. That restart clears queued too,
    // so a new prompter gets an update of its own.
    n.prompter = &prompter;
    QStringList& names = n.*list;
    // A repeated name is listed once per list, though it may stand in several lists.
    if (!names.contains(name)) names << name;
    // The waiting update reads the lists when it runs, so it will include this name.
    if (n.queued) return;
    n.queued = true;
    // Queued even on the same thread: three reports made in one go return first and then show as
    // one notice.
    QMetaObject::invokeMethod(
        &context(),
        [] {
            Named& now = named();
            // Cleared before the early return and before the notice, so that later reports can
            // queue again in either case.
            now.queued = false;
            Prompter& p = platform().prompter();
            // Reported to a platform that has since been replaced: nobody is left to tell.
            if (now.prompter != &p) return;
            // The key is the one add asks noticeStanding about; with different keys a standing
            // notice would lose its earlier names.
            attempt([&] { p.notice(QString::fromLatin1(kNoticeKey), QStringLiteral("Sound and MIDI"), noticeText(now)); });
        },
        Qt::QueuedConnection);
}

}  // namespace

void soundRefused(const QString& name) { add(&Named::sounds, name); }

void soundWithoutDevice(const QString& name) { add(&Named::deviceless, name); }

void soundLost(const QString& name) { add(&Named::lost, name); }

void midiDropped(const QString& name) { add(&Named::midi, name); }

// Begins with a colon because a name goes before it. The seconds come from the same constant as in
// the notice, so both give the same limit.
QString lateStartLogText() {
    return QStringLiteral(": the sound could not start in time: its device had not started it ") +
           QString::number(sound::Mixer::kLateStartNs / 1'000'000'000) +
           QStringLiteral(" s after it was given (the sound server ran no cycles); it is stopped, not played late");
}

QString noDeviceLogText() {
    return QStringLiteral(": the sound could not start: there was no sound device to play it on (the sound server did "
                          "not answer, or had no output); it is stopped, not played");
}

QString lostLogText() {
    return QStringLiteral(": its sound device went while it played (the sound server stopped or dropped the program); "
                          "it is stopped, not played on later where it would sound late");
}

// The cue must be a slot that cueList has; a negative one would turn into a huge index in the
// cast. Number "12" with description "Rain" gives Cue 12 ("Rain"), and without a description just
// Cue 12.
QString cueName(int16_t cue) {
    const CueRecord& c = show().cueList.at(static_cast<std::size_t>(cue));
    QString name = QStringLiteral("Cue ") + c.cueNumber;
    if (!c.description.isEmpty()) name += QStringLiteral(" (\"") + c.description + QLatin1Char('"') + QLatin1Char(')');
    return name;
}

}  // namespace zel::refusedStarts
