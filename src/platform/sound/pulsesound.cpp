#include "platform/sound/pulsesound.h"

#include "platform/log.h"
#include "platform/realtime.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zel::sound {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kConnectTimeout = std::chrono::seconds(3);

// A one-shot connection on a plain main loop, for enumeration.
class Probe {
public:
    Probe() : loop_(pa_mainloop_new()) { ctx_ = pa_context_new(pa_mainloop_get_api(loop_), "Zel Show Control"); }
    ~Probe() {
        pa_context_disconnect(ctx_);
        pa_context_unref(ctx_);
        pa_mainloop_free(loop_);
    }
    bool connect(const char* server) {
        if (pa_context_connect(ctx_, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        return run([&] {
                   const pa_context_state_t s = pa_context_get_state(ctx_);
                   return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
               }) &&
               pa_context_get_state(ctx_) == PA_CONTEXT_READY;
    }
    template <typename Done>
    bool run(Done done) {
        const auto deadline = Clock::now() + kConnectTimeout;
        while (!done()) {
            if (Clock::now() > deadline) return false;
            if (pa_mainloop_iterate(loop_, 0, nullptr) < 0) return false;
            if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    pa_context* ctx() { return ctx_; }

private:
    pa_mainloop* loop_;
    pa_context* ctx_;
};

struct SinkList {
    std::string defaultSink;
    bool haveServer = false;
    bool haveSinks = false;
    std::vector<ServerOutput> sinks;
};

// The calling thread (a device's main loop, which runs its mixer and places
// each batch of commands) asks for real-time scheduling, as the server's own
// sink threads have it: on a loaded machine a thread at normal priority can
// be held a few milliseconds between finding where a play may start and
// sending it, and the server has read past that place by then. Where it is
// refused the thread goes on as it was, and says so once.
void askRealTime() {
    if (const int err = runRealTime())
        writeLog("zel.platform", LogLevel::Warning,
                 QStringLiteral("PulseAudio: a device thread runs without real-time priority (refused: %1)")
                     .arg(realTimeRefusal(err)));
}

class PulseDevice : public SoundDevice {
public:
    PulseDevice(DeviceInfo info, int rate, const OutputPair& pair, pa_threaded_mainloop* loop, pa_context* ctx)
        : SoundDevice(std::move(info), rate),
          pair_(pair),
          frameBytes_(sizeof(float) * (pair.placed() ? pair.channels : 2)),
          loop_(loop),
          ctx_(ctx) {
        if (pair_.placed()) scratch_.resize(2 * kPairBlockFrames);
    }

    ~PulseDevice() override {
        core_->setCommitHook(nullptr, nullptr);
        pa_threaded_mainloop_lock(loop_);
        if (wakeEvent_) pa_threaded_mainloop_get_api(loop_)->io_free(wakeEvent_);
        if (restEvent_) pa_threaded_mainloop_get_api(loop_)->time_free(restEvent_);
        if (lateEvent_) pa_threaded_mainloop_get_api(loop_)->time_free(lateEvent_);
        if (stream_) {
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        pa_context_set_state_callback(ctx_, nullptr, nullptr);
        pa_context_disconnect(ctx_);
        pa_context_unref(ctx_);
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        if (wakeFd_ >= 0) close(wakeFd_);
        core_->markStopped();
    }

    // Called with the main loop locked.
    // sinkMap: the sink's channels; a pair's stream has them all, so the
    // server copies it channel to channel, with silence outside the pair.
    bool startStream(const std::string& sink, int rate, const pa_channel_map& sinkMap) {
        const PulseQueue queue = pulseQueue();
        rate_ = rate;
        pa_channel_map map = sinkMap;
        if (!pair_.placed()) pa_channel_map_init_stereo(&map);
        pa_sample_spec format{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(rate), map.channels};
        stream_ = pa_stream_new(ctx_, "Zel buss", &format, &map);
        if (!stream_) return false;
        pa_stream_set_write_callback(stream_, &PulseDevice::onWrite, this);
        pa_stream_set_underflow_callback(stream_, &PulseDevice::onUnderflow, this);
        pa_stream_set_state_callback(stream_, &PulseDevice::onStreamState, this);
        if (queue.rewriteMs > 0) {
            // Each batch of commands wakes the main loop, which re-mixes what is still queued.
            wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            if (wakeFd_ < 0) return false;
            wakeEvent_ = pa_threaded_mainloop_get_api(loop_)->io_new(pa_threaded_mainloop_get_api(loop_), wakeFd_,
                                                                     PA_IO_EVENT_INPUT, &PulseDevice::onWake, this);
            if (!wakeEvent_) return false;
            restEvent_ = pa_threaded_mainloop_get_api(loop_)->time_new(pa_threaded_mainloop_get_api(loop_), nullptr,
                                                                       &PulseDevice::onRest, this);
            if (!restEvent_) return false;
            lateEvent_ = pa_threaded_mainloop_get_api(loop_)->time_new(pa_threaded_mainloop_get_api(loop_), nullptr,
                                                                       &PulseDevice::onLate, this);
            if (!lateEvent_) return false;
            fallbackMarginUsec_ = static_cast<std::uint64_t>(queue.rewriteMs) * 1000u;
            askedSinkUsec_ = static_cast<std::uint64_t>(queue.periodMs) * 1000u;
            // Room for the whole queue (the server may keep more than asked) and the margin.
            core_->mixer().enableHistory(
                static_cast<int>(static_cast<std::int64_t>(queue.latencyMs * 2 + 20) * rate / 1000));
            core_->setCommitHook(&PulseDevice::wake, this);
        }
        pa_buffer_attr attr;
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(queue.latencyMs * 1000ull, &format));
        attr.minreq = queue.periodMs > 0
                          ? static_cast<std::uint32_t>(pa_usec_to_bytes(queue.periodMs * 1000ull, &format))
                          : static_cast<std::uint32_t>(-1);
        // The server's own prebuffering (nearly the whole queue): a stream
        // that ran dry starts on our trigger once the server has shown that
        // it runs, not on the play's first write (appendNow); after a
        // dropout the refill of the whole queue starts it.
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        auto flags = (queue.periodMs > 0 ? PA_STREAM_EARLY_REQUESTS : PA_STREAM_ADJUST_LATENCY) | PA_STREAM_DONT_MOVE;
        if (pair_.placed()) flags |= PA_STREAM_NO_REMIX_CHANNELS;
        if (queue.rewriteMs > 0) flags |= PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE;
        return pa_stream_connect_playback(stream_, sink.c_str(), &attr, static_cast<pa_stream_flags_t>(flags), nullptr,
                                          nullptr) == 0;
    }
    pa_stream* stream() { return stream_; }

    static void onContextState(pa_context* c, void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c))) d->core_->markLost();
        pa_threaded_mainloop_signal(d->loop_, 0);
    }

private:
    static constexpr int kLeads = 16;                  // sink leads remembered
    static constexpr pa_usec_t kRestDelayUsec = 1000;  // a re-mix's start goes out first (placeCommands)

    // The frame the server is sounding now, when its timing is known.
    bool heardFrame(std::int64_t& frame) {
        pa_usec_t usec = 0;
        if (pa_stream_get_time(stream_, &usec) < 0) return false;
        frame = framesIn(usec);
        return true;
    }
    std::int64_t framesIn(std::uint64_t usec) const {
        return static_cast<std::int64_t>(usec * static_cast<std::uint64_t>(rate_) / 1000000u);
    }

    // Renders frames frames into the stream; the first write lands offset
    // bytes from the write index (negative: over what is queued). Published
    // commands are carried out after the first withoutCommands frames (none:
    // they wait).
    bool renderInto(pa_stream* s, std::size_t frames, std::int64_t offset, std::size_t withoutCommands) {
        while (frames > 0) {
            void* data = nullptr;
            size_t n = frames * frameBytes_;
            if (pa_stream_begin_write(s, &data, &n) < 0 || !data) return false;
            const std::size_t now = std::min(n / frameBytes_, frames);
            if (now == 0) {
                pa_stream_cancel_write(s);
                return false;
            }
            const std::size_t waiting = std::min(now, withoutCommands);
            auto* out = static_cast<float*>(data);
            if (waiting > 0) render(out, static_cast<int>(waiting), false);
            if (now > waiting)
                render(out + waiting * frameBytes_ / sizeof(float), static_cast<int>(now - waiting), true);
            withoutCommands -= waiting;
            if (pa_stream_write(s, data, now * frameBytes_, nullptr, offset, PA_SEEK_RELATIVE) < 0) return false;
            offset = 0;
            frames -= now;
        }
        return true;
    }

    void render(float* out, int frames, bool carryOutCommands) {
        Mixer& mixer = core_->mixer();
        renderOntoPair(pair_, scratch_, out, frames,
                       [&](float* stereo, int n) { mixer.renderInterleaved(stereo, n, carryOutCommands); });
    }

    // The sink takes audio from the queue ahead of what it sounds (the null
    // sink a block, a card its buffer): the most it was seen ahead by in the
    // latest reports while the stream played bounds how far past the
    // sounding frame it may read. A report of a stream that does not play
    // shows the latency the sink keeps without us, not the one it keeps for
    // us: a sink idle before the stream came may have rendered far ahead in
    // one block (a null sink up to 2 s), and such a lead, counted, put as
    // much silence before the next start on a queue that ran dry.
    // The transport time, likewise: a server slow to answer lately may be
    // slow to take a write too, and a write that reaches it after it has
    // read past the commands' frame loses the start of a play.
    void noteSinkLead(const pa_timing_info& ti) {
        if (ti.timestamp.tv_sec == leadStamp_.tv_sec && ti.timestamp.tv_usec == leadStamp_.tv_usec) return;
        leadStamp_ = ti.timestamp;
        transports_[reportNext_] = ti.transport_usec;
        reportNext_ = (reportNext_ + 1) % kLeads;
        reportCount_ = std::min(reportCount_ + 1, kLeads);
        if (!ti.playing) return;
        leads_[leadNext_] = ti.sink_usec;
        leadNext_ = (leadNext_ + 1) % kLeads;
        leadCount_ = std::min(leadCount_ + 1, kLeads);
    }
    // How long a placement's write took to go out after its place was found.
    void noteWrite(std::uint64_t usec) {
        writes_[writeNext_] = usec;
        writeNext_ = (writeNext_ + 1) % kLeads;
        writeCount_ = std::min(writeCount_ + 1, kLeads);
    }
    std::uint64_t marginUsec(bool dry = false) const {
        return landingMarginUsec({reportCount_, writes_, writeCount_, dry}, fallbackMarginUsec_);
    }
    // Until the stream has played, the sink's latency it asked for.
    std::uint64_t sinkLeadUsec() const {
        return leadCount_ > 0 ? *std::max_element(leads_, leads_ + kLeads) : askedSinkUsec_;
    }
    std::uint64_t transportUsec(const pa_timing_info& ti) const {
        return std::max(ti.transport_usec, *std::max_element(transports_, transports_ + kLeads));
    }

    // The audio thread: fill what the server asks for from the mixer. While
    // a re-mix is under way, its rest comes first, and fills then (onRest).
    static void onWrite(pa_stream* s, size_t, void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        // The server asked: it runs.
        d->serverRan();
        if (!d->priorityAsked_) {
            d->priorityAsked_ = true;
            askRealTime();
        }
        if (d->remixEnd_ < 0) d->fill(s);
    }

    void fill(pa_stream* s) {
        // Nothing may join a held start before the server has answered: it
        // would fill the prebuffer and start the stream on its own.
        if (start_ == DryStart::Held) return;
        std::int64_t heard = 0;
        bool carry = true;
        if (wakeEvent_) {
            if (const pa_timing_info* ti = pa_stream_get_timing_info(s)) noteSinkLead(*ti);
            if (heardFrame(heard)) core_->mixer().heard(heard);
            // Commands published since the last wake (which may not have
            // been handled yet) go over what is queued, not after it; those
            // published while this write renders wait for their wake.
            askWhere();
            carry = commands_.writeCarries(Clock::now());
        }
        // What is asked for, less a re-mix's rest written since the server
        // asked (the library counts it as asked for: the write that began
        // the re-mix moved the write index back).
        const std::size_t asked = pa_stream_writable_size(s);
        if (asked == static_cast<std::size_t>(-1)) return;
        const bool placing = carry && core_->mixer().pending();
        // While nothing plays the queue is left to run dry (IdleFeed).
        if (wakeEvent_ && !feed_.feeds(!core_->mixer().pending() && core_->mixer().silent())) return;
        // Commands carried out at the end of the queue go out now, asked for
        // or not: a queue that ran dry is asked for nothing more.
        std::size_t frames = asked / frameBytes_;
        if (placing) frames = std::max(frames, firstWriteFrames());
        if (frames == 0) return;
        renderInto(s, frames, 0, carry ? 0 : frames);
        if (placing) core_->notePlaced();
    }

    // Commands for a stream that has run dry: written at once at the end of
    // the empty queue, where the server holds them in its prebuffer, and
    // started by our trigger as soon as the server has answered a request
    // sent after the write (holdStart). The server starts a dry stream by
    // taking back what the sink has rendered ahead, and the first frames
    // it takes may be lost: the commands are carried out after as much
    // silence as the sink was seen to read ahead, and the margin (the
    // floor alone: the start is anchored where the server takes the
    // trigger). The server then asks for the rest of the queue.
    //
    // The server takes such a write whenever it runs next. Started at once,
    // a server that stood still would sound its start however late, and
    // even a flush sent after it comes too late for the block its sink
    // renders as it catches up. Held, nothing of it sounds until the server
    // has answered; until the trigger's own answer the write stays taken
    // back-able: the mixer keeps its state from before it, and a server that
    // has shown nothing for Mixer::kLateStartNs has the write flushed and its
    // starts refused as late (onLate), as a start no cycle came to in time
    // is on any device.
    void appendNow() {
        Mixer& mixer = core_->mixer();
        if (!mixer.pending() || !stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
        feed_.fed();
        // All that was written before has been sounded: the state here is
        // kept, for as long as the server has not shown that it took the write
        // (the sink's lead before the commands may be longer than the history).
        mixer.heard(mixer.head());
        const std::int64_t from = mixer.head();
        if (unheardFrom_ < 0) mixer.holdFrame(from);
        const std::uint64_t ahead = sinkLeadUsec() + marginUsec(true);
        const auto lead = static_cast<std::size_t>(framesIn(ahead));
        renderInto(stream_, lead + firstWriteFrames(), 0, lead);
        core_->notePlaced();
        core_->notePlacement(static_cast<std::int64_t>(ahead), 0);
        if (!lateEvent_) return;
        if (unheardFrom_ < 0) {
            unheardFrom_ = from;
            core_->noteDue(DeviceCore::monotonicNs());
            timeval due{};
            pa_timeval_add(pa_gettimeofday(&due), static_cast<pa_usec_t>(Mixer::kLateStartNs / 1000));
            pa_threaded_mainloop_get_api(loop_)->time_restart(lateEvent_, &due);
            holdStart();
        }
        unheardUpTo_ = mixer.drained();
    }

    // A callback of the server's: it runs. It may have been sent before a
    // write of ours, so it tells nothing of what became of that write.
    void serverRan() { core_->noteCycle(); }

    // A dry start waits in the prebuffer for the answer to a request sent
    // after it: the server handles its client's messages in order, so that
    // answer shows that it took the write and runs. A request the server
    // answers from its main thread alone is the quickest.
    void holdStart() {
        pa_operation* op = pa_context_get_server_info(ctx_, &PulseDevice::onHeldAnswer, this);
        if (!op) {
            // No request can go out: started at once, as a plain client's would be.
            writeLog("zel.platform", LogLevel::Warning,
                     QStringLiteral("PulseAudio: a start could not wait for the server's answer: it goes out at once"));
            triggerStart();
            return;
        }
        pa_operation_unref(op);
        startAsk_ = ++asks_;
        start_ = DryStart::Held;
    }

    static void onHeldAnswer(pa_context*, const pa_server_info*, void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        d->serverRan();
        if (++d->answers_ != d->startAsk_ || d->start_ != DryStart::Held) return;  // taken back meanwhile
        d->triggerStart();
        // The rest of the queue follows (fill waited for it), once the
        // trigger has been sent: mixing it now would hold the trigger back
        // until this callback returns (onRest; the held write covers that).
        if (d->remixEnd_ >= 0) return;  // a re-mix's rest is due anyway
        d->restSoon();
    }

    // Mixes the rest of the queue a little later (onRest), so that what was
    // just written or sent goes out first.
    void restSoon() {
        timeval due{};
        pa_timeval_add(pa_gettimeofday(&due), kRestDelayUsec);
        pa_threaded_mainloop_get_api(loop_)->time_restart(restEvent_, &due);
    }

    // Starts the held write. Until the server has answered the trigger
    // itself, the write may still be taken back: a server that stops right
    // after its answer above would take the trigger whenever it goes on.
    void triggerStart() {
        start_ = DryStart::Triggered;
        pa_operation* op = pa_stream_trigger(stream_, &PulseDevice::onTriggered, this);
        if (!op) {
            // The stream is going: its loss is reported as the stream's state.
            startHeard();
            return;
        }
        pa_operation_unref(op);
        startAsk_ = ++asks_;
    }

    static void onTriggered(pa_stream*, int, void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        d->serverRan();
        if (++d->answers_ != d->startAsk_ || d->start_ != DryStart::Triggered) return;
        d->startHeard();
    }

    // The server has started the write: it is no longer taken back.
    void startHeard() {
        start_ = DryStart::None;
        if (unheardFrom_ < 0) return;
        unheardFrom_ = -1;
        core_->mixer().holdFrame(-1);
        pa_threaded_mainloop_get_api(loop_)->time_restart(lateEvent_, nullptr);
    }

    // The server has not answered for the limit since a write to a queue
    // that had run dry: it stands still. Taken back: the server is told to
    // drop what it holds (it comes to that right after the write, which it
    // holds unstarted unless it stopped between its answer and our
    // trigger), the mixer goes back to before the write with its starts
    // refused, and the queue counts as dry again.
    static void onLate(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        if (d->unheardFrom_ < 0 || !d->stream_) return;
        d->start_ = DryStart::None;
        const std::int64_t from = std::exchange(d->unheardFrom_, -1);
        if (pa_operation* op = pa_stream_flush(d->stream_, nullptr, nullptr)) pa_operation_unref(op);
        Mixer& mixer = d->core_->mixer();
        mixer.takeBack(from, d->unheardUpTo_);
        mixer.holdFrame(-1);
        d->feed_.takenBack();
    }

    // UI thread, after each batch of commands: wake the main loop. Never blocks.
    static void wake(void* self) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto ignored = write(static_cast<PulseDevice*>(self)->wakeFd_, &one, sizeof one);
    }

    // The audio thread, woken by a batch of commands: ask the server where it
    // is (an estimate between its reports drifts when it stalls), then go back
    // to the first frame it can still change and mix again from there with the
    // commands in effect, over what is queued. Without timing yet, or with
    // nothing queued past that frame, the commands take effect at the next write.
    static void onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        std::uint64_t count = 0;
        [[maybe_unused]] const auto ignored = read(fd, &count, sizeof count);
        d->core_->noteWoke();
        if (d->feed_.dry()) d->appendNow();
        else d->askWhere();
    }

    // With commands waiting, ask the server where it is, unless already
    // asked; a request that cannot be sent has them carried out at the end.
    void askWhere() {
        if (!commands_.shouldAsk(core_->mixer().pending()) || !stream_ ||
            pa_stream_get_state(stream_) != PA_STREAM_READY)
            return;
        pa_operation* op = pa_stream_update_timing_info(stream_, &PulseDevice::onTiming, this);
        if (op) pa_operation_unref(op);
        commands_.asked(op != nullptr, Clock::now());
    }

    // The first frame a write sent now can still change (see
    // firstChangeableFrame). Data the server has taken from the queue (its
    // read index) is gone: a write behind it is dropped (the sink takes back
    // at most what it holds ahead of the clock), and the start of a play
    // there would be lost.
    std::int64_t firstChangeable(const pa_timing_info& ti, std::int64_t heard, std::uint64_t marginUsec) const {
        const auto taken = static_cast<std::int64_t>(ti.read_index / static_cast<std::int64_t>(frameBytes_));
        PulseReport r;
        r.sounding = taken - framesIn(ti.sink_usec);
        r.ageUsec = pa_timeval_age(&ti.timestamp);
        r.transportUsec = transportUsec(ti);
        return firstChangeableFrame(r, heard, sinkLeadUsec(), marginUsec, rate_);
    }

    static void onTiming(pa_stream* s, int success, void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        d->serverRan();  // the server answered
        const bool placed = d->placeCommands(s, success);
        d->commands_.answered(placed);
        // No place over the queue: the commands go out at its end now,
        // rather than with the server's next request, which a queue that
        // ran dry never sends.
        if (placed || d->remixEnd_ >= 0) return;  // a re-mix's rest carries them (onRest)
        if (d->feed_.dry()) d->appendNow();
        else d->fill(s);
    }

    // Mixes again, with the waiting commands, from the first frame the
    // server has not yet read; false when there is none or no usable answer.
    bool placeCommands(pa_stream* s, int success) {
        Mixer& mixer = core_->mixer();
        if (!mixer.pending() || pa_stream_get_state(s) != PA_STREAM_READY) return true;  // nothing waits
        const pa_timing_info* ti = success ? pa_stream_get_timing_info(s) : nullptr;
        std::int64_t heard = 0;
        if (!ti || ti->read_index_corrupt || !heardFrame(heard)) return false;
        noteSinkLead(*ti);
        mixer.heard(heard);
        const std::int64_t head = mixer.head();
        // A re-mix under way: the queue holds the old mix up to its end.
        const std::int64_t end = std::max(head, remixEnd_);
        // The commands take effect at the changeable frame itself: mixing
        // resumes at the kept frame before it and renders what was queued up
        // to it again (a part the server has read meanwhile is dropped, and
        // was the same), so no margin is lost to the spacing of kept frames.
        const std::uint64_t margin = marginUsec();
        const std::int64_t target = firstChangeable(*ti, heard, margin);
        if (target >= end) return false;
        const auto found = Clock::now();
        const std::int64_t from = mixer.rewind(target);
        if (from < 0) return false;
        // Only the start goes out now: mixing a deep queue of many voices
        // again takes milliseconds, while the server reads on. The rest
        // follows once this write has been sent (onRest).
        const auto total = static_cast<std::size_t>(end - from);
        const auto before = static_cast<std::size_t>(target - from);
        const std::size_t now = std::min(total, before + firstWriteFrames());
        renderInto(s, now, -static_cast<std::int64_t>(static_cast<std::size_t>(head - from) * frameBytes_), before);
        core_->notePlaced();
        const auto writeUsec = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - found).count();
        noteWrite(static_cast<std::uint64_t>(writeUsec));
        core_->notePlacement(static_cast<std::int64_t>(sinkLeadUsec() + transportUsec(*ti) + margin), writeUsec);
        remixEnd_ = now < total ? end : -1;
        if (remixEnd_ >= 0) {
            // The loop sends what was just written when the socket takes it,
            // on this turn or the next: the rest waits a little longer, so
            // that mixing it never holds back this start.
            restSoon();
        }
        return true;
    }

    // What placeCommands writes at once past the commands' frame: enough for
    // the rest of the queue to follow before the server reads that far.
    std::size_t firstWriteFrames() const { return static_cast<std::size_t>(rate_ / 50); }  // 20 ms

    // Mixes again what is left of a re-mix, without commands published since
    // (they wait to be placed): up to there, the queue holds the old mix.
    void finishRemix() {
        if (remixEnd_ < 0) return;
        const std::int64_t left = remixEnd_ - core_->mixer().head();
        remixEnd_ = -1;
        pa_threaded_mainloop_get_api(loop_)->time_restart(restEvent_, nullptr);
        if (left > 0) renderInto(stream_, static_cast<std::size_t>(left), 0, static_cast<std::size_t>(left));
    }

    static void onRest(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        d->finishRemix();
        if (d->stream_ && pa_stream_get_state(d->stream_) == PA_STREAM_READY) d->fill(d->stream_);
    }

    // A dropout, unless the queue was left to run dry: then all that was
    // written has been read, and commands that came meanwhile go out at once.
    static void onUnderflow(pa_stream*, void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        d->serverRan();
        if (!d->wakeEvent_ || d->feed_.underflow()) {
            d->core_->noteUnderrun();
            return;
        }
        d->core_->mixer().heard(d->core_->mixer().head());
        d->appendNow();
    }

    static void onStreamState(pa_stream* s, void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s))) d->core_->markLost();
        pa_threaded_mainloop_signal(d->loop_, 0);
    }

    OutputPair pair_;
    std::size_t frameBytes_;
    std::vector<float> scratch_;
    pa_threaded_mainloop* loop_;
    pa_context* ctx_;
    pa_stream* stream_ = nullptr;
    int rate_ = 0;
    int wakeFd_ = -1;
    pa_io_event* wakeEvent_ = nullptr;
    pa_time_event* restEvent_ = nullptr;
    pa_time_event* lateEvent_ = nullptr;
    std::int64_t remixEnd_ = -1;  // a re-mix under way ends here (placeCommands)
    // A write to a queue that had run dry that the server has not yet shown
    // it took: the mixer's frame it began at (-1: none), and the sequence
    // number its commands went up to (onLate).
    std::int64_t unheardFrom_ = -1;
    std::uint64_t unheardUpTo_ = 0;
    // Where that write's start stands (holdStart): held in the server's
    // prebuffer until its answer, or triggered and waiting for the
    // trigger's answer. The server answers our requests in the order they
    // were sent: the answer counted startAsk_ is the one awaited, and an
    // earlier one belongs to a write taken back.
    enum class DryStart { None, Held, Triggered };
    DryStart start_ = DryStart::None;
    std::uint64_t asks_ = 0;
    std::uint64_t answers_ = 0;
    std::uint64_t startAsk_ = 0;
    QueueCommands commands_;
    IdleFeed feed_;
    std::uint64_t fallbackMarginUsec_ = 0;  // until a report is in
    bool priorityAsked_ = false;
    std::uint64_t leads_[kLeads] = {};
    std::uint64_t transports_[kLeads] = {};
    int leadNext_ = 0;
    int leadCount_ = 0;
    int reportNext_ = 0;
    int reportCount_ = 0;
    std::uint64_t askedSinkUsec_ = 0;
    std::uint64_t writes_[kLeads] = {};
    int writeNext_ = 0;
    int writeCount_ = 0;
    struct timeval leadStamp_ = {};
};

// Waits, with the main loop locked, until done() or the deadline.
template <typename Done>
bool waitLocked(pa_threaded_mainloop* loop, Done done) {
    const auto deadline = Clock::now() + kConnectTimeout;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        pa_threaded_mainloop_unlock(loop);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        pa_threaded_mainloop_lock(loop);
    }
    return true;
}

}  // namespace

namespace {
int envInt(const char* name, int fallback, int low, int high) {
    if (const char* env = std::getenv(name)) {
        char* end = nullptr;
        const long v = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && v >= low && v <= high) return static_cast<int>(v);
    }
    return fallback;
}
}  // namespace

std::int64_t firstChangeableFrame(const PulseReport& r, std::int64_t heard, std::uint64_t sinkLeadUsec,
                                  std::uint64_t marginUsec, int rate) {
    const auto frames = [rate](std::uint64_t usec) {
        return static_cast<std::int64_t>(usec * static_cast<std::uint64_t>(rate) / 1000000u);
    };
    // A sink that wakes late reports a read index behind the clock, then
    // catches up at once: the sounding frame is never behind the clock's.
    const std::int64_t sounding = std::max(r.sounding + frames(r.ageUsec), heard);
    return sounding + frames(sinkLeadUsec) + frames(r.transportUsec + marginUsec);
}

std::uint64_t landingMarginUsec(const LandingHistory& h, std::uint64_t fallbackUsec) {
    if (h.reports <= 0) return fallbackUsec;
    if (h.dry || !h.writesUsec || h.writes <= 0) return kMinLandingMarginUsec;
    const std::uint64_t write = *std::max_element(h.writesUsec, h.writesUsec + h.writes);
    // Bounded before the sum, so that no stall can overflow it.
    return std::min(kMinLandingMarginUsec + std::min(write, kMaxLandingMarginUsec), kMaxLandingMarginUsec);
}

PulseQueue pulseQueue() {
    PulseQueue q;
    q.rewriteMs = envInt("ZEL_PULSE_REWRITE_MS", 2, 0, 100);
    q.latencyMs = std::min(envInt("ZEL_PULSE_LATENCY_MS", q.rewriteMs > 0 ? 200 : 8, 1, 1000000), kMaxPulseLatencyMs);
    q.periodMs = envInt("ZEL_PULSE_PERIOD_MS", q.rewriteMs > 0 ? 5 : 0, 0, 1000);
    return q;
}

std::vector<DeviceInfo> PulseSystem::enumerate() {
    std::vector<DeviceInfo> out;
    for (const OutputPair& p : pairs()) out.push_back(p.info);
    return out;
}

std::vector<OutputPair> PulseSystem::pairs() {
    Probe probe;
    const bool reached = probe.connect(server());
    reached_->store(reached, std::memory_order_release);
    if (!reached) return {};
    SinkList list;
    pa_operation* op = pa_context_get_server_info(
        probe.ctx(),
        [](pa_context*, const pa_server_info* i, void* ud) {
            auto* l = static_cast<SinkList*>(ud);
            if (i && i->default_sink_name) l->defaultSink = i->default_sink_name;
            l->haveServer = true;
        },
        &list);
    if (op) pa_operation_unref(op);
    op = pa_context_get_sink_info_list(
        probe.ctx(),
        [](pa_context*, const pa_sink_info* i, int eol, void* ud) {
            auto* l = static_cast<SinkList*>(ud);
            if (eol != 0) {
                l->haveSinks = true;
                return;
            }
            l->sinks.push_back({i->name ? i->name : "", i->description ? i->description : "", i->channel_map.channels});
        },
        &list);
    if (op) pa_operation_unref(op);
    if (!probe.run([&] { return list.haveServer && list.haveSinks; })) return {};

    std::sort(list.sinks.begin(), list.sinks.end(), [&](const ServerOutput& a, const ServerOutput& b) {
        const bool da = a.name == list.defaultSink, db = b.name == list.defaultSink;
        if (da != db) return da;
        return a.name < b.name;
    });
    return outputPairs(list.sinks);
}

std::unique_ptr<SoundDevice> PulseSystem::createDevice(const std::string& identity) {
    const std::vector<OutputPair> found = pairs();
    if (!answered()) throw ServerUnanswered("PulseAudio: no server (" + identity + ")");
    const OutputPair* pair = findPair(found, identity);
    if (!pair) throw SoundError("no PulseAudio sink " + identity);

    pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
    if (!loop) throw SoundError("cannot start the PulseAudio main loop");
    pa_context* ctx = pa_context_new(pa_threaded_mainloop_get_api(loop), "Zel Show Control");
    if (!ctx) {
        pa_threaded_mainloop_free(loop);
        throw SoundError("cannot create a PulseAudio context");
    }

    // Find the sink's rate first, so the stream runs at it without conversion.
    struct Ready {
        int rate = 0;
        pa_channel_map map{};
        bool done = false;
    } sinkInfo;

    pa_threaded_mainloop_lock(loop);
    // The device owns loop and context from here on; its destructor closes them.
    std::unique_ptr<PulseDevice> device;
    auto fail = [&](const char* what) -> std::unique_ptr<SoundDevice> {
        if (!device) {
            pa_context_disconnect(ctx);
            pa_context_unref(ctx);
            pa_threaded_mainloop_unlock(loop);
            pa_threaded_mainloop_stop(loop);
            pa_threaded_mainloop_free(loop);
        } else {
            pa_threaded_mainloop_unlock(loop);
            device.reset();
        }
        throw SoundError(std::string("PulseAudio: ") + what + " (" + identity + ")");
    };
    if (pa_threaded_mainloop_start(loop) < 0) return fail("cannot start the main loop");
    if (pa_context_connect(ctx, server(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return fail("no server");
    if (!waitLocked(loop,
                    [&] {
                        const pa_context_state_t s = pa_context_get_state(ctx);
                        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
                    }) ||
        pa_context_get_state(ctx) != PA_CONTEXT_READY)
        return fail("cannot connect to the server");

    pa_operation* op = pa_context_get_sink_info_by_name(
        ctx, pair->output.c_str(),
        [](pa_context*, const pa_sink_info* i, int eol, void* ud) {
            auto* r = static_cast<Ready*>(ud);
            if (eol == 0 && i) {
                r->rate = static_cast<int>(i->sample_spec.rate);
                r->map = i->channel_map;
            }
            if (eol != 0) r->done = true;
        },
        &sinkInfo);
    if (op) pa_operation_unref(op);
    if (!waitLocked(loop, [&] { return sinkInfo.done; }) || sinkInfo.rate <= 0) return fail("sink not found");
    // The sink may have changed since it was listed.
    if (pair->placed() && sinkInfo.map.channels != pair->channels) return fail("sink changed its channels");

    device = std::make_unique<PulseDevice>(pair->info, sinkInfo.rate, *pair, loop, ctx);
    pa_context_set_state_callback(ctx, &PulseDevice::onContextState, device.get());
    if (!device->startStream(pair->output, sinkInfo.rate, sinkInfo.map)) return fail("cannot create the stream");
    if (!waitLocked(loop,
                    [&] {
                        const pa_stream_state_t s = pa_stream_get_state(device->stream());
                        return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
                    }) ||
        pa_stream_get_state(device->stream()) != PA_STREAM_READY)
        return fail("cannot start the stream");
    pa_threaded_mainloop_unlock(loop);
    return device;
}

}  // namespace zel::sound
