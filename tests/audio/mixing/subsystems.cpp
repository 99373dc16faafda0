// The live mixer, the system level and the waveform viewer, with the wave
// engine, the cue list and the main window around them.
#include "audio/engine/register.h"
#include "audio/mixing/register.h"
#include "cues/register.h"
#include "midi/register.h"
#include "support/zeltest.h"
#include "ui/register.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::registerAudioEngine, zel::registerAudioMixing,
                                                 zel::registerMidi, zel::registerUi};
