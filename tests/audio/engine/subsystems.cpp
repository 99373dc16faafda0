// The wave engine, with the cue list and the main window whose menus it drives.
#include "audio/engine/register.h"
#include "cues/register.h"
#include "midi/register.h"
#include "support/zeltest.h"
#include "ui/register.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues, zel::registerAudioEngine, zel::registerMidi,
                                                 zel::registerUi};
