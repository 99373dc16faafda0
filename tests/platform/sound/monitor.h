#pragma once
// Checking what a sink played, as recorded at its monitor (servertest.h).

#include "platform/sound/servertest.h"
#include "platform/sound/soundtest.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zel::sound::test {

// RMS of one channel of interleaved frames [from, to).
inline double channelRms(const std::vector<float>& x, int channels, int channel, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t f = from; f < to; ++f) {
        const double v = x[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
        sum += v * v;
    }
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// The loudest RMS of one channel over windows of 200 ms at 48 kHz.
inline double loudest(const std::vector<float>& x, int channels, int channel) {
    const std::size_t frames = x.size() / static_cast<std::size_t>(channels);
    double best = 0;
    for (std::size_t f = 0; f + 9600 <= frames; f += 2400) best = std::max(best, channelRms(x, channels, channel, f, f + 9600));
    return best;
}

// The level a tone holds on one channel: the median RMS of the 10 ms blocks
// that carry it (within 12 dB of the loudest block), and how many blocks do.
// A cycle the server filled with silence, because a stream of the program
// or the recorder missed it (a thread that waited too long for a core on a
// loaded machine), leaves a run of exact zeros as long as a quantum; such
// runs are cut out first, so that the level and the length are those of the
// sound that was heard, delayed or not. (A tone is exactly zero on single
// samples only, where it crosses zero.) A recorder that missed cycles only
// loses blocks; the median still tells the gain the tone was heard at.
struct HeldLevel {
    double level = 0;
    std::size_t blocks = 0;
    std::size_t silentRuns = 0;  // runs of zeros cut out: cycles played as silence
};
inline HeldLevel heldLevel(const std::vector<float>& x, int channels, int channel) {
    constexpr std::size_t kBlock = 480;
    constexpr std::size_t kDroppedCycle = 32;  // zeros in a row: a cycle played as silence
    const std::size_t frames = x.size() / static_cast<std::size_t>(channels);
    std::vector<float> heard;
    heard.reserve(frames);
    std::size_t zeros = 0, silentRuns = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        const float v = x[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
        if (v != 0.0f) {
            if (zeros < kDroppedCycle) heard.insert(heard.end(), zeros, 0.0f);
            else if (!heard.empty()) ++silentRuns;
            zeros = 0;
            heard.push_back(v);
        } else {
            ++zeros;
        }
    }
    std::vector<double> levels;
    for (std::size_t f = 0; f + kBlock <= heard.size(); f += kBlock) levels.push_back(channelRms(heard, 1, 0, f, f + kBlock));
    if (levels.empty()) return {};
    const double top = *std::max_element(levels.begin(), levels.end());
    std::erase_if(levels, [&](double l) { return l < top / 4; });
    const auto mid = levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2);
    std::nth_element(levels.begin(), mid, levels.end());
    return {*mid, levels.size(), silentRuns};
}

// The tone on one channel was heard at expected (within toleranceDb) for at
// least minSeconds.
inline void expectHeldAt(const std::vector<float>& x, int channels, int channel, double expected, double toleranceDb,
                         double minSeconds) {
    const HeldLevel held = heldLevel(x, channels, channel);
    EXPECT_NEAR(dB(held.level / expected), 0.0, toleranceDb) << "channel " << channel + 1;
    EXPECT_GE(double(held.blocks) / 100.0, minSeconds)
        << "channel " << channel + 1 << ": the tone held too short (" << held.silentRuns
        << " runs of silence within it cut out; none: the recorder lost what is missing)";
}

// A second of 440 Hz at half scale looping on device, for tests of what
// happens to a device that plays; rendering() tells it is heard.
inline std::unique_ptr<SoundBuffer> loopingTone(SoundDevice& device) {
    auto tone = loaded(device, sine16(48000, 2, 48000, 440.0, 0.5), kStereo48);
    tone->play(true);
    device.commit();
    return tone;
}

// The device renders a tenth of a second more. The limit only ends a wait for
// a device that never renders: a synchronous JACK server holds every client's
// cycle for its five-second client timeout while a client it stopped hearing
// from is still in its graph, which on a loaded machine can happen more than
// once before that client is gone.
inline bool rendering(SoundDevice& device) {
    const auto before = device.framesRendered();
    return waitFor([&] { return device.framesRendered() > before + 4800; }, 40000);
}

// Opening identity on system and playing on it adds a thread on a real-time
// policy (for a process that may have one: see mayRunRealTime()). An idle
// device may render nothing (PulseAudio lets an idle queue run dry).
inline void expectARealTimeThreadOnceOpen(SoundSystem& system, const std::string& identity) {
    const int before = realTimeThreads();
    auto device = system.createDevice(identity);
    const auto tone = loopingTone(*device);
    ASSERT_TRUE(rendering(*device));
    EXPECT_GT(realTimeThreads(), before);
}

// 0.6 s of 1 kHz at half scale, 6 dB down, panned fully left, played on
// device while monitor records it: heard at its level, on the left only.
inline void expectToneHeardLeftAtItsLevel(SoundDevice& device, MonitorRecording& monitor) {
    ASSERT_TRUE(monitor.flowing());
    auto tone = loaded(device, sine16(28800, 2, 48000, 1000.0, 0.5), PcmFormat{2, 48000, 16});
    tone->setVolume(-600);
    tone->setPan(kPanLeft);
    tone->play(false);
    device.commit();
    ASSERT_TRUE(waitFor([&] { return tone->status() == 0; }, 10000));
    const std::vector<float> rec = monitor.stopOnceQuiet();
    ASSERT_GT(rec.size() / 2, 48000u * 6 / 10);
    const double expected = 0.5 / std::sqrt(2.0) * std::pow(10.0, -600 / 2000.0);
    expectHeldAt(rec, 2, 0, expected, 0.5, 0.45);
    EXPECT_LT(loudest(rec, 2, 1), expected / 1000);  // right side silent
    EXPECT_FALSE(device.lost());
    if (::testing::Test::HasFailure()) ADD_FAILURE() << "the device counted " << device.underruns() << " underruns";
}

// What playOnTwoPairs played on, kept until the recording has heard the
// end: a device closed at once drops what its server still holds.
struct TwoPairsPlayed {
    std::unique_ptr<SoundDevice> first, other;
    std::unique_ptr<SoundBuffer> left, centre;
};

// Two busses on two pairs of one multichannel output, playing at once 0.6 s
// of 1 kHz at half scale, 6 dB down: the one on the first pair panned fully
// left, the one on the other pair centred. Returns once both have ended
// (rendered: the server still plays what it holds; see stopOnceQuiet).
inline TwoPairsPlayed playOnTwoPairs(SoundSystem& system, const std::string& firstPair, const std::string& otherPair) {
    TwoPairsPlayed p{system.createDevice(firstPair), system.createDevice(otherPair), nullptr, nullptr};
    p.left = loaded(*p.first, sine16(28800, 2, 48000, 1000.0, 0.5), PcmFormat{2, 48000, 16});
    p.centre = loaded(*p.other, sine16(28800, 2, 48000, 1000.0, 0.5), PcmFormat{2, 48000, 16});
    p.left->setVolume(-600);
    p.left->setPan(kPanLeft);
    p.centre->setVolume(-600);
    p.left->play(false);
    p.centre->play(false);
    p.first->commit();
    p.other->commit();
    EXPECT_TRUE(waitFor([&] { return p.left->status() == 0 && p.centre->status() == 0; }, 10000)) << "the tones did not end";
    EXPECT_FALSE(p.first->lost());
    EXPECT_FALSE(p.other->lost());
    return p;
}

// What playOnTwoPairs sounds like on the output's channels: the tone at its
// level on channel 0 and on both channels of the other pair (first channel
// other), nothing anywhere else.
inline void expectHeardOnTwoPairs(const std::vector<float>& rec, int channels, int other) {
    ASSERT_GT(rec.size() / static_cast<std::size_t>(channels), 48000u * 6 / 10);
    const double expected = 0.5 / std::sqrt(2.0) * std::pow(10.0, -600 / 2000.0);
    for (int c = 0; c < channels; ++c) {
        const bool sounds = c == 0 || c == other || c == other + 1;
        if (sounds)
            expectHeldAt(rec, channels, c, expected, 0.5, 0.45);
        else
            EXPECT_LT(loudest(rec, channels, c), expected / 1000) << "channel " << c + 1;
    }
}

// playOnTwoPairs while record() (a MonitorRecording) records the output,
// once linked() has linked it where that is the test's own step, then
// expectHeardOnTwoPairs. A loaded sound server may lose the
// head of a start, here on one pair of the two (how a late start sounds is
// tested on its own): a recording in which a sounding channel held its tone
// too short, with no gap of silence inside it, is made again, twice at
// most, and said so; a fault of the pairs' channels fails every time.
template <class Record, class Link = bool (*)()>
void expectTwoPairsHeard(SoundSystem& system, const std::string& firstPair, const std::string& otherPair, int channels,
                         int other, Record record, Link linked = [] { return true; }) {
    std::vector<float> rec;
    for (int play = 1; play <= 3; ++play) {
        MonitorRecording monitor = record();
        ASSERT_TRUE(linked());
        ASSERT_TRUE(monitor.flowing());
        const TwoPairsPlayed played = playOnTwoPairs(system, firstPair, otherPair);
        rec = monitor.stopOnceQuiet();
        bool cutShort = false;
        for (int c : {0, other, other + 1}) {
            const HeldLevel held = heldLevel(rec, channels, c);
            cutShort = cutShort || (held.blocks < 45 && held.silentRuns == 0);
        }
        if (!cutShort || play == 3) break;
        std::fprintf(stderr, "play %d: a channel's tone came short with no gap in it (the server lost a start's head): played again\n", play);
    }
    expectHeardOnTwoPairs(rec, channels, other);
}

}  // namespace zel::sound::test
