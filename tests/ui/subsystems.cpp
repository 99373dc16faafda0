// The main window over the subsystems it drives. The live mixer, the media
// player and MIDI Command bring only their menu items here: their windows
// are placeholders, so the items are seen to reach them without the
// windows' own work.
#include "audio/engine/register.h"
#include "audio/mixing/register.h"
#include "cues/register.h"
#include "media/register.h"
#include "midi/midicontrolregister.h"
#include "midi/midiinregister.h"
#include "midi/register.h"
#include "support/zeltest.h"
#include "ui/register.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues,
                                                 zel::registerAudioEngine,
                                                 zel::registerAudioMixingCommands,
                                                 zel::registerMediaCommands,
                                                 zel::registerMidi,
                                                 zel::registerMidiControlCommands,
                                                 zel::registerMidiIn,
                                                 zel::registerUi};
