#pragma once
// The level law and the pan law, free of any device: every level is shown
// and stored as a fader position (0 full level .. 100 silence) and played as
// an attenuation in decibels below the system level.

#include <cstdint>

namespace zel::ZelDSound {

// Fader position -> attenuation in dB: half a dB per step up to 79, above it
// the fourth power over a million. The two pieces do not meet at 79/80.
double faderToDB(double v);
// Attenuation in dB -> fader position: twice the dB up to 39.865, above it
// the fourth root of a million times the dB.
double dbToFader(double x);

// A buffer's volume (hundredths of a dB) for an attenuation below a system
// level: never below -100 dB (also for a level that is not a number), the
// hundredths rounded to the nearest whole, halves to even. A result above 0
// is returned as it is for the buffer to refuse.
int bufferVolume(double masterLevel, double attenuation);
// A buffer's pan for a pan of -100..100: pan x 40, full left and full right
// exactly -10000 and 10000.
int bufferPan(int pan);
// A buffer's pan read back in pan units, the inverse of bufferPan: a full
// pan (+-10000) reads +-100, any other buffer pan / 40.
float panFromBuffer(int bufferPan);
// A single-precision value as the operator typed it: read back through its
// shortest decimal text, so 2.3 gives 2.3 and not 2.29999995.
double decimalValue(float v);

}  // namespace zel::ZelDSound
