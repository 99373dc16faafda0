/*
 * Gives the registry one factory for each of three audio output windows; registering creates no
 * window, since each lambda builds its window only when called.
 */
#include "audio/outputs/register.h"

#include "audio/outputs/bussremapview.h"
#include "audio/outputs/tonegeneratorview.h"
#include "audio/outputs/wavemapperview.h"
#include "core/windowregistry.h"

namespace zel {

void registerAudioOutputs(WindowRegistry& reg) {
    reg.setFactory(WindowId::bussRemap, [] { return std::make_unique<bussRemap>(); });
    reg.setFactory(WindowId::waveMapper, [] { return std::make_unique<waveMapper>(); });
    reg.setFactory(WindowId::toneGenerator, [] { return std::make_unique<toneGenerator>(); });
}

}  // namespace zel
