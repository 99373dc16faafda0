#include "audio/engine/enginereset.h"

#include "audio/engine/playerstate.h"
#include "audio/engine/wavestream.h"
#include "audio/engine/zeldsound.h"
#include "core/processstate.h"

namespace zel::ZelDSound {

void registerProcessReset() {
    addProcessReset("audio.engine", [] {
        // Buffers and devices close while the platform's sound system that
        // made them is still there.
        releaseSoundRoot();
        state() = EngineState{};
        wavePlayers() = WavePlayers{};
        initEngineArrays(kPlayerCount);
        waveValues() = WaveValues{};
    });
}

}  // namespace zel::ZelDSound
