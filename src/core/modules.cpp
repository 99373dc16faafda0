#include "core/modules.h"

#include "core/windowregistry.h"

namespace zel {

namespace {

void log(const char* call) { registry().callLog() << QString::fromLatin1(call); }

class SoundEngineStandIn : public ISoundEngine {
public:
    void initDirectSound() override { log("ZelDSound.initDirectSound"); }
    // Nothing missing is -1 here, not 0.
    int16_t countMissingDevices() override {
        log("ZelDSound.countMissingDevices");
        return -1;
    }
    int16_t reInitSoundDevices() override {
        log("ZelDSound.reInitSoundDevices");
        return -1;
    }
};

class ButtonBoxStandIn : public IButtonBox {
public:
    void joyEnable() override { log("joystick.joyEnable"); }
    void joyDisable() override { log("joystick.joyDisable"); }
};

SoundEngineStandIn standInEngine;
ButtonBoxStandIn standInBox;
ISoundEngine* engine = nullptr;
IButtonBox* box = nullptr;

}  // namespace

void installSoundEngine(ISoundEngine* e) { engine = e; }
void installButtonBox(IButtonBox* b) { box = b; }
ISoundEngine& soundEngine() { return engine ? *engine : standInEngine; }
IButtonBox& buttonBox() { return box ? *box : standInBox; }

}  // namespace zel
