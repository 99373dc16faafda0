#pragma once
// The mixer of one output device: renders stereo float frames from the
// buffers that play on it. Pure C++, no Qt.
//
// Threads: one control thread (the UI thread) queues commands and reads the
// published state; one render thread calls render(). The render thread never
// locks, allocates, logs or touches files: commands travel through a
// single-producer ring that the control thread publishes in batches, so the
// commands of one batch (for instance several plays issued back to back) take
// effect at the same frame of the same render call. Sample bytes are written
// by the control thread straight into the buffer memory, by contract only
// into the part the play cursor has left, and (a buffer at another rate than
// the device's being read around its cursor) by more than
// SincKernel::framesBefore frames.
//
// History (for backends that keep a deep queue at the server and overwrite
// what is queued but not yet heard): the render thread keeps the voices'
// state every kCheckpointFrames frames and wherever commands were carried
// out in between, so that it can go back to a frame
// that is still queued and render again from there with the newest commands
// in effect. What the control thread sees (cursors, ends, processed commands)
// then follows the heard frame, not the rendered one: a buffer's bytes behind
// the published cursor are never read again, and released memory is never
// restored by a rewind.

#include "platform/sound/sinckernel.h"
#include "platform/sound/soundtypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zel::sound {

// The sample memory of one buffer and what the render thread needs to read
// it. Immutable after creation except for the bytes themselves.
struct BufferMemory {
    BufferMemory(std::size_t bytes, const PcmFormat& format, int deviceRate);

    std::vector<std::uint8_t> bytes;
    PcmFormat format;
    int blockAlign = 0;
    std::int64_t frames = 0;   // whole frames in the buffer (a trailing partial frame is never played)
    std::uint64_t step = 0;    // source frames per device frame, 32.32 fixed point
    // The resampling kernel when the rates differ, else null.
    std::shared_ptr<const SincKernel> kernel;
    // False while every byte written is silence (a sound buffer's memory as
    // created, a keep-alive buffer): playing it, looping or not, keeps no
    // device fed. Set by the UI thread, read by the audio thread.
    std::atomic<bool> maySound{true};
};

class Mixer {
public:
    static constexpr int kMaxVoices = 256;
    static constexpr int kRampFrames = 64;   // level changes glide over this many frames
    static constexpr int kBlockFrames = 512; // render works in blocks of at most this size
    static constexpr int kCheckpointFrames = 64; // with history: the voices' state is kept this often
    // With history: kept frames of commands carried out between the regular
    // ones, beyond what the history's length needs (a batch adds at most one).
    static constexpr int kCommandKeptFrames = 64;
    // A start carried out later than this after its commit is not carried
    // out at all: a server that stood still must not sound a GO seconds late.
    static constexpr std::int64_t kLateStartNs = 2'000'000'000;

    explicit Mixer(int sampleRate);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int sampleRate() const { return sampleRate_; }

    // ---- control thread ----
    // Each queue call returns the sequence number of the command, or 0 when the
    // ring is full (the render thread has not run for a long time).
    std::uint64_t attach(int slot, const BufferMemory* memory, int volume, int pan);
    std::uint64_t detach(int slot);
    std::uint64_t play(int slot, bool looping, std::uint32_t generation);
    std::uint64_t stop(int slot);
    std::uint64_t setPosition(int slot, std::int64_t frame);
    std::uint64_t setLevel(int slot, int volume, int pan);
    // Makes every queued command visible to the render thread at once;
    // committedNs is when (on the mixer's clock), 0 for commands that are
    // never too late.
    void publish(std::int64_t committedNs = 0);
    // Whether the start asked by the play of generation on slot was refused
    // as late: the render side came to it more than kLateStartNs after its
    // commit, or it is still waiting that long after it (nowNs, the mixer's
    // clock): then it is refused here, and the render side will not start it.
    bool refuseLateStart(int slot, std::uint32_t generation, std::int64_t nowNs);
    // The same without judging: the refusal is already known.
    bool startRefusedLate(int slot, std::uint32_t generation) const;
    // The render side has carried out the start asked by that play: it can
    // no longer be refused.
    bool startCarriedOut(int slot, std::uint32_t generation) const;
    // Commands up to this sequence number have been carried out.
    std::uint64_t processed() const { return consumed_.load(std::memory_order_acquire); }
    std::uint64_t queued() const { return tail_; }
    std::uint64_t published() const { return published_.load(std::memory_order_relaxed); }
    // Commands up to this sequence number have been carried out into what
    // was rendered (heard or not yet): the render side has come to them.
    std::uint64_t drained() const { return drained_.load(std::memory_order_acquire); }
    // Published by the render thread after each render.
    std::int64_t positionFrames(int slot) const { return pubPosition_[slot].load(std::memory_order_acquire); }
    std::uint32_t endedGeneration(int slot) const { return pubEnded_[slot].load(std::memory_order_acquire); }
    std::uint64_t framesRendered() const { return framesRendered_.load(std::memory_order_acquire); }
    // Since when (monotonic clock, ns) the latest render had something to
    // sound; 0 while it rendered only silence.
    std::int64_t audibleSince() const { return audibleSince_.load(std::memory_order_relaxed); }

    // ---- render thread ----
    // Where the render side reads the time it carries commands out at (by
    // default the monotonic clock); it must be real-time safe. Set before
    // rendering starts.
    using NowFn = std::int64_t (*)(const void* context);
    void setClock(NowFn now, const void* context) {
        now_ = now;
        nowContext_ = context;
    }
    // Interleaved stereo float output. Without carryOutCommands, published
    // commands wait (a backend finding out where it may overwrite will rewind
    // to carry them out there).
    void renderInterleaved(float* out, int frames, bool carryOutCommands = true);
    // Separate left and right outputs (either may be null: that side is dropped).
    void render(float* left, float* right, int frames);

    // Gains of the volume and pan law: gain 10^(v/2000) on both sides, the far
    // side attenuated by |pan|/100 dB more; -10000 volume and a full pan silence.
    static void gains(int volume, int pan, float& left, float& right);

    // ---- history (render thread, after setup) ----
    // Keeps at least frames frames of history. Call before rendering starts.
    void enableHistory(int frames);
    bool historyEnabled() const { return !checkpoints_.empty(); }
    // The next frame render() produces (frames rendered, less what was rewound).
    std::int64_t head() const { return head_; }
    // Published commands that no render has carried out yet.
    bool pending() const { return applied_ != published_.load(std::memory_order_acquire); }
    // Nothing plays from head on: what is rendered from here is silence
    // until a command starts a voice.
    bool silent() const;
    // Goes back to the latest kept frame at or before frame, but not before
    // the heard frame: the voices return to their state there, and the next
    // render starts at it with every command not in that state carried out
    // at its start. Returns that frame, or -1 when there is none. To carry
    // the commands out at frame itself, render up to it without them first:
    // that renders again what was queued there.
    std::int64_t rewind(std::int64_t frame);
    // The device has sounded everything before frame: publish the state
    // there (at or past the head: the state at the head).
    void heard(std::int64_t frame);
    // What was rendered from frame on was taken back before the device
    // sounded any of it (its server stood still for the limit after it was
    // written): goes back there as rewind() does, and every start carried
    // out since by the commands before sequence number upTo (a play of a
    // voice that was stopped) is refused as late, so that it never sounds
    // and its buffer shows stopped. The commands are carried out again at
    // the next render. frame must be kept with the state from before those
    // commands (heard there, or rendered from there without them). False
    // when it is no longer kept.
    bool takeBack(std::int64_t frame, std::uint64_t upTo);
    // Keeps frame (a kept frame, or the head) for a later takeBack(),
    // however long rendering runs on meanwhile (no frame after it is kept
    // once there is no room); -1 lets it go.
    void holdFrame(std::int64_t frame) { held_ = frame; }

private:
    struct Command {
        enum Type : std::uint8_t { Attach, Detach, Play, Stop, SetPosition, SetLevel };
        Type type = Attach;
        bool looping = false;
        std::uint16_t slot = 0;
        std::int32_t a = 0;
        std::int32_t b = 0;
        std::int64_t frame = 0;
        std::int64_t committed = 0;  // a play: when it was published (0: never late)
        const BufferMemory* memory = nullptr;
    };
    struct Voice {
        const BufferMemory* memory = nullptr;
        bool playing = false;
        bool looping = false;
        std::uint32_t generation = 0;
        std::uint32_t ended = 0;  // generation of the last play-once that reached its end
        std::uint64_t pos = 0;  // 32.32 fixed point, source frames
        float gainL = 0, gainR = 0, targetL = 0, targetR = 0;
        float stepL = 0, stepR = 0;
        int ramp = 0;
    };
    struct Checkpoint {
        std::int64_t frame = -1;
        std::uint64_t applied = 0;  // ring index of the next command not in this state
        int voices = 0;             // voices kept (those from activeVoices_ on are empty)
    };
    struct FreeKept {
        void operator()(Voice* p) const;
    };
    static constexpr std::size_t kRingSize = 16384;

    std::uint64_t push(const Command& c);
    void drain();
    void apply(const Command& c, std::int64_t now);
    // Render side: whether the play c may start now; decided once per play
    // (a rewind carries it out again the same way).
    bool startsInTime(const Command& c, std::int64_t now, bool playing);
    std::int64_t now() const;
    void renderPieces(float* left, float* right, float* interleaved, int frames, bool carryOutCommands);
    void checkpoint();
    void publishFrom(std::size_t checkpoint);
    void mixBlock(float* left, float* right, int frames);
    void mixVoice(Voice& v, int slot, float* left, float* right, int frames);
    // One frame of a voice into the output, its level gliding.
    static void add(Voice& v, float l, float r, float& left, float& right);
    // Mix up to frames frames; true when a buffer played once reached its end.
    template <int Bits, int Channels>
    bool mixFrames(Voice& v, float* left, float* right, int frames);
    template <int Bits, int Channels>
    bool mixResampled(Voice& v, float* left, float* right, int frames);

    int sampleRate_;
    std::vector<Command> ring_;
    std::uint64_t tail_ = 0;                    // control thread only
    std::atomic<std::uint64_t> published_{0};
    std::atomic<std::uint64_t> consumed_{0};
    std::atomic<std::uint64_t> drained_{0};
    // render thread only
    std::uint64_t applied_ = 0;                 // ring index of the next command to carry out
    std::int64_t head_ = 0;
    int activeVoices_ = 0;                      // slots from here on were never attached
    std::vector<Checkpoint> checkpoints_;       // a ring; empty without history
    // The voices each checkpoint keeps, slot by slot: slot s of checkpoint k
    // at s * checkpoints_.size() + k. Room for every slot of every checkpoint
    // is reserved but zero pages cost nothing until written, and a show uses
    // a few slots: laid out by slot, the pages written are those few slots'.
    std::unique_ptr<Voice[], FreeKept> kept_;
    Voice& kept(std::size_t checkpoint, int slot) const {
        return kept_[static_cast<std::size_t>(slot) * checkpoints_.size() + checkpoint];
    }
    std::size_t newest_ = 0, count_ = 0;        // the newest checkpoint and how many are kept
    std::int64_t heardFrame_ = 0;               // published state is from this frame
    std::int64_t held_ = -1;                    // a kept frame that is not dropped (holdFrame)
    std::vector<Voice> voices_;
    std::unique_ptr<std::atomic<std::int64_t>[]> pubPosition_;
    std::unique_ptr<std::atomic<std::uint32_t>[]> pubEnded_;
    std::atomic<std::uint64_t> framesRendered_{0};
    std::atomic<std::int64_t> audibleSince_{0};
    // Each slot's latest play and what became of it: generation << 2 | fate.
    // Both sides decide a pending one by compare-and-swap, so a start the
    // control side has given up on never sounds.
    enum Fate : std::uint64_t { kPending = 0, kStarted = 1, kLate = 2 };
    std::unique_ptr<std::atomic<std::uint64_t>[]> fate_;
    std::vector<std::int64_t> playCommitted_;   // control thread: each slot's latest play's commit (0: not yet)
    NowFn now_ = nullptr;
    const void* nowContext_ = nullptr;
    std::vector<float> scratchL_, scratchR_;
    // The source frames one resampled voice reads in a block, decoded.
    static constexpr int kSourceScratch = 8192;
    std::vector<float> sourceL_, sourceR_;
};

}  // namespace zel::sound
