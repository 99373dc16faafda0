#include "app/wiring.h"

#include "audio/engine/dsplayer.h"
#include "audio/engine/zeldsound.h"
#include "core/modules.h"
#include "core/windowregistry.h"
#include "cues/clist.h"
#include "cues/clisthooks.h"
#include "ui/splash.h"
#include "ui/zel.h"

namespace zel {

void registerWindows() {
    WindowRegistry& reg = registry();
    reg.setMainWindowFactory([] { return std::make_unique<Zel>(); });
    reg.setFactory(WindowId::clist, [] { return std::make_unique<clist>(); });
    reg.setFactory(WindowId::DSplayer, [] { return std::make_unique<DSplayer>(); });
    reg.setFactory(WindowId::splash, [] { return std::make_unique<frmSplash>(); });
    // After an internal error the cue list has the operator save the show
    // under a new name.
    clistHooks().saveAs = [] {
        if (Zel* z = registry().main<Zel>()) z->mnuSaveas_Click();
    };
}

namespace {
// The wave engine's device routines behind the seam core calls.
class WaveSoundEngine : public ISoundEngine {
public:
    void initDirectSound() override { ZelDSound::initDirectSound(); }
    int16_t countMissingDevices() override { return ZelDSound::countMissingDevices(); }
    int16_t reInitSoundDevices() override { return ZelDSound::reInitSoundDevices(); }
};
}  // namespace

void installModules() {
    static WaveSoundEngine soundEngine;
    installSoundEngine(&soundEngine);
}

}  // namespace zel
