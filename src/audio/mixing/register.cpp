#include "audio/mixing/register.h"

#include "audio/mixing/waveviewer.h"
#include "core/windowregistry.h"

namespace zel {

void registerAudioMixing(WindowRegistry& reg) {
    reg.setFactory(WindowId::waveDisplay, [] { return std::make_unique<waveDisplay>(); });
}

}  // namespace zel
