#include "audio/mixing/mixerregister.h"

#include "audio/mixing/mixerengine.h"
#include "core/windowregistry.h"

namespace zel {

void registerMixerEngine(WindowRegistry& reg) {
    // The engine carries the mixer's operations and outlives its window.
    reg.setComponent(WindowId::DSMixer, [] { return std::make_shared<MixerEngine>(); });
}

}  // namespace zel
