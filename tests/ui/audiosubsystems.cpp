// The main window over the audio rooms as the program wires them: the wave
// engine, the live mixer and its tools, with the cue list and the MIDI ports
// that the opening of a show reaches.
#include "audio/engine/register.h"
#include "audio/mixing/register.h"
#include "cues/register.h"
#include "midi/register.h"
#include "support/zeltest.h"
#include "ui/register.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::registerAudioEngine, zel::registerAudioMixing,
                                                 zel::registerMidi, zel::registerUi};
