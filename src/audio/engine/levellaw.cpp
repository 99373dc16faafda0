#include "audio/engine/levellaw.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zel::ZelDSound {

double faderToDB(double v) {
    if (v <= 79) return v * 0.5;
    return v * v * v * v / 1000000.0;
}

double dbToFader(double x) {
    if (x <= 39.865) return x * 2;
    return std::pow(x * 1000000.0, 0.25);
}

int bufferVolume(double masterLevel, double attenuation) {
    double v = masterLevel - attenuation;
    if (!(v >= -100)) v = -100;  // also NaN
    // The default rounding mode rounds halves to even.
    const double hundredths = std::nearbyint(v * 100);
    // Anything above 0 is out of a buffer's range; keep it out of range
    // without converting a huge value.
    if (hundredths > 0) return hundredths > 1e9 ? std::numeric_limits<int>::max() : static_cast<int>(hundredths);
    return static_cast<int>(hundredths);
}

int bufferPan(int pan) {
    if (pan == -100) return -10000;
    if (pan == 100) return 10000;
    return pan * 40;
}

float panFromBuffer(int bufferPan) {
    // Full left and right are set apart from the x40 law; reading them by
    // it would give +-250, and a fade that keeps a hard pan would then step
    // it towards the centre.
    if (bufferPan <= -10000) return -100.0f;
    if (bufferPan >= 10000) return 100.0f;
    return static_cast<float>(bufferPan) / 40.0f;
}

double decimalValue(float v) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, v);
    double value = v;
    std::from_chars(text, written.ptr, value);
    return value;
}

}  // namespace zel::ZelDSound
