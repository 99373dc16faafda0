// The settings dialog with the wave engine and the line-up tone, under a
// stand-in main window; the cue list and the MIDI ports are fakes.
#include "audio/engine/register.h"
#include "audio/mixing/register.h"
#include "fakes/mainwindow.h"
#include "settings/register.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerAudioEngine, zel::registerAudioMixing,
                                                zel::registerSettings,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
