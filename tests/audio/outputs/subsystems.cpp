// The output busses, names and line-up tone, with the wave engine, the cue
// list and the main window they work with.
#include "audio/engine/register.h"
#include "audio/outputs/register.h"
#include "cues/register.h"
#include "midi/register.h"
#include "support/zeltest.h"
#include "ui/register.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::registerAudioEngine,
                                                 zel::registerAudioOutputs, zel::registerMidi, zel::registerUi};
