// The live mixer, the system level, the waveform viewer and the audio tools
// with the wave engine, under a stand-in main window; the cue list and the
// MIDI ports are fakes. The main window's items and its opening of a show
// through the remapper are tested in tests/ui.
#include "audio/engine/register.h"
#include "audio/mixing/register.h"
#include "fakes/mainwindow.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerAudioEngine, zel::registerAudioMixing,
                                                zel::test::FakeMainWindow::registerAsMainWindow};
