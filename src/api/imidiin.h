#pragma once
#include "api/windowof.h"

#include <QString>
#include <cstdint>

namespace zel {

// MIDI input port and its dispatcher (a hidden window).
class Imidiin {
public:
    virtual ~Imidiin() = default;
    // (Re)opens the input from the show's midiInDevice and starts reception.
    virtual void MIDIINOpen() = 0;
    // Starts reception when the input is open and not receiving.
    virtual void midistart() = 0;
    // Stops reception when the input receives.
    virtual void midistop() = 0;
    // The input port's Active Sensing filter.
    virtual void filterActiveON() = 0;
    virtual void filterActiveOFF() = 0;
    // Whether the input port filters Active Sensing now.
    virtual bool activeFilterOn() const = 0;
    // The input monitor's feed, set while the monitor window is open.
    virtual void openMonitor() = 0;
    virtual void closeMonitor() = 0;
    // Ms on the input's clock, the time base of the message stamps.
    virtual int32_t getCurrentTime() const = 0;
    // The dispatcher: takes every waiting message and hands it on.
    virtual void MIDIInput1_MessagesArrived() = 0;
    // The action of the first system trigger row matching a note (isNote)
    // or program number.
    virtual void fireSystemTrigger(int32_t value, bool isNote) = 0;
    // Passes an MTC full frame in a SysEx text to the timecode window.
    virtual void checkSysexTimecode(const QString& text) = 0;
};

template <>
inline constexpr WindowId kWindowOf<Imidiin> = WindowId::midiin;

}  // namespace zel
