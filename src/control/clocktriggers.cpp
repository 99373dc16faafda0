/*
 * Keeps a sorted working list of trigger times and, once a second, compares the wall clock with
 * the one entry on standby. A tick first looks for a clock step, then checks the minute; a match
 * posts the action and moves the standby on. Edits change the working list first, write it back to
 * the show as a whole, and then choose the standby entry again. Positions count from 1, and 0
 * means that nothing can fire. Views follow through the two signals and read the state back from
 * the engine.
 */
#include "control/clocktriggers.h"

#include "control/clockrules.h"
#include "core/attempt.h"
#include "core/show.h"
#include "core/win.h"
#include "core/operatoractions.h"
#include "platform/platform.h"
#include "platform/timecritical.h"

#include <QSet>
#include <algorithm>

namespace zel {

using namespace clockrules;

namespace {

constexpr const char* kLog = "zel.control";
// A wall clock that moved this much more (or less) than the monotonic clock
// between two ticks was stepped; a late tick moves both alike.
constexpr std::int64_t kStepMs = 2000;
// The longest forward step after which the standby entry passed over still
// fires: a clock put right or a daylight-saving change, not a machine woken
// the next day.
constexpr std::int64_t kLongestCatchUpMs = 3 * 3600 * 1000;

// The wall clock's reading as a plain date and time of day: a daylight-saving
// change then shows as the step it is on the clock face.
QDateTime faceTime(const QDateTime& wall) { return QDateTime(wall.date(), wall.time(), Qt::UTC); }

// Drops the seconds and uses UTC as faceTime does, so the two can be compared without a
// daylight-saving rule shifting either.
QDateTime minuteStart(const QDate& d, const QTime& t) { return QDateTime(d, QTime(t.hour(), t.minute()), Qt::UTC); }

QString minutesText(std::int64_t ms) { return QString::number(static_cast<double>(ms) / 60000.0, 'f', 1); }

}  // namespace

ClockTriggers::ClockTriggers() = default;
ClockTriggers::~ClockTriggers() = default;

bool ClockTriggers::running() const { return timer_ && timer_->enabled(); }

void ClockTriggers::load() {
    // With no minute and no earlier reading on record, the first tick examines its minute afresh
    // and cannot take a clock change made while the window was closed for a new step.
    lastMinute_.clear();
    lastWall_ = QDateTime();
    clockText_ = QStringLiteral("00:00");
    updateFromArray();
    // The timer is made once and reused: unload only disables it, so a second load switches the
    // same one on again.
    if (!timer_) {
        timer_ = platform().timers().createPeriodic();
        timer_->setHandler([this] { tick(); });
    }
    timer_->setInterval(1000);
    timer_->setEnabled(true);
}

void ClockTriggers::unload() {
    // firedAt_ is left alone on purpose of the once-a-minute rule: closing and reopening the
    // window within a minute does not let an entry fire in it again.
    if (timer_) timer_->setEnabled(false);
    list_.clear();
    kept_.clear();
    standbyPos_ = 0;
    lastMinute_.clear();
    lastWall_ = QDateTime();
    emit listChanged();
}

bool ClockTriggers::addTrigger(const QTime& time, const QString& action) {
    const QTime t(time.hour(), time.minute(), 0);
    const QString text = clockTimeText(t);
    // Times must be unique because firedAt_ is keyed by this text: the second of two equal entries
    // would find its minute already marked as fired.
    if (std::any_of(list_.begin(), list_.end(), [&](const Entry& e) { return e.clockTime == text; })) return false;
    list_.push_back({text, action, timeDecimalText(t), t});
    // The order matters: sorting sets the standby position to 0, the show then receives the sorted
    // list, and checkStandby picks an entry by its new position. With 12:00 and 18:00 listed,
    // adding 16:00 at 15:00 puts position 2 on standby.
    attempt([&] { sortClockList(); });
    attempt([&] { updateClockArray(); });
    attempt([&] { checkStandby(); });
    return true;
}

void ClockTriggers::deleteTrigger(int position) {
    // Also turns away the 0 that the window passes when its row lookup gives -1.
    if (position < 1 || position > static_cast<int>(list_.size())) return;
    list_.erase(list_.begin() + (position - 1));
    attempt([&] { updateClockArray(); });
    find();
}

void ClockTriggers::setStandby(int16_t position) {
    standbyPos_ = position;
    emit listChanged();
}

void ClockTriggers::standbyNext() {
    if (list_.empty() || standbyPos_ == 0) return;
    // The remainder wraps the end to the start: with three entries 1 gives 2, and 3 gives 3 % 3 +
    // 1 = 1.
    setStandby(static_cast<int16_t>(standbyPos_ % static_cast<int>(list_.size()) + 1));
}

void ClockTriggers::standbyPrev() {
    if (list_.empty() || standbyPos_ == 0) return;
    setStandby(standbyPos_ == 1 ? static_cast<int16_t>(list_.size()) : static_cast<int16_t>(standbyPos_ - 1));
}

// Position 0 disarms the list while the clock goes on ticking. STANDBY + and - do nothing from
// there; FIND arms it again.
void ClockTriggers::stopAll() { setStandby(0); }

void ClockTriggers::find() {
    standbyPos_ = 0;
    attempt([&] { checkStandby(); });
    emit listChanged();
}

void ClockTriggers::checkStandby() {
    // An empty list leaves the position as it was, so code that uses it to index the list tests
    // for an empty list first.
    if (list_.empty()) return;
    if (standbyPos_ > static_cast<int>(list_.size())) standbyPos_ = 0;
    const QTime wall = platform().clock().wallTime().time();
    const QTime now(wall.hour(), wall.minute(), wall.second());
    // The first entry later than now; else the first, due tomorrow.
    int16_t position = 1;
    // Relies on the list being in time order. At 14:30:20 with 12:00, 14:30 and 18:00 this gives
    // 3; at 19:00 no entry is later and 1 stands.
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (list_[i].time > now) {
            position = static_cast<int16_t>(i + 1);
            break;
        }
    setStandby(position);
}

void ClockTriggers::tick() {
    const TimeCriticalScope scope("clock trigger tick");
    const Clock& clock = platform().clock();
    const QDateTime now = faceTime(clock.wallTime());
    const std::int64_t mono = clock.nowMs();
    // After a load the text is "00:00", which no "HH:MM:SS" equals, so the first tick is sure to
    // announce the time.
    attempt([&] {
        const QString text = clockTimeText(now.time());
        if (text == clockText_) return;
        clockText_ = text;
        emit clockShown();
    });
    QDateTime stepFrom;
    if (lastWall_.isValid()) {
        // Wall time passed less monotonic time passed. From 14:00:00 to 15:00:01 over one real
        // second this is 3601000 - 1000 = 3600000 ms, a step of an hour; a tick five seconds late
        // adds 5000 to both sides and gives 0.
        const std::int64_t drift = lastWall_.msecsTo(now) - (mono - lastMonoMs_);
        if (drift >= kStepMs) {
            if (drift <= kLongestCatchUpMs) {
                stepFrom = lastWall_;
                writeLog(kLog, LogLevel::Info,
                         QStringLiteral("clock triggers: the wall clock moved forward by %1 min; a standby trigger "
                                        "it passed over fires now, once")
                             .arg(minutesText(drift)));
            } else {
                writeLog(kLog, LogLevel::Warning,
                         QStringLiteral("clock triggers: the wall clock moved forward by %1 min; triggers it passed "
                                        "over are not fired")
                             .arg(minutesText(drift)));
            }
        } else if (drift <= -kStepMs) {
            writeLog(kLog, LogLevel::Info,
                     QStringLiteral("clock triggers: the wall clock moved back by %1 min; no trigger fires twice in "
                                    "the same minute")
                         .arg(minutesText(-drift)));
        }
    }
    // Both readings are replaced together, after the comparison, so that a step is seen by one
    // tick only.
    lastWall_ = now;
    lastMonoMs_ = mono;
    attempt([&] { isEqual(now, stepFrom); });
}

std::optional<QDate> ClockTriggers::steppedOverOn(const QTime& entry, const QDateTime& from,
                                                   const QDateTime& now) const {
    // The minutes after the one examined before the step and before the one
    // now: no tick saw them.
    const QDateTime after = minuteStart(from.date(), from.time());
    const QDateTime before = minuteStart(now.date(), now.time());
    // Each day from the step's start to its end is tried, since a step can cross midnight: from
    // 23:50 to 00:20, an entry at 00:05 is due on the second day.
    for (QDate d = from.date(); d <= now.date(); d = d.addDays(1)) {
        const QDateTime due = minuteStart(d, entry);
        // Both ends are left out: the first minute belongs to the tick before the step, and the
        // present one is matched directly in isEqual.
        if (due > after && due < before) return d;
    }
    return std::nullopt;
}

void ClockTriggers::isEqual(const QDateTime& now, const QDateTime& stepFrom) {
    const QString minute = minuteText(now.time());
    // With nothing on standby the minute is not recorded, so an entry armed later in that same
    // minute is still examined.
    if (minute == lastMinute_ || list_.empty() || standbyPos_ == 0) return;
    lastMinute_ = minute;
    const Entry& e = list_.at(static_cast<std::size_t>(standbyPos_ - 1));
    std::optional<QDate> due;
    bool late = false;
    // Only hours and minutes count: a stored 14:30:15 is due on the first tick of 14:30.
    if (minuteText(e.time) == minute) {
        due = now.date();
    } else if (stepFrom.isValid()) {
        due = steppedOverOn(e.time, stepFrom, now);
        late = due.has_value();
    }
    if (!due) return;
    const QDateTime dueAt = minuteStart(*due, e.time);
    // The date is part of the value, so the same time tomorrow is a new firing. This refusal
    // leaves the entry on standby.
    if (firedAt_.value(e.clockTime) == dueAt) {
        writeLog(kLog, LogLevel::Info,
                 QStringLiteral("clock trigger %1 %2 not fired again: it fired in this minute before the clock was "
                                "set back")
                     .arg(e.clockTime, e.action));
        return;
    }
    // Recorded before the action is posted, and one value per time is enough: the next firing
    // overwrites it.
    firedAt_.insert(e.clockTime, dueAt);
    if (late)
        writeLog(kLog, LogLevel::Warning,
                 QStringLiteral("clock trigger %1 %2 fires late, at %3: the clock was stepped over its minute")
                     .arg(e.clockTime, e.action, clockTimeText(now.time())));
    fireEvent(standbyPos_);
    setStandby(static_cast<int16_t>(standbyPos_ % static_cast<int>(list_.size()) + 1));
}

void ClockTriggers::fireEvent(int16_t position) {
    if (position == 0) return;
    // The text is copied because the list may change before the posted call runs.
    const QString action = list_.at(static_cast<std::size_t>(position - 1)).action;
    // Once the tick has returned: a box the GO opens must not hold the
    // clock, the players or a count.
    QMetaObject::invokeMethod(
        this,
        [action] {
            // The match is exact and case-sensitive; any other text is only logged.
            if (action == QLatin1String("GO")) {
                attempt([] { perform(OperatorAction::go); });
            } else if (action == QLatin1String("STOP")) {
                attempt([] { perform(OperatorAction::stop); });
            } else {
                writeLog(kLog, LogLevel::Info, QStringLiteral("clock trigger action \"%1\" does nothing").arg(action));
            }
        },
        Qt::QueuedConnection);
}

void ClockTriggers::updateClockArray() {
    std::vector<ClockTrigger> a;
    a.reserve(list_.size() + kept_.size() + 1);
    // The show's array holds the running entries, then the kept ones, then one empty spare: three
    // running and one kept make five elements. updateFromArray counts on that last place when it
    // reads size - 1.
    for (const Entry& e : list_) a.push_back({e.clockTime, e.action, e.timeDecimal});
    a.insert(a.end(), kept_.begin(), kept_.end());
    a.emplace_back();
    show().clockTriggers = std::move(a);
}

void ClockTriggers::updateFromArray() {
    list_.clear();
    kept_.clear();
    // This refers to the show's own vector, which updateClockArray replaces, so that method must
    // not be called while the elements are being read.
    const std::vector<ClockTrigger>& a = show().clockTriggers;
    auto keep = [&](const ClockTrigger& t, const QString& why) {
        kept_.push_back(t);
        writeLog(kLog, LogLevel::Warning,
                 QStringLiteral("clock trigger \"%1\" \"%2\" %3: left out of the running list, kept in the show")
                     .arg(t.clockTime, t.action, why));
    };
    QSet<QString> seen;
    const std::size_t n = a.empty() ? 0 : a.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<QTime> t = parseClockTime(a[i].clockTime);
        if (!t) {
            keep(a[i], QStringLiteral("is not a time of day"));
            continue;
        }
        // Duplicates are found on the rewritten text, so "2:30 PM" after "14:30" counts as a
        // repeat and the first one wins.
        const QString text = clockTimeText(*t);
        if (seen.contains(text)) {
            keep(a[i], QStringLiteral("repeats a time in the list"));
            continue;
        }
        seen.insert(text);
        // The sort key is worked out anew from the time; the one stored in the show is not used.
        list_.push_back({text, a[i].action, timeDecimalText(*t), *t});
    }
    // The spare last element is empty as written; anything in it is kept.
    if (!a.empty() && !(a.back() == ClockTrigger{})) keep(a.back(), QStringLiteral("stands in the spare place"));
    // In time order whatever wrote the show (another locale's sort texts).
    std::stable_sort(list_.begin(), list_.end(),
                     [](const Entry& x, const Entry& y) { return x.timeDecimal < y.timeDecimal; });
    attempt([&] { checkStandby(); });
    emit listChanged();
}

void ClockTriggers::clearClockTrig() {
    // One empty element is the same shape that updateClockArray writes for an empty list.
    show().clockTriggers = std::vector<ClockTrigger>(1);
    list_.clear();
    kept_.clear();
    emit listChanged();
}

void ClockTriggers::sortClockList() {
    std::stable_sort(list_.begin(), list_.end(),
                     [](const Entry& x, const Entry& y) { return x.timeDecimal < y.timeDecimal; });
    // The old position may now point at another entry, so a caller that wants one armed must run
    // checkStandby afterwards, as addTrigger does.
    standbyPos_ = 0;
    emit listChanged();
}

}  // namespace zel
