// The mixer's resampling measured as a spectrum: tones across the band from
// 44.1 and 96 kHz files on a 48 kHz device, every image and alias against
// the tone, and the tone's level against the file's.

#include "platform/sound/mixer.h"
#include "platform/sound/soundtest.h"

#include <gtest/gtest.h>

#include <complex>

namespace zel::sound {
namespace {

using namespace zel::sound::test;

constexpr int kDeviceRate = 48000;
constexpr int kFft = 1 << 16;
constexpr double kPeak = 0.9;

// In-place radix-2 FFT, on the parts as plain doubles (a std::complex<double>
// is laid out as two): unoptimised, std::complex's operators made the
// transform most of the sound tests' time.
void fft(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    double* d = reinterpret_cast<double*>(x.data());
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) {
            const double re = d[2 * i], im = d[2 * i + 1];
            d[2 * i] = d[2 * j];
            d[2 * i + 1] = d[2 * j + 1];
            d[2 * j] = re;
            d[2 * j + 1] = im;
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double wr = std::cos(-2.0 * M_PI / double(len)), wi = std::sin(-2.0 * M_PI / double(len));
        const std::size_t half = len / 2;
        for (std::size_t i = 0; i < n; i += len) {
            double kr = 1, ki = 0;  // the twiddle factor of k
            for (std::size_t k = 0; k < half; ++k) {
                double* a = d + 2 * (i + k);
                double* b = a + 2 * half;
                const double br = b[0] * kr - b[1] * ki, bi = b[0] * ki + b[1] * kr;
                b[0] = a[0] - br;
                b[1] = a[1] - bi;
                a[0] += br;
                a[1] += bi;
                const double next = kr * wr - ki * wi;
                ki = kr * wi + ki * wr;
                kr = next;
            }
        }
    }
}

// A Kaiser window of beta 20: side lobes far below anything measured here.
std::vector<double> window(int n) {
    auto i0 = [](double x) {
        double sum = 1, term = 1;
        for (int k = 1; k < 100; ++k) sum += term *= x * x / (4.0 * k * k);
        return sum;
    };
    std::vector<double> w(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double r = 2.0 * i / (n - 1) - 1.0;
        w[static_cast<std::size_t>(i)] = i0(20.0 * std::sqrt(1.0 - r * r)) / i0(20.0);
    }
    return w;
}

struct Spectrum {
    double toneDb = 0;   // the tone's amplitude against the file's, dB
    double spurDbc = 0;  // the strongest other component against the file's tone, dB
    double spurHz = 0;
};

// The left channel of kFft frames, the tone at hz (device frequency) set apart.
Spectrum measure(const std::vector<float>& stereo, int from, double hz) {
    static const std::vector<double> w = window(kFft);
    double wsum = 0;
    for (double v : w) wsum += v;
    std::vector<std::complex<double>> x(kFft);
    std::complex<double> tone = 0;
    for (int i = 0; i < kFft; ++i) {
        const double s = stereo[2 * static_cast<std::size_t>(from + i)] * w[static_cast<std::size_t>(i)];
        x[static_cast<std::size_t>(i)] = s;
        tone += s * std::polar(1.0, -2.0 * M_PI * hz / kDeviceRate * i);
    }
    Spectrum out;
    const double amplitude = 2.0 * std::abs(tone) / wsum;
    out.toneDb = dB(amplitude / kPeak);
    fft(x);
    const double toneBin = hz * kFft / kDeviceRate;
    double worst = 0;
    for (int b = 1; b < kFft / 2; ++b) {
        if (std::abs(b - toneBin) < 12) continue;  // the tone's main lobe
        const double a = 2.0 * std::abs(x[static_cast<std::size_t>(b)]) / wsum;
        if (a > worst) {
            worst = a;
            out.spurHz = double(b) * kDeviceRate / kFft;
        }
    }
    out.spurDbc = dB(worst / kPeak);
    return out;
}

struct Case {
    int rate;        // of the file
    double hz;       // the file's tone
    bool audible;    // in the pass band: must come through at its level
    int loopFrames;  // 0: the file plays once; else a loop of this many frames
    int channels = 2;
};

TEST(Resampling, ImagesAndAliasesStay90dBDownAndThePassBandIsFlat) {
    const std::vector<Case> cases{
        // 44.1 kHz: images of tones up to 20 kHz fall from 24.1 kHz up.
        {44100, 97.3, true, 0}, {44100, 1013.7, true, 0}, {44100, 5011.3, true, 0},
        {44100, 10007.9, true, 0}, {44100, 15013.1, true, 0}, {44100, 18003.7, true, 0},
        {44100, 20000.0, true, 0},
        // 96 kHz: pass band to 20 kHz, and tones from 28 kHz up would fold into it.
        {96000, 1013.7, true, 0}, {96000, 15013.1, true, 0}, {96000, 20000.0, true, 0},
        {96000, 28000.0, false, 0}, {96000, 30011.3, false, 0}, {96000, 40009.7, false, 0},
        {96000, 47003.1, false, 0},
        // A short loop (exactly 10 periods): the seam is as clean as the rest.
        {44100, 1000.0, true, 441},
        // Mono: one channel read, both sides fed.
        {44100, 15013.1, true, 0, 1}, {96000, 30011.3, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz file of " << c.channels << " channels, " << c.hz
                                        << " Hz tone");
        const int frames = c.loopFrames ? c.loopFrames : static_cast<int>(1.5 * c.rate);
        const auto bytes = pcm16(frames, c.channels, [&](int f, int) {
            return static_cast<int>(std::lround(kPeak * 32768.0 * std::sin(2.0 * M_PI * c.hz * f / c.rate)));
        });
        BufferMemory memory(bytes.size(), PcmFormat{c.channels, c.rate, 16}, kDeviceRate);
        memory.bytes = bytes;
        Mixer mixer(kDeviceRate);
        mixer.attach(0, &memory, 0, 0);
        mixer.play(0, c.loopFrames != 0, 1);
        mixer.publish();
        const int from = 2000;
        std::vector<float> out(2 * static_cast<std::size_t>(from + kFft));
        mixer.renderInterleaved(out.data(), from + kFft);
        // The device's tone: the cursor's step in 32.32 is a hair short of the exact ratio.
        const double hz = c.hz * double(memory.step) / 4294967296.0 * kDeviceRate / c.rate;
        const Spectrum s = measure(out, from, hz);
        if (c.audible) {
            EXPECT_NEAR(s.toneDb, 0.0, 0.1);
            EXPECT_LE(s.spurDbc, -90.0) << "at " << s.spurHz << " Hz";
        } else {
            // Nothing of it reaches the device, least of all folded down into the band.
            EXPECT_LE(std::max(s.toneDb, s.spurDbc), -90.0) << "at " << s.spurHz << " Hz";
        }
    }
}

TEST(Resampling, ASeekSoundsTheSameWhateverPlayedBefore) {
    // The kernel reads the frames around the cursor, before it included:
    // nothing carried over from what played before may change the result.
    for (int rate : {44100, 96000}) {
        const auto bytes = pcm16(rate, 2, [&](int f, int c) {
            return static_cast<int>(12000 * std::sin(0.37 * f + c) + 9000 * std::sin(0.011 * f * (c + 1)));
        });
        BufferMemory memory(bytes.size(), PcmFormat{2, rate, 16}, kDeviceRate);
        memory.bytes = bytes;
        auto seekThenRender = [&](int playedBefore) {
            Mixer mixer(kDeviceRate);
            mixer.attach(0, &memory, 0, 0);
            mixer.play(0, false, 1);
            mixer.publish();
            std::vector<float> out(2 * 700);
            if (playedBefore > 0) mixer.renderInterleaved(out.data(), playedBefore);
            mixer.setPosition(0, 5000);
            mixer.publish();
            mixer.renderInterleaved(out.data(), 700);
            EXPECT_EQ(mixer.positionFrames(0), 5000 + static_cast<std::int64_t>((700 * memory.step) >> 32));
            return out;
        };
        const auto fresh = seekThenRender(0);
        EXPECT_GT(rms(fresh, 0, 0, 700), 0.1) << rate;
        for (int before : {1, 333, 700}) EXPECT_EQ(seekThenRender(before), fresh) << rate << " after " << before;
    }
}

}  // namespace
}  // namespace zel::sound
