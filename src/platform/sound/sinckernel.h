#pragma once
// The interpolation kernel the mixer resamples with: a Kaiser-windowed sinc
// whose cut-off sits at the Nyquist frequency of the lower of the two rates
// (so that downsampling removes what would fold back), kept as a polyphase
// table. Pure C++, no Qt.
//
// An output frame at the source position f + t (f whole, 0 <= t < 1) is the
// dot product of the source frames f - before() .. f - before() + taps() - 1
// with the coefficients of phase t: the rows of the two table phases around
// t, linearly interpolated. Nothing is kept between output frames, so any
// cursor (a seek, a loop's wrap, a rewound render) gives the same samples.
//
// Design: 72 taps at the lower rate with a Kaiser window of beta 10.4 give
// a transition band of 9.3 % of that rate centred on its Nyquist frequency
// and about 100 dB of stop band; at 44.1 kHz the pass band reaches 20 kHz
// and whatever lies above 24.1 kHz (images when upsampling, aliases when
// downsampling) is at least 90 dB down. 256 phases keep the error of the
// interpolation between them below that (measured: under -110 dBc).

#include <cstdint>
#include <memory>
#include <vector>

namespace zel::sound {

class SincKernel {
public:
    static constexpr int kTaps = 72;          // taps at the lower rate (a multiple of 8)
    static constexpr int kPhaseBits = 8;
    static constexpr int kPhases = 1 << kPhaseBits;
    // Downsampling stretches the kernel by the ratio of the rates, up to this
    // much; beyond it the cut-off stays at this ratio (some aliasing) so that
    // the cost per frame stays bounded.
    static constexpr int kMaxStretch = 8;

    // The kernel for a source rate played at a device rate, shared by every
    // buffer of the same ratio. Built on first use (a millisecond or two),
    // then cached for the life of the process. Thread-safe.
    static std::shared_ptr<const SincKernel> forRates(int sourceRate, int deviceRate);
    // Builds the kernels of the usual file rates (8 to 192 kHz) on a device
    // of this rate ahead of time, so that no load pays for one (about 10 ms
    // in all, once per process and device rate).
    static void prepare(int deviceRate);
    // Frames a voice of these rates reads before the frame its cursor lies
    // in (0 at equal rates): what is written behind a playing cursor must
    // stay that far from it.
    static int framesBefore(int sourceRate, int deviceRate);

    // Source frames read for one output frame (a multiple of 8).
    int taps() const { return taps_; }
    // Of these, the ones before the frame the cursor lies in.
    int before() const { return taps_ / 2 - 1; }
    // taps() coefficients of phase p (0 <= p < kPhases), followed by taps()
    // differences to the coefficients of phase p + 1.
    const float* row(int p) const { return table_.data() + static_cast<std::size_t>(p) * 2 * taps_; }

    explicit SincKernel(double ratio);  // ratio: device rate / source rate, at most 1 used

private:
    // Half the kernel's width in source frames for a ratio, whole frames, a multiple of 4.
    static int halfWidth(double ratio);

    int taps_ = 0;
    std::vector<float> table_;
};

}  // namespace zel::sound
