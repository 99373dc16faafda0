#pragma once
// MIDI timecode: the time counted from incoming quarter frames and full
// frames, the time shown (two frames ahead of the counted one, as the
// quarter-frame stream lags), its frame rate, and the timecode triggers: a
// cue whose time tcDict holds fires when the shown time changes to it. The
// engine counts and fires whether the Timecode window is shown or not; the
// window is its view. Everything runs on the UI thread, inside the input
// dispatcher.

#include "api/component.h"
#include "api/itimecode.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

namespace zel {

struct TimecodeTime {
    int16_t hours = 0, mins = 0, secs = 0, frames = 0;
    bool operator==(const TimecodeTime&) const = default;
};

// The rate option buttons, as the window orders them from left to right.
enum class TimecodeRate { fps24, fps25, drop30, fps30 };

class TimecodeEngine final : public QObject, public Component, public Itimecode {
    Q_OBJECT
public:
    // What the window keeps; a closed window starts again from these values.
    struct State {
        TimecodeTime receivedTime;
        TimecodeTime displayTime;
        std::array<int16_t, 8> quarterNibbles{};
        int16_t pieceCount = 10;
        int16_t frameRate = 25;
        QString lastKey;
        TimecodeRate rate = TimecodeRate::fps25;
        bool operator==(const State&) const = default;
    };
    State state;

    // The window was closed: its values go back to their load values.
    void reset();

    void buildTCTable() override;
    void qframe(int32_t mididata) override;
    void fframe(const QString& hours, const QString& mins, const QString& secs, const QString& frames) override;
    void advanceFrame() override;
    void showTimecode() override;
    void addMtcOffset() override;
    void checkTimecodeTrigger() override;

signals:
    // The shown time or the rate changed.
    void changed();

private:
    void setRate(TimecodeRate rate);
    // Steps 3 and 4 of showing: the key, and on a new key the trigger and the labels.
    void showKey();
};

}  // namespace zel
