#include "app/wiring.h"

#include "audio/engine/register.h"
#include "cues/register.h"
#include "midi/register.h"
#include "ui/register.h"

namespace zel {

void registerSubsystems(WindowRegistry& reg) {
    registerCues(reg);
    registerAudioEngine(reg);
    registerMidi(reg);
    registerUi(reg);
}

}  // namespace zel
