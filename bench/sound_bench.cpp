// Sound layer benchmarks: the mixer's cost per period, and GO latency (from
// play() to the buffer's first sample at the device) on the offline, the
// PulseAudio (null sink, measured at its monitor), the PipeWire (null sink,
// measured at its monitor by a stream in the same graph) and the JACK (dummy
// driver, measured by a recording client) backends.
//
// The device benchmarks need the servers of scripts/test-servers, started
// with "source scripts/test-servers; start_test_servers bench" (PULSE_SERVER,
// PIPEWIRE_REMOTE, JACK_DEFAULT_SERVER); without them they are skipped.

#include "platform/sound/jacksound.h"
#include "platform/sound/mixer.h"
#include "platform/sound/offlinesound.h"
#include "platform/sound/pipewiresound.h"
#include "platform/sound/pulsesound.h"
#include "benchshort.h"
#include "floorplayer.h"
#include "platform/sound/jackturn.h"

#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {
// How long a watch waits for a tone: a loaded machine's server and recorder
// can lag by seconds, which the latency figures then show; only a tone that
// never comes is an error.
constexpr auto kHeardWithin = std::chrono::seconds(60);
}  // namespace

namespace zel::sound {
namespace {

using Clock = std::chrono::steady_clock;
using ::bench::FloorPlayer;

std::vector<std::uint8_t> sine16(int frames, int channels, int rate, double hz, double peak) {
    std::vector<std::uint8_t> out;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            const auto v = static_cast<std::uint16_t>(
                static_cast<std::int16_t>(std::lround(peak * 32767 * std::sin(2 * M_PI * hz * f / rate))));
            out.push_back(static_cast<std::uint8_t>(v & 0xff));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    return out;
}

// ---- mixer cost: 16 stereo 16-bit players into one 48 kHz device, per 256-frame period ----

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The label gives the share of one core that rendering in real time takes,
// from the CPU time of the rendering thread (a counter would print 0.2 % as
// "200m", and one made a rate prints as seconds).
void mixerPeriod(benchmark::State& state, int sourceRate) {
    constexpr int kPeriod = 256, kDeviceRate = 48000, kPlayers = 16;
    Mixer mixer(kDeviceRate);
    std::vector<std::unique_ptr<BufferMemory>> buffers;
    const auto bytes = sine16(sourceRate, 2, sourceRate, 440.0, 0.1);
    for (int p = 0; p < kPlayers; ++p) {
        auto m = std::make_unique<BufferMemory>(bytes.size(), PcmFormat{2, sourceRate, 16}, kDeviceRate);
        m->bytes = bytes;
        mixer.attach(p, m.get(), -100 * p, 600 * (p - 8));
        mixer.play(p, true, 1);
        buffers.push_back(std::move(m));
    }
    mixer.publish();
    std::vector<float> out(2 * kPeriod);
    const double cpu0 = threadCpuSeconds();
    for (auto _ : state) {
        mixer.renderInterleaved(out.data(), kPeriod);
        benchmark::DoNotOptimize(out.data());
    }
    const double cpu = threadCpuSeconds() - cpu0;
    const double realTime = double(state.iterations()) * kPeriod / kDeviceRate;
    char label[64];
    std::snprintf(label, sizeof label, "%.2f%% of one core", 100.0 * cpu / realTime);
    state.SetLabel(label);
}
BENCHMARK_CAPTURE(mixerPeriod, same_rate_48k, 48000);
BENCHMARK_CAPTURE(mixerPeriod, resampled_44k1, 44100);
BENCHMARK_CAPTURE(mixerPeriod, resampled_96k, 96000);

void reportLatencies(benchmark::State& state, std::vector<double> ms, double first) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters["max_ms"] = ms.back();
    if (first >= 0) state.counters["first_play_ms"] = first;
}

// ---- GO latency, offline: where in the next render block the first sample lands ----

void goLatencyOffline(benchmark::State& state) {
    OfflineSystem system;
    auto device = system.open("offline-0");
    auto bytes = sine16(4800, 2, 48000, 440.0, 0.5);
    bytes[0] = 0xff;  // a first sample that is not zero
    bytes[1] = 0x3f;
    auto buffer = device->createBuffer(bytes.size(), PcmFormat{2, 48000, 16});
    buffer->write(0, bytes.data(), bytes.size());
    double worst = 0;
    for (auto _ : state) {
        device->render(100);
        buffer->setPosition(0);
        buffer->play(false);
        auto out = device->render(256);
        int at = 0;
        while (at < 256 && out[2 * at] == 0.0f) ++at;
        worst = std::max(worst, double(at));
        buffer->stop();
    }
    state.counters["frames_into_block_max"] = worst;
}
BENCHMARK(goLatencyOffline);

// ---- GO latency at a null sink's monitor: PulseAudio and PipeWire ----

// What a recording of a sink's monitor shares: waiting until it flows, and
// noting when sound first arrives after arm().
class SinkWatch {
public:
    virtual ~SinkWatch() = default;
    virtual bool ok() const = 0;
    // It records only while the device under test plays into the graph.
    virtual bool passive() const { return false; }
    // An idle null sink may render ahead in one block and start a new
    // recording only when that block ends: wait until the monitor flows.
    bool waitFlowing() {
        const auto deadline = Clock::now() + std::chrono::seconds(4);
        while (framesRead_ < 48000 / 5) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // The first loud sample of the last sound heard, full scale 1.
    float firstSample() const { return firstSample_; }
    // The recording may have missed the start of the last sound heard.
    bool startUnseen() const { return unseen_; }
    void arm() {
        heard_ = false;
        armed_ = true;
    }
    // When sound arrived, waiting up to 2 s.
    bool wait(Clock::time_point& when) {
        const auto deadline = Clock::now() + kHeardWithin;
        while (!heard_) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        when = Clock::time_point(std::chrono::nanoseconds(heardNs_.load()));
        return true;
    }

protected:
    // From the recording's thread: frames frames of the left channel
    // (stride floats apart), the first heard at firstAt.
    template <typename Sample>
    void scan(const Sample* left, int frames, int stride, double fullScale, Clock::time_point firstAt, bool unseen) {
        framesRead_ += frames;
        if (!armed_) return;
        for (int i = 0; i < frames; ++i)
            if (std::fabs(double(left[i * stride])) > 0.03 * fullScale) {
                firstSample_ = float(double(left[i * stride]) / fullScale);
                heardNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               (firstAt + std::chrono::nanoseconds(std::int64_t(i) * 1000000000 / 48000)).time_since_epoch())
                               .count();
                unseen_ = unseen;
                armed_ = false;
                heard_ = true;
                return;
            }
    }

private:
    std::atomic<bool> armed_{false}, heard_{false}, unseen_{false};
    std::atomic<int> framesRead_{0};
    std::atomic<float> firstSample_{0};
    std::atomic<std::int64_t> heardNs_{0};
};

// PulseAudio: reads the monitor in 1 ms pieces, timed when each piece arrives.
class MonitorWatch : public SinkWatch {
public:
    explicit MonitorWatch(const std::string& sink) {
        pa_sample_spec ss{PA_SAMPLE_S16LE, 48000, 2};
        pa_buffer_attr attr{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                            static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), 48 * 4};
        int err = 0;
        s_ = pa_simple_new(nullptr, "zel-bench", PA_STREAM_RECORD, (sink + ".monitor").c_str(), "monitor", &ss,
                           nullptr, &attr, &err);
        if (s_) thread_ = std::thread([this] { run(); });
    }
    ~MonitorWatch() override {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
        if (s_) pa_simple_free(s_);
    }
    bool ok() const override { return s_ != nullptr; }

private:
    void run() {
        std::int16_t buf[48 * 2];
        int err = 0;
        while (!quit_) {
            if (pa_simple_read(s_, buf, sizeof buf, &err) < 0) return;
            scan(buf, 48, 2, 32768.0, Clock::now() - std::chrono::milliseconds(1), false);
        }
    }
    pa_simple* s_ = nullptr;
    std::thread thread_;
    std::atomic<bool> quit_{false};
};

// PipeWire: captures the sink's monitor on the graph's data thread, real
// time as the device's own (a recording that misses cycles under load sees
// less). A sample is heard when the cycle that carries it ends (as with JACK):
// the cycle's start, as the driver timestamps it, plus its quantum. A cycle
// this recording missed may have carried the start of a sound unseen.
// The device under test is alone in the graph: the recording asks for no
// quantum and its link is passive, so it keeps nothing running; it records
// what the sink plays while something else has it run. A cycle that comes
// kStoppedNs or more after the last is the graph stopped and started again,
// not a cycle missed.
class PipeWireWatch : public SinkWatch {
public:
    explicit PipeWireWatch(const std::string& sink) {
        pw_init(nullptr, nullptr);
        loop_ = pw_thread_loop_new("zel-bench-watch", nullptr);
        context_ = pw_context_new(pw_thread_loop_get_loop(loop_),
                                  pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
        core_ = context_ ? pw_context_connect(context_, nullptr, 0) : nullptr;
        if (!core_) return;
        pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                 PW_KEY_TARGET_OBJECT, sink.c_str(), PW_KEY_STREAM_CAPTURE_SINK, "true",
                                                 PW_KEY_NODE_PASSIVE, "true", nullptr);
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.process = &PipeWireWatch::process;
            return e;
        }();
        stream_ = pw_stream_new(core_, "zel-bench-watch", props);
        if (stream_) pw_stream_add_listener(stream_, &hook_, &events, this);
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32;
        info.rate = 48000;
        info.channels = 2;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        std::uint8_t buffer[512];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* params[1] = {spa_format_audio_raw_build(&b, SPA_PARAM_EnumFormat, &info)};
        ok_ = stream_ && pw_stream_connect(stream_, PW_DIRECTION_INPUT, PW_ID_ANY,
                                           static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                                        PW_STREAM_FLAG_RT_PROCESS),
                                           params, 1) == 0;
        pw_thread_loop_start(loop_);
    }
    ~PipeWireWatch() override {
        pw_thread_loop_lock(loop_);
        if (stream_) pw_stream_destroy(stream_);
        if (core_) pw_core_disconnect(core_);
        pw_thread_loop_unlock(loop_);
        pw_thread_loop_stop(loop_);
        if (context_) pw_context_destroy(context_);
        pw_thread_loop_destroy(loop_);
    }
    bool ok() const override { return ok_; }
    // Passive: it flows only while the device under test has the graph run.
    bool passive() const override { return true; }
    // Cycles the recording missed.
    int missed() const { return missed_; }

private:
    static constexpr std::int64_t kStoppedNs = 100'000'000;
    static void process(void* self) {
        auto* w = static_cast<PipeWireWatch*>(self);
        pw_buffer* b = pw_stream_dequeue_buffer(w->stream_);
        if (!b) return;
        const spa_data& d = b->buffer->datas[0];
        const auto* x = static_cast<const float*>(d.data);
        const std::uint32_t frames = x ? d.chunk->size / (2 * sizeof(float)) : 0;
        pw_time t{};
        pw_stream_get_time_n(w->stream_, &t, sizeof t);
        const bool gap = w->lastTicks_ != 0 && t.ticks - w->lastTicks_ > frames && t.now - w->lastNow_ < kStoppedNs;
        w->lastNow_ = t.now;
        if (gap) w->missed_ = w->missed_ + 1;
        w->lastTicks_ = t.ticks;
        const auto cycleEnd = Clock::time_point(std::chrono::nanoseconds(t.now)) +
                              std::chrono::nanoseconds(std::int64_t(frames) * 1000000000 / 48000);
        if (frames > 0) w->scan(x, int(frames), 2, 1.0, cycleEnd, gap);
        pw_stream_queue_buffer(w->stream_, b);
    }
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    spa_hook hook_{};
    bool ok_ = false;
    std::uint64_t lastTicks_ = 0;
    std::int64_t lastNow_ = 0;
    std::atomic<int> missed_{0};
};

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Plays a tone from its peak on the system's default device again and
// again, the first play settleMs after the device opened. Counters: the
// latencies, the device's underruns over the run, plays whose first sample
// was not the tone's first (the start of the sound was lost), and plays
// whose start the recording may have missed (neither timed nor judged).
// With beds: that many voices more play throughout, looping 44.1 kHz tones
// (resampled, the costly case) too quiet to be taken for the tone, so that
// placing a play mixes all of them again over the queue.
// One busy loop per core, at normal priority, while it lives: the machine
// a show runs on when something else takes all of it.
class BusyLoops {
public:
    BusyLoops() {
        for (unsigned i = 0, n = std::max(1u, std::thread::hardware_concurrency()); i < n; ++i)
            threads_.emplace_back([this] {
                volatile std::uint64_t x = 0;
                while (!quit_.load(std::memory_order_relaxed)) x = x + 1;
            });
    }
    ~BusyLoops() {
        quit_ = true;
        for (auto& t : threads_) t.join();
    }

private:
    std::atomic<bool> quit_{false};
    std::vector<std::thread> threads_;
};

// gapMs: the silence between a stop and the next play (a queue left idle
// longer than the device's queue runs dry).
void goLatencyAtMonitor(benchmark::State& state, SoundSystem& system, int settleMs, int beds = 0, bool busy = false,
                        int gapMs = 40) {
    settleMs = bench::spanMs(settleMs);
    gapMs = bench::spanMs(gapMs);
    auto list = system.enumerate();
    if (list.empty()) {
        state.SkipWithError(("no " + system.backendName() + " server").c_str());
        return;
    }
    const std::string sink = list[0].identity;
    std::unique_ptr<SinkWatch> watch;
    if (system.backendName() == "pipewire")
        watch = std::make_unique<PipeWireWatch>(sink);
    else
        watch = std::make_unique<MonitorWatch>(sink);
    // The monitor's own stream settles first, so that only the device's start is measured
    // (a passive one flows once the device has opened).
    if (!watch->ok() || (!watch->passive() && !watch->waitFlowing())) {
        state.SkipWithError("cannot record the monitor");
        return;
    }
    const auto bytes = sine16(48000 / 5, 2, 48000, 1000.0, 0.5);
    std::optional<BusyLoops> loops;
    if (busy) loops.emplace();
    std::vector<double> ms;
    // The split of each timed play: play() to the hand-over (commit), to the
    // backend's thread waking for it, to its commands carried out into what
    // the server takes, to heard.
    std::vector<double> toCommit, toWake, toPlace, toHeard;
    double first = -1;
    int cut = 0, unseen = 0, firstQuantum = 0;
    std::unique_ptr<SoundDevice> kept;
    const auto bedBytes = sine16(44100 * 2, 2, 44100, 330.0, 0.5);
    std::vector<std::unique_ptr<SoundBuffer>> bedBuffers;
    for (auto _ : state) {
        // The first iteration opens the device: its play is the first after start.
        if (!kept) {
            kept = system.createDevice(sink);
            for (int i = 0; i < beds; ++i) {
                auto bed = kept->createBuffer(bedBytes.size(), PcmFormat{2, 44100, 16});
                bed->write(0, bedBytes.data(), bedBytes.size());
                bed->setVolume(-6000);  // 0.001 each: all of them together stay below the threshold
                bed->play(true);
                bedBuffers.push_back(std::move(bed));
            }
            kept->commit();
            if (system.backendName() == "pipewire") firstQuantum = pipewireQuantumOf(*kept);
            if (watch->passive() && !watch->waitFlowing()) {
                state.SkipWithError("cannot record the monitor");
                break;
            }
        }
        auto buffer = kept->createBuffer(bytes.size(), PcmFormat{2, 48000, 16});
        buffer->write(0, bytes.data(), bytes.size());
        // The sine's first sample is zero; start a quarter period in, at its peak.
        buffer->setPosition(12 * 4);
        kept->commit();
        std::this_thread::sleep_for(std::chrono::milliseconds(first < 0 ? settleMs : gapMs));
        watch->arm();
        const auto t0 = Clock::now();
        buffer->play(false);
        kept->commit();
        Clock::time_point heard;
        if (!watch->wait(heard)) {
            state.SkipWithError("the tone never reached the monitor");
            break;
        }
        if (watch->startUnseen()) {
            ++unseen;
        } else {
            const double latency = msBetween(t0, heard);
            // The tone starts at its peak, 0.5 of full scale.
            const bool wasCut = std::fabs(watch->firstSample() - 0.5f) > 0.01f;
            if (wasCut) ++cut;
            // ZEL_BENCH_PLACEMENTS: each play's place and whether its start was whole, on stderr.
            if (std::getenv("ZEL_BENCH_PLACEMENTS")) {
                const DeviceCore::Trace t = kept->trace();
                std::fprintf(stderr, "placement cut=%d first=%.3f ahead_us=%lld write_us=%lld latency_ms=%.2f\n", wasCut ? 1 : 0,
                             double(watch->firstSample()), (long long)t.aheadUsec, (long long)t.writeUsec, msBetween(t0, heard));
            }
            if (first < 0) {
                first = latency;
            } else {
                ms.push_back(latency);
                const DeviceCore::Trace t = kept->trace();
                const auto at = [](std::int64_t ns) { return Clock::time_point(std::chrono::nanoseconds(ns)); };
                if (t.committed && t.woke && t.placed) {
                    toCommit.push_back(msBetween(t0, at(t.committed)));
                    toWake.push_back(msBetween(at(t.committed), at(t.woke)));
                    toPlace.push_back(msBetween(at(t.woke), at(t.placed)));
                    toHeard.push_back(msBetween(at(t.placed), heard));
                }
            }
        }
        buffer->stop();
        kept->commit();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    reportLatencies(state, ms, first);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? -1.0 : v[v.size() / 2];
    };
    state.counters["split1_commit_ms"] = median(toCommit);
    state.counters["split2_wake_ms"] = median(toWake);
    state.counters["split3_place_ms"] = median(toPlace);
    state.counters["split4_heard_ms"] = median(toHeard);
    if (kept) state.counters["underruns"] = double(kept->underruns());
    if (kept && system.backendName() == "pipewire") {
        // The quantum at the start and at the end, and the median GO to sound in quanta of the end.
        const int quantum = pipewireQuantumOf(*kept);
        state.counters["first_quantum"] = firstQuantum;
        state.counters["quantum"] = quantum;
        if (!ms.empty() && quantum > 0) {
            std::sort(ms.begin(), ms.end());
            state.counters["median_quanta"] = ms[ms.size() / 2] / (1000.0 * quantum / kept->sampleRate());
        }
    }
    state.counters["cut_starts"] = cut;
    state.counters["unseen_plays"] = unseen;
    if (auto* pw = dynamic_cast<PipeWireWatch*>(watch.get())) state.counters["recorder_missed_cycles"] = pw->missed();
}

// Arg: how long the device runs before its first play, in ms.
// ZEL_PULSE_LATENCY_MS, ZEL_PULSE_PERIOD_MS and ZEL_PULSE_REWRITE_MS choose the queueing.
void goLatencyPulse(benchmark::State& state) {
    PulseSystem pulse;
    goLatencyAtMonitor(state, pulse, static_cast<int>(state.range(0)));
}
BENCHMARK(goLatencyPulse)->Arg(200)->Iterations(bench::rounds(201))->Unit(benchmark::kMillisecond);
BENCHMARK(goLatencyPulse)->Arg(2000)->Iterations(bench::rounds(41))->Unit(benchmark::kMillisecond);
// The first play after ten seconds of an open, idle device ("first_play_ms") against the steady ones.
BENCHMARK(goLatencyPulse)->Arg(10000)->Iterations(bench::rounds(41))->Unit(benchmark::kMillisecond);
// A thousand plays, on a quiet machine and under one busy loop per core: every start whole ("cut_starts").
// gap 40: each play 40 ms after the last stop, placed over a queue of silence; gap 300: on a queue that ran dry.
void goLatencyPulseThousand(benchmark::State& state) {
    PulseSystem pulse;
    goLatencyAtMonitor(state, pulse, 200, 0, state.range(0) != 0, static_cast<int>(state.range(1)));
}
BENCHMARK(goLatencyPulseThousand)
    ->ArgNames({"busy", "gap"})
    ->Args({0, 40})
    ->Args({1, 40})
    ->Args({0, 300})
    ->Args({1, 300})
    ->Iterations(bench::rounds(1000))
    ->Unit(benchmark::kMillisecond);
// Plays each after ten seconds of silence (the queue long dry), against the steady ones above.
void goLatencyPulseAfterIdle(benchmark::State& state) {
    PulseSystem pulse;
    goLatencyAtMonitor(state, pulse, 10000, 0, false, 10000);
}
BENCHMARK(goLatencyPulseAfterIdle)->Iterations(bench::rounds(9))->Unit(benchmark::kMillisecond);
// The same while 15 resampled voices play: a play is placed among 16.
void goLatencyPulseAmongSixteen(benchmark::State& state) {
    PulseSystem pulse;
    goLatencyAtMonitor(state, pulse, static_cast<int>(state.range(0)), 15);
}
BENCHMARK(goLatencyPulseAmongSixteen)->Arg(200)->Iterations(bench::rounds(201))->Unit(benchmark::kMillisecond);

// ---- ours against the floor: the C player of cfloor.c on the same sink ----

// Plays alternate between ours (a buffer played on an open device, as in
// goLatencyAtMonitor) and the floor's, each a trigger to the first sample at
// the sink's monitor; the ratio of the medians is ours over the floor's.
// Arg: the silence before each play, ms (40: ours placed over a queue of silence; 300: on a queue that ran dry).
void goVersusFloorPulse(benchmark::State& state) {
    const auto gap = std::chrono::milliseconds(state.range(0));
    PulseSystem pulse;
    auto list = pulse.enumerate();
    if (list.empty()) {
        state.SkipWithError("no pulse server");
        return;
    }
    const std::string sink = list[0].identity;
    MonitorWatch watch(sink);
    if (!watch.ok() || !watch.waitFlowing()) {
        state.SkipWithError("cannot record the monitor");
        return;
    }
    FloorPlayer floor(sink);
    if (!floor.ok()) {
        state.SkipWithError("the C player did not start");
        return;
    }
    auto device = pulse.createDevice(sink);
    const auto bytes = sine16(48000 / 5, 2, 48000, 1000.0, 0.5);
    auto buffer = device->createBuffer(bytes.size(), PcmFormat{2, 48000, 16});
    buffer->write(0, bytes.data(), bytes.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> ours, floors;
    int oursCut = 0, floorCut = 0;
    // One play: after the gap, go() to its first sample at the monitor; false when it never came.
    const auto timed = [&](const std::function<void()>& go, std::vector<double>& times, int& cuts) {
        std::this_thread::sleep_for(gap);
        watch.arm();
        const auto t0 = Clock::now();
        go();
        Clock::time_point heard;
        if (!watch.wait(heard)) return false;
        times.push_back(msBetween(t0, heard));
        if (std::fabs(watch.firstSample() - 0.5f) > 0.01f) ++cuts;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return true;
    };
    for (auto _ : state) {
        buffer->setPosition(12 * 4);
        device->commit();
        if (!timed([&] { buffer->play(false), device->commit(); }, ours, oursCut)) {
            state.SkipWithError("our tone never reached the monitor");
            break;
        }
        buffer->stop();
        device->commit();
        if (!timed([&] { floor.play(); }, floors, floorCut)) {
            state.SkipWithError("the C player's tone never reached the monitor");
            break;
        }
    }
    if (ours.empty() || floors.empty()) return;
    std::sort(ours.begin(), ours.end());
    std::sort(floors.begin(), floors.end());
    const double oursMedian = ours[ours.size() / 2], floorMedian = floors[floors.size() / 2];
    state.counters["ours_median_ms"] = oursMedian;
    state.counters["ours_p90_ms"] = ours[ours.size() * 9 / 10];
    state.counters["floor_median_ms"] = floorMedian;
    state.counters["floor_p90_ms"] = floors[floors.size() * 9 / 10];
    state.counters["ratio"] = oursMedian / floorMedian;
    state.counters["ours_cut_starts"] = oursCut;
    state.counters["floor_cut_starts"] = floorCut;
}
BENCHMARK(goVersusFloorPulse)->Arg(40)->Arg(300)->Iterations(bench::rounds(201))->Unit(benchmark::kMillisecond);

// The same on the default PipeWire sink, measured in the graph; ZEL_PIPEWIRE_QUANTUM chooses the first quantum
// (else it follows the data thread's priority), which steps up on missed cycles: the "quantum" counter says
// where it ended.
void goLatencyPipeWire(benchmark::State& state) {
    PipeWireSystem pw;
    goLatencyAtMonitor(state, pw, static_cast<int>(state.range(0)));
}
BENCHMARK(goLatencyPipeWire)->Arg(200)->Iterations(bench::rounds(201))->Unit(benchmark::kMillisecond);
// Plays each after ten seconds of silence (the device idle, the graph with nothing else to run), against the
// steady ones above.
void goLatencyPipeWireAfterIdle(benchmark::State& state) {
    PipeWireSystem pw;
    goLatencyAtMonitor(state, pw, 10000, 0, false, 10000);
}
BENCHMARK(goLatencyPipeWireAfterIdle)->Iterations(bench::rounds(9))->Unit(benchmark::kMillisecond);

// ---- an open device with nothing playing: what it costs ----

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The default device open with sixteen stopped buffers on it (the wave
// players of a show between cues) for thirty seconds, the caller asleep: the
// CPU the backend's threads take, as a share of one core. Arg 1: a play and a
// stop come first, so that the queue held sound once.
void idleCpu(benchmark::State& state, SoundSystem& system) {
    auto list = system.enumerate();
    if (list.empty()) {
        state.SkipWithError(("no " + system.backendName() + " server").c_str());
        return;
    }
    auto device = system.createDevice(list[0].identity);
    const auto bytes = sine16(48000 / 5, 2, 48000, 1000.0, 0.5);
    std::vector<std::unique_ptr<SoundBuffer>> buffers;
    for (int p = 0; p < 16; ++p) {
        buffers.push_back(device->createBuffer(bytes.size(), PcmFormat{2, 48000, 16}));
        buffers.back()->write(0, bytes.data(), bytes.size());
    }
    device->commit();
    if (state.range(0) == 1) {
        buffers[0]->play(false);
        device->commit();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        buffers[0]->stop();
        device->commit();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // settled
    double share = 0;
    for (auto _ : state) {
        const double cpu0 = processCpuSeconds();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(bench::spanMs(30000)));
        share = (processCpuSeconds() - cpu0) / std::chrono::duration<double>(Clock::now() - t0).count();
    }
    char label[64];
    std::snprintf(label, sizeof label, "%.2f%% of one core", 100.0 * share);
    state.SetLabel(label);
    state.counters["underruns"] = double(device->underruns());
}
void idleCpuPulse(benchmark::State& state) {
    PulseSystem pulse;
    idleCpu(state, pulse);
}
BENCHMARK(idleCpuPulse)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
void idleCpuPipeWire(benchmark::State& state) {
    PipeWireSystem pw;
    idleCpu(state, pw);
}
BENCHMARK(idleCpuPipeWire)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- GO latency, JACK dummy at 256 frames: in periods, by a recording client ----

class JackWatch {
public:
    JackWatch() {
        jack_status_t status;
        client_ = jack_client_open("zel-bench-rec", JackNoStartServer, &status);
        if (!client_) return;
        in_ = jack_port_register(client_, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_port_register(client_, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &JackWatch::process, this);
        jack_activate(client_);
    }
    ~JackWatch() {
        if (client_) jack_client_close(client_);
    }
    bool ok() const { return client_ != nullptr; }
    std::string name() const { return jack_get_client_name(client_); }
    jack_nframes_t now() const { return jack_frame_time(client_); }
    jack_nframes_t period() const { return jack_get_buffer_size(client_); }
    void arm() {
        heard_ = false;
        armed_ = true;
    }
    bool wait(jack_nframes_t& frame) {
        const auto deadline = Clock::now() + kHeardWithin;
        while (!heard_) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        frame = heardFrame_;
        return true;
    }

private:
    static int process(jack_nframes_t n, void* self) {
        auto* w = static_cast<JackWatch*>(self);
        if (!w->armed_) return 0;
        // heardFrame_: the frame time of the sample within its cycle.
        const auto* x = static_cast<const float*>(jack_port_get_buffer(w->in_, n));
        const jack_nframes_t start = jack_last_frame_time(w->client_);
        for (jack_nframes_t i = 0; i < n; ++i)
            if (std::fabs(x[i]) > 0.01f) {
                w->heardFrame_ = start + i;
                w->armed_ = false;
                w->heard_ = true;
                break;
            }
        return 0;
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    std::atomic<bool> armed_{false}, heard_{false};
    std::atomic<jack_nframes_t> heardFrame_{0};
};

void goLatencyJack(benchmark::State& state) {
    // The program's JACK client names are fixed: the machine's JACK tests
    // and benchmarks take turns at opening them.
    zel::sound::test::JackTurnLock turn;
    if (!turn.take()) {
        state.SkipWithError(("cannot take the JACK turn (" + zel::sound::test::jackTurnPath() + ")").c_str());
        return;
    }
    JackSystem jack;
    JackWatch watch;
    if (jack.enumerate().empty() || !watch.ok()) {
        state.SkipWithError("no JACK server");
        return;
    }
    auto device = jack.createDevice(watch.name());
    const auto bytes = sine16(4800, 2, 48000, 1000.0, 0.5);
    auto buffer = device->createBuffer(bytes.size(), PcmFormat{2, 48000, 16});
    buffer->write(0, bytes.data(), bytes.size());
    std::vector<double> periods;
    for (auto _ : state) {
        buffer->stop();
        buffer->setPosition(12 * 4);
        device->commit();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        watch.arm();
        const jack_nframes_t t0 = watch.now();
        buffer->play(false);
        device->commit();
        jack_nframes_t heard;
        if (!watch.wait(heard)) {
            state.SkipWithError("the tone never reached the recorder");
            break;
        }
        // The samples of a cycle reach the device when the cycle ends.
        periods.push_back(double(static_cast<std::int32_t>(heard + watch.period() - t0)) / watch.period());
    }
    std::sort(periods.begin(), periods.end());
    if (periods.empty()) return;
    state.counters["median_periods"] = periods[periods.size() / 2];
    state.counters["max_periods"] = periods.back();
    state.counters["period_frames"] = watch.period();
}
BENCHMARK(goLatencyJack)->Iterations(bench::rounds(40))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zel::sound

BENCHMARK_MAIN();
