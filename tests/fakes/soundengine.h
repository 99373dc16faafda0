#pragma once
#include "api/isoundengine.h"
#include "fakes/recording.h"

#include <functional>

namespace zel::test {

class FakeSoundEngine : public RecordingFake, public ISoundEngine {
public:
    explicit FakeSoundEngine(QStringList& log) : RecordingFake(WindowId::ZelDSound, log) {}
    // The answers the test chooses.
    int16_t missing = -1;
    int16_t reinit = -1;
    bool available = false;  // a device is open: the cue list fires the wave players
    bool answered = true;    // the sound server answered the last look in time
    bool settled = true;     // and has listed its devices for the settle
    // Runs inside the engine's start, as events do in its boxes and while it opens a device.
    std::function<void()> whileStarting;
    void initDirectSound() override {
        record("initDirectSound");
        if (whileStarting) whileStarting();
    }
    int16_t countMissingDevices() override {
        record("countMissingDevices");
        return missing;
    }
    int16_t reInitSoundDevices() override {
        record("reInitSoundDevices");
        return reinit;
    }
    // Queries: not recorded.
    bool serverAnswered() override { return answered; }
    bool devicesSettled() override { return answered && settled; }
    bool dsAvailable() override { return available; }
    // A test announces through it as the engine would.
    SoundEngineEvents& events() override { return events_; }

private:
    SoundEngineEvents events_;
};

template <>
struct FakeFor<ISoundEngine> {
    using type = FakeSoundEngine;
};

}  // namespace zel::test
