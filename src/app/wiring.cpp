/*
 * Gathers the windows and modules of all subsystems in one registry by handing it to each
 * subsystem's own register function in turn.
 */
#include "app/wiring.h"

#include "audio/engine/register.h"
#include "audio/mixing/register.h"
#include "control/register.h"
#include "cues/register.h"
#include "cues/expanded/register.h"
#include "media/cdregister.h"
#include "media/register.h"
#include "midi/register.h"
#include "midi/showcontrol/register.h"
#include "midi/midicontrolregister.h"
#include "midi/midiinregister.h"
#include "sequences/register.h"
#include "settings/register.h"
#include "ui/register.h"

namespace zel {

// main calls this after the platform is installed and before the start-up runs. A new subsystem
// needs its header above and its call here.
void registerSubsystems(WindowRegistry& reg) {
    registerCues(reg);
    registerAudioEngine(reg);
    registerAudioMixing(reg);
    registerMedia(reg);
    registerCdPlayer(reg);
    registerMidi(reg);
    registerShowControl(reg);
    registerMidiControl(reg);
    registerMidiIn(reg);
    registerSequences(reg);
    registerExpandedView(reg);
    registerControl(reg);
    registerSettings(reg);
    registerUi(reg);
}

}  // namespace zel
