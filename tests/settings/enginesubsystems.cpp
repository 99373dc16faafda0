// The settings dialog's rules with the wave engine and the mixer's engine,
// with no window: the cue list, the MIDI ports and every window are the
// tests' fakes.
#include "audio/engine/waveengineregister.h"
#include "audio/mixing/mixerregister.h"
#include "support/zeltest.h"

const zel::test::SubsystemsUnderTest kUnderTest{zel::registerWaveEngine, zel::registerMixerEngine};
