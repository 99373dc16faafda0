// The settings dialog with the wave engine, the line-up tone and the main
// window around it.
#include "audio/engine/register.h"
#include "audio/mixing/register.h"
#include "cues/register.h"
#include "midi/register.h"
#include "settings/register.h"
#include "support/zeltest.h"
#include "ui/register.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerCues,  zel::registerAudioEngine, zel::registerAudioMixing,
                                                 zel::registerMidi,  zel::registerSettings,    zel::registerUi};
