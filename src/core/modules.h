#pragma once
// Seams to the program's modules that are plain routines rather than windows
// and that the show lifecycle and the start-up call: the sound engine
// (ZelDSound) and the button box (joystick). Each is an interface with one
// installed implementation; until a module's own implementation is
// installed, a stand-in records every call into registry().callLog() as
// "ZelDSound.initDirectSound" and answers as a machine whose devices all
// open would, so a show opens without device boxes. Tests install a
// recorder with scripted answers.

#include <cstdint>

namespace zel {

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
};

class IButtonBox {
public:
    virtual ~IButtonBox() = default;
    virtual void joyEnable() = 0;
    virtual void joyDisable() = 0;
};

// Installs an implementation (no ownership; nullptr restores the stand-in).
void installSoundEngine(ISoundEngine* engine);
void installButtonBox(IButtonBox* box);
ISoundEngine& soundEngine();
IButtonBox& buttonBox();

// The button box's routines under the names the rest of the program calls them by.
namespace joystick {
inline void joyEnable() { buttonBox().joyEnable(); }
inline void joyDisable() { buttonBox().joyDisable(); }
}  // namespace joystick

}  // namespace zel
