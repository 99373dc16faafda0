// The MIDI output ports and the Machine Control window, with the cue list and
// the main window whose menus and keys reach them.
#include "audio/engine/register.h"
#include "cues/register.h"
#include "midi/register.h"
#include "support/zeltest.h"
#include "ui/register.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::registerAudioEngine, zel::registerMidi,
                                                 zel::registerUi};
