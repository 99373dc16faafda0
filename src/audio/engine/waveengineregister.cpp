#include "audio/engine/waveengineregister.h"

#include "api/isoundengine.h"
#include "audio/engine/playerstate.h"
#include "audio/engine/waveengine.h"
#include "audio/engine/wavestream.h"
#include "audio/engine/zeldsound.h"
#include "core/processstate.h"
#include "core/windowregistry.h"

namespace zel {

namespace {

// The wave engine's device routines, as the sound engine the show
// lifecycle and start-up call.
class WaveSoundEngine : public Component, public ISoundEngine {
public:
    void initDirectSound() override { ZelDSound::initDirectSound(); }
    int16_t countMissingDevices() override { return ZelDSound::countMissingDevices(); }
    int16_t reInitSoundDevices() override { return ZelDSound::reInitSoundDevices(); }
    bool serverAnswered() override { return ZelDSound::serverAnswered(); }
    bool devicesSettled() override { return ZelDSound::devicesSettled(); }
    bool dsAvailable() override { return ZelDSound::dsAvailable(); }
    SoundEngineEvents& events() override { return ZelDSound::events(); }
};

}  // namespace

void registerWaveEngine(WindowRegistry& reg) {
    // The engine carries the WavPlayer window's operations; the window is its view.
    reg.setComponent(WindowId::DSplayer, [] {
        auto engine = std::make_shared<WaveEngine>();
        // Operations that set the window's controls load it, hidden.
        engine->setWindowLoader([] { return registry().get<PlayerWindow>(WindowId::DSplayer); });
        return engine;
    });
    reg.setComponent(WindowId::ZelDSound, [] { return std::make_shared<WaveSoundEngine>(); });
    // The engine's devices and buffers (closed while the platform's sound
    // system that made them is still there), the players' tables, their
    // stream state and what the last load left, as a fresh process has them.
    addProcessReset("audio.engine", [] {
        ZelDSound::releaseSoundRoot();
        ZelDSound::state() = ZelDSound::EngineState{};
        wavePlayers() = WavePlayers{};
        ZelDSound::initEngineArrays(kPlayerCount);
        ZelDSound::waveValues() = ZelDSound::WaveValues{};
    });
}

}  // namespace zel
