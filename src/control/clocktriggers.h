#pragma once
// Clock triggers: the show's list of times of day, each firing GO or STOP.
// One entry at a time is on standby and only it can fire; a tick every
// second looks at the wall clock and, on the first tick of each new minute,
// fires the standby entry when that minute is its own, then puts the next
// entry (wrapping to the first) on standby. The triggers run only while the
// Clock Triggers window is loaded: its load starts the tick, its close stops
// it. The window is this engine's view; the list here is its working copy
// of the show's clockTriggers.
//
// The tick is time-critical: the GO or STOP it fires is posted, with this
// engine as context, and runs once the tick has returned. The wall clock can
// be stepped (the operator, NTP, daylight saving); comparing its readings
// with the monotonic clock's tells a step from a late tick:
// - stepped back: an entry never fires twice in the same minute of the same
//   day, so a repeated minute does not fire it again;
// - stepped forward by up to three hours over the standby entry's minute:
//   that entry fires once, at the tick that sees the step, and the log says
//   so; a longer step (a machine woken the next day) fires nothing missed.

#include "api/iclocktrigger.h"
#include "api/component.h"
#include "core/records.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTime>
#include <cstdint>
#include <memory>
#include <vector>

namespace zel {

class PeriodicTimer;

class ClockTriggers final : public QObject, public Component, public IclockTrigger {
    Q_OBJECT
public:
    // One entry of the list: the show's three texts and the time they hold.
    struct Entry {
        QString clockTime;
        QString action;
        QString timeDecimal;
        QTime time;
    };

    ClockTriggers();
    ~ClockTriggers() override;

    // The list in its order, and the standby entry's position (from 1; 0
    // none).
    const std::vector<Entry>& list() const { return list_; }
    int16_t standbyPos() const { return standbyPos_; }
    // The minute the tick examined last ("HH:MM"), empty after a load.
    const QString& lastMinute() const { return lastMinute_; }
    // What the clock box shows: "00:00" until the first tick.
    const QString& clockText() const { return clockText_; }
    bool running() const;

    // The window's load: the list from the show, the standby entry, and the
    // tick from now on. Its close: the tick stops, the list and the standby
    // position go; the triggers stay in the show.
    void load();
    void unload();

    // "Add Trigger": false when an entry has that time already (nothing
    // changes).
    bool addTrigger(const QTime& time, const QString& action);
    // "Delete Trigger" on the entry at `position` (from 1).
    void deleteTrigger(int position);
    // "STANDBY +", "STANDBY -", "STOP " and "FIND".
    void standbyNext();
    void standbyPrev();
    void stopAll();
    void find();

    void checkStandby();
    // One tick: the clock box, then the minute check.
    void tick();
    // Runs the action of the entry at `position` (from 1; 0 nothing), posted.
    void fireEvent(int16_t position);
    void updateClockArray();
    void updateFromArray() override;
    void clearClockTrig();
    void sortClockList();

signals:
    // The list or its standby entry changed.
    void listChanged();
    // The clock box's text changed.
    void clockShown();

private:
    // The minute check at `now`; `stepFrom` is the wall time before a forward
    // step this tick saw (invalid when there was none).
    void isEqual(const QDateTime& now, const QDateTime& stepFrom);
    // When the standby entry's minute was stepped over, the day it was due.
    std::optional<QDate> steppedOverOn(const QTime& entry, const QDateTime& from, const QDateTime& now) const;
    void setStandby(int16_t position);

    std::vector<Entry> list_;
    // Elements of the show's list that do not read as a time, or repeat one:
    // left out of the list and kept in the show as they were.
    std::vector<ClockTrigger> kept_;
    int16_t standbyPos_ = 0;
    QString lastMinute_;
    QString clockText_ = QStringLiteral("00:00");
    std::unique_ptr<PeriodicTimer> timer_;
    // The previous tick's wall and monotonic readings, to tell a step.
    QDateTime lastWall_;
    std::int64_t lastMonoMs_ = 0;
    // Per entry time, the day and minute it fired last.
    QHash<QString, QDateTime> firedAt_;
};

}  // namespace zel
