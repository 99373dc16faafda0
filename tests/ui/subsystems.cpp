// The main window over the subsystems it drives.
#include "audio/engine/register.h"
#include "cues/register.h"
#include "midi/midiinregister.h"
#include "midi/register.h"
#include "support/zeltest.h"
#include "ui/register.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::registerAudioEngine, zel::registerMidi, zel::registerMidiIn,
                                                 zel::registerUi};
