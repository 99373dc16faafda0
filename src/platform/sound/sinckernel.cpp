/*
 * Builds the filter tables that resampling reads and shares them between callers. forRates turns
 * two rates into a reduced key and, under a lock, constructs the kernel the first time that key is
 * asked for. The constructor samples a windowed sinc at evenly spaced fractions of a frame and
 * stores each set with its step to the next. framesBefore uses the same width rule, so its answer
 * matches the kernel's own reach.
 */
#include "platform/sound/sinckernel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>
#include <utility>

namespace zel::sound {

namespace {

constexpr double kBeta = 10.4;

// The modified Bessel function of the first kind, order zero (its series).
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 200; ++k) {
        term *= q / (double(k) * k);
        sum += term;
        if (term < sum * 1e-12) break;
    }
    return sum;
}

}  // namespace

int SincKernel::halfWidth(double ratio) {
    const double rho = std::clamp(ratio, 1.0 / kMaxStretch, 1.0);
    const int half = static_cast<int>(std::ceil(kTaps / (2.0 * rho) - 1e-9));
    // Rounded up to a multiple of 4 so that taps_ is a multiple of 8: 96000 to 44100 gives 78.4,
    // then 79, then 80, hence 160 taps.
    return (half + 3) / 4 * 4;
}

int SincKernel::framesBefore(int sourceRate, int deviceRate) {
    if (sourceRate <= 0 || deviceRate <= 0 || sourceRate == deviceRate) return 0;
    return halfWidth(std::min(1.0, double(deviceRate) / sourceRate)) - 1;
}

SincKernel::SincKernel(double ratio) {
    const double rho = std::clamp(ratio, 1.0 / kMaxStretch, 1.0);
    const int half = halfWidth(rho);
    taps_ = 2 * half;
    const double i0Beta = besselI0(kBeta);
    auto h = [&](double x) {
        const double r = x / half;
        if (r <= -1.0 || r >= 1.0) return 0.0;
        const double window = besselI0(kBeta * std::sqrt(1.0 - r * r)) / i0Beta;
        const double a = M_PI * rho * x;
        return rho * (a == 0.0 ? 1.0 : std::sin(a) / a) * window;
    };

    // Phases 0..kPhases, each normalised to a gain of exactly 1 at 0 Hz;
    // each stored row holds a phase and its difference to the next one.
    const auto n = static_cast<std::size_t>(taps_);
    auto phase = [&](int p, std::vector<double>& row) {
        const double t = double(p) / kPhases;
        // Tap before() is the cursor's own frame: at t = 0 its x is 0, the sinc's peak.
        for (int j = 0; j < taps_; ++j) row[static_cast<std::size_t>(j)] = h(t + before() - j);
        const double sum = std::accumulate(row.begin(), row.end(), 0.0);
        for (double& c : row) c /= sum;
    };
    std::vector<double> a(n), b(n);
    phase(0, a);
    table_.resize(static_cast<std::size_t>(kPhases) * 2 * n);
    // Phase kPhases (t = 1) is computed only for the last row's differences; the swap makes each b
    // the next a.
    for (int p = 0; p < kPhases; ++p) {
        phase(p + 1, b);
        float* out = table_.data() + static_cast<std::size_t>(p) * 2 * n;
        for (std::size_t j = 0; j < n; ++j) {
            out[j] = static_cast<float>(a[j]);
            out[n + j] = static_cast<float>(b[j] - a[j]);
        }
        a.swap(b);
    }
}

std::shared_ptr<const SincKernel> SincKernel::forRates(int sourceRate, int deviceRate) {
    // Every upsampling ratio shares one kernel (cut-off at the source's
    // Nyquist frequency); downsampling ones are kept per reduced ratio.
    std::pair<int, int> key{1, 1};
    // Rates of 88200 to 44100 give the key {1, 2}, a ratio of 0.5.
    if (sourceRate > deviceRate && deviceRate > 0) {
        const int g = std::gcd(sourceRate, deviceRate);
        key = {deviceRate / g, sourceRate / g};
    }
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::shared_ptr<const SincKernel>> cache;
    const std::lock_guard lock(mutex);
    auto& k = cache[key];
    // If construction throws, the entry stays null and the next call tries again.
    if (!k) k = std::make_shared<const SincKernel>(double(key.first) / key.second);
    return k;
}

void SincKernel::prepare(int deviceRate) {
    for (int rate : {8000, 44100, 48000, 88200, 96000, 176400, 192000})
        if (rate != deviceRate) forRates(rate, deviceRate);
}

}  // namespace zel::sound
