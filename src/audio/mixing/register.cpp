#include "audio/mixing/register.h"

#include "audio/mixing/bussremapview.h"
#include "audio/mixing/dsmixerview.h"
#include "audio/mixing/mixer.h"
#include "audio/mixing/overviewview.h"
#include "audio/mixing/systemlevelview.h"
#include "audio/mixing/tonegeneratorview.h"
#include "audio/mixing/wavemapperview.h"
#include "audio/mixing/waveviewer.h"
#include "core/windowregistry.h"

namespace zel {

void registerAudioMixing(WindowRegistry& reg) {
    // The engine carries the mixer's operations and outlives its window.
    reg.setComponent(WindowId::DSMixer, [] { return std::make_shared<MixerEngine>(); });
    reg.setFactory(WindowId::DSMixer, [] {
        return std::make_unique<DSMixer>(dynamic_cast<MixerEngine*>(registry().component(WindowId::DSMixer)));
    });
    reg.setFactory(WindowId::systemLevel, [] { return std::make_unique<systemLevel>(); });
    reg.setFactory(WindowId::waveDisplay, [] { return std::make_unique<waveDisplay>(); });
    reg.setFactory(WindowId::bussRemap, [] { return std::make_unique<bussRemap>(); });
    reg.setFactory(WindowId::waveMapper, [] { return std::make_unique<waveMapper>(); });
    reg.setFactory(WindowId::toneGenerator, [] { return std::make_unique<toneGenerator>(); });
    reg.setFactory(WindowId::dslist, [] { return std::make_unique<dslist>(); });
}

}  // namespace zel
