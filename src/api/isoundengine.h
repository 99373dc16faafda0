#pragma once
#include "api/windowof.h"

#include <QObject>
#include <cstdint>

namespace zel {

// What the sound engine announces to the windows that follow its state.
class SoundEngineEvents : public QObject {
    Q_OBJECT
signals:
    // The engine opened its devices and can play (true), or it has none to
    // play on (false): the main window's WavPlayer items follow. closed: the
    // WavPlayer windows were closed with it, so their items lose their ticks.
    void playersAvailable(bool available, bool closed);
};

// The sound engine's device routines that the show lifecycle and start-up call.
class ISoundEngine {
public:
    virtual ~ISoundEngine() = default;
    // Starts the engine on the first sound device (buss 1).
    virtual void initDirectSound() = 0;
    // -1 when every buss of newBussTable has its device on this machine.
    virtual int16_t countMissingDevices() = 0;
    // Opens one device per buss of newBussTable: -1 on success, else the
    // position of the buss that failed (0: no device or no buss).
    virtual int16_t reInitSoundDevices() = 0;
    // The last look at the sound server got its answer in time: false while
    // a server that is there has not answered yet, which lists no device and
    // lets none open (the engine opens them once it answers).
    virtual bool serverAnswered() = 0;
    // The server answers and has listed devices for a short settle (a sink
    // registers a moment after its server): only then is a device it lacks
    // missing, rather than still to come.
    virtual bool devicesSettled() = 0;
    // The engine has a device open and can play; the cue list fires the
    // wave players only then.
    virtual bool dsAvailable() = 0;
    // Its announcements; the object lives as long as the engine's state.
    virtual SoundEngineEvents& events() = 0;
};

template <>
inline constexpr WindowId kWindowOf<ISoundEngine> = WindowId::ZelDSound;

}  // namespace zel
