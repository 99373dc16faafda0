/*
 * Commands queued by the control thread wait in a ring until publish() hands them over; the render
 * side applies the whole batch before its first frame, then mixes the playing voices block by
 * block into float output and clamps the sum. Each buffer goes down one of two paths: frame by
 * frame, or through a sinc kernel when it has one. Without history, cursors and ends are published
 * as soon as they are mixed. With history they are published from checkpoints that have been
 * heard, and commands stay in the ring so that a rewind can replay them. A play's lateness is
 * settled through one atomic word per slot, which both threads may decide.
 */
#include "platform/sound/mixer.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <time.h>

namespace zel::sound {

// Eight-bit samples are unsigned with silence at 128, so a new buffer is filled with that; zeros
// would be a full negative level.
BufferMemory::BufferMemory(std::size_t size, const PcmFormat& fmt, int deviceRate)
    : bytes(size, fmt.bitsPerSample == 8 ? std::uint8_t{128} : std::uint8_t{0}), format(fmt) {
    blockAlign = fmt.isZero() ? 0 : fmt.blockAlign();
    frames = blockAlign > 0 ? static_cast<std::int64_t>(size / static_cast<std::size_t>(blockAlign)) : 0;
    // A buffer of 22050 Hz on a 44100 Hz device gets a step of 0x80000000, half a source frame per
    // output frame. When either rate is not positive the step stays 0, which mixVoice() takes as
    // nothing to sound.
    if (fmt.sampleRate > 0 && deviceRate > 0)
        step = (static_cast<std::uint64_t>(fmt.sampleRate) << 32) / static_cast<std::uint64_t>(deviceRate);
    // Equal rates give exactly 1 << 32 and need no kernel, so mixFrames() can read the samples
    // unfiltered.
    if (step != 0 && step != (std::uint64_t{1} << 32)) kernel = SincKernel::forRates(fmt.sampleRate, deviceRate);
}

// All working memory of the mixing loops is sized here, so that rendering needs no allocation.
// Voices are addressed by slot, from 0 to kMaxVoices - 1; the slot is not checked later.
Mixer::Mixer(int sampleRate)
    : sampleRate_(sampleRate),
      ring_(kRingSize),
      voices_(kMaxVoices),
      pubPosition_(new std::atomic<std::int64_t>[kMaxVoices]),
      pubEnded_(new std::atomic<std::uint32_t>[kMaxVoices]),
      fate_(new std::atomic<std::uint64_t>[kMaxVoices]),
      playCommitted_(kMaxVoices, 0),
      scratchL_(kBlockFrames),
      scratchR_(kBlockFrames),
      sourceL_(kSourceScratch),
      sourceR_(kSourceScratch) {
    // No slot may begin as pending: generation 0 starts out as decided, so nothing waits for a
    // play that was never queued.
    for (int i = 0; i < kMaxVoices; ++i) {
        pubPosition_[i].store(0);
        pubEnded_[i].store(0);
        fate_[i].store(kStarted);
    }
    SincKernel::prepare(sampleRate);
}

// Volume and pan are in hundredths of a decibel. A volume of -600 gives 10^-0.3, about 0.50; with
// a pan of -600 the left stays at 0.50 and the right falls to about 0.25.
void Mixer::gains(int volume, int pan, float& left, float& right) {
    // The formula would still give 0.00001 at -10000, so the bottom of the range is set to true
    // silence.
    if (volume <= kVolumeMin) {
        left = right = 0.0f;
        return;
    }
    const double g = std::pow(10.0, volume / 2000.0);
    double l = g, r = g;
    if (pan < 0) r = pan <= kPanLeft ? 0.0 : g * std::pow(10.0, pan / 2000.0);
    if (pan > 0) l = pan >= kPanRight ? 0.0 : g * std::pow(10.0, -pan / 2000.0);
    left = static_cast<float>(l);
    right = static_cast<float>(r);
}

// ---- control thread ----

std::uint64_t Mixer::push(const Command& c) {
    // Room is measured against consumed_, not against what was rendered: with history, a command
    // carried out but not yet heard may be replayed, so its place must not be overwritten.
    if (tail_ - consumed_.load(std::memory_order_acquire) >= kRingSize) return 0;
    ring_[tail_ % kRingSize] = c;
    // The number is the command's ring index plus one, so the first is 1, 0 is free to mean
    // failure, and a command is done once processed() has reached its number.
    return ++tail_;
}

// Only the pointer travels, so the memory has to outlive the voice's use of it, until processed()
// has reached the number of a later detach or of an attach that replaces it.
std::uint64_t Mixer::attach(int slot, const BufferMemory* memory, int volume, int pan) {
    Command c;
    c.type = Command::Attach;
    c.slot = static_cast<std::uint16_t>(slot);
    c.memory = memory;
    c.a = volume;
    c.b = pan;
    return push(c);
}

std::uint64_t Mixer::detach(int slot) {
    Command c;
    c.type = Command::Detach;
    c.slot = static_cast<std::uint16_t>(slot);
    return push(c);
}

std::uint64_t Mixer::play(int slot, bool looping, std::uint32_t generation) {
    Command c;
    c.type = Command::Play;
    c.slot = static_cast<std::uint16_t>(slot);
    c.looping = looping;
    c.a = static_cast<std::int32_t>(generation);
    const std::uint64_t seq = push(c);
    // The command is in the ring but not yet published, so the render side cannot have met it and
    // a plain store is enough. It replaces the fate of the slot's earlier play. For generation 5
    // the word is 20 while pending, 21 once started and 22 when late. A full ring leaves the
    // earlier fate alone.
    if (seq != 0) {
        fate_[slot].store(std::uint64_t{generation} << 2 | kPending, std::memory_order_release);
        playCommitted_[static_cast<std::size_t>(slot)] = 0;
    }
    return seq;
}

std::uint64_t Mixer::stop(int slot) {
    Command c;
    c.type = Command::Stop;
    c.slot = static_cast<std::uint16_t>(slot);
    return push(c);
}

std::uint64_t Mixer::setPosition(int slot, std::int64_t frame) {
    Command c;
    c.type = Command::SetPosition;
    c.slot = static_cast<std::uint16_t>(slot);
    c.frame = frame;
    return push(c);
}

std::uint64_t Mixer::setLevel(int slot, int volume, int pan) {
    Command c;
    c.type = Command::SetLevel;
    c.slot = static_cast<std::uint16_t>(slot);
    c.a = volume;
    c.b = pan;
    return push(c);
}

void Mixer::publish(std::int64_t committedNs) {
    // The batch is still the control thread's until it is published.
    for (std::uint64_t at = published_.load(std::memory_order_relaxed); at < tail_; ++at) {
        Command& c = ring_[at % kRingSize];
        if (c.type != Command::Play) continue;
        c.committed = committedNs;
        // The control thread's own copy of the time lets refuseLateStart() judge the play without
        // reading the ring. When a batch holds two plays of a slot, the word in fate_ belongs to
        // the later one.
        playCommitted_[c.slot] = committedNs;
    }
    // This release pairs with the acquire in drain(): the render side sees the commands complete,
    // times included, and the batch as a whole.
    published_.store(tail_, std::memory_order_release);
}

bool Mixer::refuseLateStart(int slot, std::uint32_t generation, std::int64_t nowNs) {
    std::uint64_t fate = fate_[slot].load(std::memory_order_acquire);
    // The slot has been given a newer play, so nothing can be said here about the one asked for.
    if (fate >> 2 != generation) return false;
    if ((fate & 3) != kPending) return (fate & 3) == kLate;
    const std::int64_t committed = playCommitted_[static_cast<std::size_t>(slot)];
    // A time of 0 means not published yet, or published as never too late; neither can be refused.
    // Exactly kLateStartNs is still in time.
    if (committed == 0 || nowNs - committed <= kLateStartNs) return false;
    // Given up on here: the render side, coming to it later still, must not start it.
    if (fate_[slot].compare_exchange_strong(fate, std::uint64_t{generation} << 2 | kLate, std::memory_order_acq_rel))
        return true;
    // The exchange failed because the render side decided first, and fate now holds its verdict.
    // The start counts as refused only if that verdict was late as well.
    return fate == (std::uint64_t{generation} << 2 | kLate);
}

bool Mixer::startRefusedLate(int slot, std::uint32_t generation) const {
    return fate_[slot].load(std::memory_order_acquire) == (std::uint64_t{generation} << 2 | kLate);
}

bool Mixer::startCarriedOut(int slot, std::uint32_t generation) const {
    return fate_[slot].load(std::memory_order_acquire) == (std::uint64_t{generation} << 2 | kStarted);
}

// ---- render thread ----

namespace {
std::int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
}  // namespace

// The times given to publish() and refuseLateStart() must come from this same clock, or the
// differences taken from them mean nothing.
std::int64_t Mixer::now() const { return now_ ? now_(nowContext_) : monotonicNs(); }

bool Mixer::startsInTime(const Command& c, std::int64_t now, bool playing) {
    // A play on a voice that plays starts nothing: never too late.
    const bool inTime = playing || c.committed == 0 || now - c.committed <= kLateStartNs;
    const auto generation = static_cast<std::uint32_t>(c.a);
    std::uint64_t fate = fate_[c.slot].load(std::memory_order_acquire);
    // A later play of the slot is already queued: this one is judged by its own time.
    if (fate >> 2 != generation) return inTime;
    // After a rewind the same play comes by again. Its first verdict stands, however much time has
    // passed since, so a start that was carried out is not lost in the replay.
    if ((fate & 3) != kPending) return (fate & 3) == kStarted;
    const std::uint64_t decided = std::uint64_t{generation} << 2 | (inTime ? kStarted : kLate);
    // The control side may be refusing the same play at this moment. The exchange lets just one of
    // them decide, and the loser follows the winner's verdict.
    if (fate_[c.slot].compare_exchange_strong(fate, decided, std::memory_order_acq_rel)) return inTime;
    // The control side gave up on it meanwhile, or queued another play.
    if (fate >> 2 != generation) return inTime;
    return (fate & 3) == kStarted;
}

void Mixer::drain() {
    const std::uint64_t end = published_.load(std::memory_order_acquire);
    if (applied_ == end) return;
    // One reading of the clock serves the whole batch, so plays committed together are judged at
    // the same instant.
    const std::int64_t t = now();
    for (std::uint64_t at = applied_; at < end; ++at) apply(ring_[at % kRingSize], t);
    applied_ = end;
    drained_.store(end, std::memory_order_release);
    // With history, consumed_ moves on only in publishFrom(), once the effect of the commands has
    // been heard.
    if (!historyEnabled()) consumed_.store(end, std::memory_order_release);
}

void Mixer::apply(const Command& c, std::int64_t now) {
    Voice& v = voices_[c.slot];
    switch (c.type) {
    case Command::Attach:
        v = Voice{};
        v.memory = c.memory;
        gains(c.a, c.b, v.targetL, v.targetR);
        v.gainL = v.targetL;
        v.gainR = v.targetR;
        // This count only grows; a detach or a rewind leaves it, so loops up to it may meet empty
        // voices.
        activeVoices_ = std::max(activeVoices_, c.slot + 1);
        if (!historyEnabled()) {
            pubPosition_[c.slot].store(0, std::memory_order_release);
            pubEnded_[c.slot].store(0, std::memory_order_release);
        }
        break;
    case Command::Detach:
        v = Voice{};
        break;
    case Command::Play:
        // Too late to start: it stays stopped rather than sounding long
        // after its GO.
        if (!startsInTime(c, now, v.playing)) break;
        // A voice that was stopped starts at its full level, without a glide left over from
        // before. One that already plays keeps its cursor and glide and takes over only the
        // looping flag and the generation.
        if (!v.playing) {
            v.playing = true;
            v.gainL = v.targetL;
            v.gainR = v.targetR;
            v.ramp = 0;
        }
        v.looping = c.looping;
        v.generation = static_cast<std::uint32_t>(c.a);
        break;
    case Command::Stop:
        // The cursor stays where it is, so a later play goes on from there unless the position is
        // set in between.
        v.playing = false;
        break;
    case Command::SetPosition:
        // The whole frame goes into the upper 32 bits and the fraction is cleared. A position past
        // the end is let through here; the mixing functions wrap it or end the voice.
        v.pos = static_cast<std::uint64_t>(std::max<std::int64_t>(0, c.frame)) << 32;
        if (!historyEnabled()) pubPosition_[c.slot].store(c.frame, std::memory_order_release);
        break;
    case Command::SetLevel:
        gains(c.a, c.b, v.targetL, v.targetR);
        // The glide starts from the gain reached so far, even in the middle of another one. From
        // 1.0 to 0.5 each of the 64 frames adds -0.0078125. A stopped voice has nothing to smooth
        // and jumps to the new level.
        if (v.playing) {
            v.ramp = kRampFrames;
            v.stepL = (v.targetL - v.gainL) / kRampFrames;
            v.stepR = (v.targetR - v.gainR) / kRampFrames;
        } else {
            v.gainL = v.targetL;
            v.gainR = v.targetR;
            v.ramp = 0;
        }
        break;
    }
}

namespace {

// Both widths map to -1.0 up to just below 1.0: the byte 0 gives -1.0 and 255 gives 127/128.
// Sixteen-bit samples are put together from bytes, low byte first, so p needs no alignment.
template <int Bits>
inline float decode(const std::uint8_t* p) {
    if constexpr (Bits == 8) {
        return (static_cast<int>(p[0]) - 128) * (1.0f / 128.0f);
    } else {
        const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
        return s * (1.0f / 32768.0f);
    }
}

// Four floats in one vector register (SSE on x86-64, NEON on ARM).
using F4 = float __attribute__((vector_size(16)));

// The copy allows any float address; the source pointers in mixResampled() start at whatever frame
// the cursor is on.
inline F4 load4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline float sum4(F4 v) { return (v[0] + v[2]) + (v[1] + v[3]); }

}  // namespace

inline void Mixer::add(Voice& v, float l, float r, float& left, float& right) {
    if (v.ramp > 0) {
        v.gainL += v.stepL;
        v.gainR += v.stepR;
        // Sixty-four rounded additions may miss the target slightly, so the last one sets it
        // exactly.
        if (--v.ramp == 0) {
            v.gainL = v.targetL;
            v.gainR = v.targetR;
        }
    }
    left += l * v.gainL;
    right += r * v.gainR;
}

// The voice is added to what left and right already hold. On a true return the rest of the block
// is left as it was, so other voices in it are kept. The buffer must have at least one frame,
// since the wrap divides by its length.
template <int Bits, int Channels>
bool Mixer::mixFrames(Voice& v, float* left, float* right, int frames) {
    const BufferMemory& m = *v.memory;
    const std::uint8_t* data = m.bytes.data();
    const int ba = m.blockAlign;
    constexpr bool mono = Channels == 1;
    constexpr int sampleBytes = Bits / 8;
    const std::uint64_t end = static_cast<std::uint64_t>(m.frames) << 32;

    if (v.pos >= end) {
        // The cursor was set to the very end.
        if (!v.looping) return true;
        v.pos %= end;
    }
    for (int i = 0; i < frames; ++i) {
        const std::uint8_t* p = data + static_cast<std::int64_t>(v.pos >> 32) * ba;
        const float l = decode<Bits>(p);
        const float r = mono ? l : decode<Bits>(p + sampleBytes);
        add(v, l, r, left[i], right[i]);
        v.pos += m.step;
        if (v.pos >= end) {
            if (!v.looping) return true;
            // The remainder keeps the distance past the end: in a loop of 100 frames, a cursor set
            // to 150 goes on at 50.
            v.pos %= end;
        }
    }
    return false;
}

// Each output frame is a weighted sum of taps source frames around the cursor. The source frames
// of a whole piece are first decoded into scratch, so that loop ends and buffer edges are dealt
// with there and the filter loop reads plain contiguous floats.
template <int Bits, int Channels>
bool Mixer::mixResampled(Voice& v, float* left, float* right, int frames) {
    const BufferMemory& m = *v.memory;
    const SincKernel& k = *m.kernel;
    const std::uint8_t* data = m.bytes.data();
    const std::int64_t n = m.frames;
    const int ba = m.blockAlign;
    constexpr bool mono = Channels == 1;
    constexpr int sampleBytes = Bits / 8;
    constexpr int fracBits = 32 - SincKernel::kPhaseBits;
    const std::uint64_t end = static_cast<std::uint64_t>(n) << 32;
    const std::uint64_t step = m.step;
    const int taps = k.taps();
    // In mono both sides share one scratch, so a single decode and a single sum serve left and
    // right.
    float* const srcL = sourceL_.data();
    float* const srcR = mono ? srcL : sourceR_.data();

    if (v.pos >= end) {
        if (!v.looping) return true;
        v.pos %= end;
    }
    // Output frames per piece, so that the source frames they read fit the scratch.
    const std::uint64_t room = static_cast<std::uint64_t>(kSourceScratch - 2 * taps) << 32;
    // With 32 taps, for example, 8128 source frames are available: a step of 2.0 would allow 4065
    // output frames, cut to 512, while a step of 32.0 allows 255. The second 32 left free cover
    // the extra frame that fractions can add.
    const int piece = static_cast<int>(std::min<std::uint64_t>(room / step + 1, kBlockFrames));
    for (int done = 0; done < frames;) {
        const int count = std::min(frames - done, piece);
        // The cursor runs on unwrapped through the piece; a looping buffer's
        // frames past its end are read from its start.
        std::uint64_t u = v.pos;
        // Near the start this is negative, since the kernel reaches back before the cursor; hence
        // the signed type.
        const std::int64_t first = static_cast<std::int64_t>(u >> 32) - k.before();
        const std::int64_t span =
            static_cast<std::int64_t>((u + static_cast<std::uint64_t>(count - 1) * step) >> 32) - first + taps;
        // Away from both edges no frame needs wrapping or silence, so the samples are decoded in a
        // straight run.
        if (first >= 0 && first + span <= n) {
            const std::uint8_t* p = data + first * ba;
            for (std::int64_t i = 0; i < span; ++i, p += ba) {
                srcL[i] = decode<Bits>(p);
                if constexpr (!mono) srcR[i] = decode<Bits>(p + sampleBytes);
            }
        } else {
            for (std::int64_t i = 0; i < span; ++i) {
                std::int64_t f = first + i;
                if (f < 0 || f >= n) {
                    // A buffer played once has silence on both sides of it. A looping one wraps
                    // both ways, so the frames before its start are those at its end.
                    if (!v.looping) {
                        srcL[i] = srcR[i] = 0.0f;
                        continue;
                    }
                    f %= n;
                    // The remainder of a negative number is negative in C++: frame -3 of 100 stays
                    // -3 and becomes 97 here. A loop shorter than the kernel is simply read
                    // several times over.
                    if (f < 0) f += n;
                }
                const std::uint8_t* p = data + f * ba;
                srcL[i] = decode<Bits>(p);
                if constexpr (!mono) srcR[i] = decode<Bits>(p + sampleBytes);
            }
        }
        for (int i = 0; i < count; ++i) {
            const auto frac = static_cast<std::uint32_t>(u);
            // The top bits of the fraction choose the kernel row. The bits below them become t,
            // from 0 to just under 1, which moves the weights along the second half of the row, d.
            const float* c = k.row(static_cast<int>(frac >> fracBits));
            const float* d = c + taps;
            const float t = static_cast<float>(frac & ((1u << fracBits) - 1)) * (1.0f / (1u << fracBits));
            const std::int64_t at = static_cast<std::int64_t>(u >> 32) - k.before() - first;
            const float* xl = srcL + at;
            const float* xr = srcR + at;
            // Two vectors of partial sums per side.
            F4 al0{}, al1{}, ar0{}, ar1{};
            // The loop goes in steps of eight, so it relies on taps being a multiple of 8;
            // otherwise it would read past the row.
            for (int j = 0; j < taps; j += 8) {
                const F4 w0 = load4(c + j) + t * load4(d + j);
                const F4 w1 = load4(c + j + 4) + t * load4(d + j + 4);
                al0 += w0 * load4(xl + j);
                al1 += w1 * load4(xl + j + 4);
                if constexpr (!mono) {
                    ar0 += w0 * load4(xr + j);
                    ar1 += w1 * load4(xr + j + 4);
                }
            }
            const float l = sum4(al0 + al1);
            const float r = mono ? l : sum4(ar0 + ar1);
            add(v, l, r, left[done + i], right[done + i]);
            u += step;
            if (u >= end && !v.looping) {
                v.pos = u;
                return true;
            }
        }
        // Wrapping waits until the piece is done, because the offsets into the scratch count from
        // first and must keep rising.
        v.pos = u >= end ? u % end : u;
        done += count;
    }
    return false;
}

void Mixer::mixVoice(Voice& v, int slot, float* left, float* right, int frames) {
    const BufferMemory& m = *v.memory;
    bool ended = false;
    // This test also guards the mixing functions, which divide by the step and by the buffer's
    // length. An empty buffer that loops stays playing, silently, until it is stopped.
    if (m.frames == 0 || m.step == 0) {
        // Nothing to sound: a placeholder or an empty buffer. Played once it ends at once.
        ended = !v.looping;
    } else {
        const bool resample = m.kernel != nullptr;
        const int bits = m.format.bitsPerSample;
        const int ch = m.format.channels == 1 ? 1 : 2;
// Sample width and channel count become template arguments, so they are tested once per voice and
// block instead of at every sample. Any width other than 8 is read as 16 bits, and any channel
// count other than 1 as two.
#define ZEL_MIX(B, C) \
    ended = resample ? mixResampled<B, C>(v, left, right, frames) : mixFrames<B, C>(v, left, right, frames)
        if (bits == 8) {
            if (ch == 1) ZEL_MIX(8, 1);
            else ZEL_MIX(8, 2);
        } else {
            if (ch == 1) ZEL_MIX(16, 1);
            else ZEL_MIX(16, 2);
        }
#undef ZEL_MIX
    }
    if (ended) {
        // A buffer played once has reached its end: it stops with its cursor back at the start.
        v.playing = false;
        v.pos = 0;
        // The generation tells which play has ended, so an end left from an earlier play is not
        // taken for that of the current one.
        v.ended = v.generation;
    }
    if (historyEnabled()) return;  // published when heard
    pubPosition_[slot].store(static_cast<std::int64_t>(v.pos >> 32), std::memory_order_release);
    // Stored after the position, so a control thread that sees the end also sees the cursor back
    // at the start.
    if (ended) pubEnded_[slot].store(v.generation, std::memory_order_release);
}

void Mixer::mixBlock(float* left, float* right, int frames) {
    std::memset(left, 0, sizeof(float) * static_cast<std::size_t>(frames));
    std::memset(right, 0, sizeof(float) * static_cast<std::size_t>(frames));
    for (int s = 0; s < kMaxVoices; ++s) {
        Voice& v = voices_[s];
        // A stopped voice is skipped altogether, and its cursor and any unfinished glide stand
        // still.
        if (v.memory && v.playing) mixVoice(v, s, left, right, frames);
    }
}

void Mixer::renderPieces(float* left, float* right, float* interleaved, int frames, bool carryOutCommands) {
    if (carryOutCommands) {
        const std::uint64_t before = applied_;
        drain();
        // Commands carried out between two kept frames get a kept frame of
        // their own, so that a later rewind past it renders them at the very
        // same frame again instead of moving them (a play that has started
        // must not start over).
        if (applied_ != before && historyEnabled() && head_ % kCheckpointFrames != 0) checkpoint();
    }
    int done = 0;
    while (done < frames) {
        int n = std::min(frames - done, kBlockFrames);
        if (historyEnabled()) {
            const int into = static_cast<int>(head_ % kCheckpointFrames);
            if (into == 0) checkpoint();
            // Pieces are cut at multiples of kCheckpointFrames so that the state can be kept
            // exactly there. From head 100 the first piece has at most 28 frames, up to 128.
            n = std::min(n, kCheckpointFrames - into);
        }
        float* l = interleaved || !left ? scratchL_.data() : left + done;
        float* r = interleaved || !right ? scratchR_.data() : right + done;
        mixBlock(l, r, n);
        if (interleaved) {
            float* o = interleaved + 2 * static_cast<std::ptrdiff_t>(done);
            for (int i = 0; i < n; ++i) {
                // Voices are summed without a limit, so two loud ones may pass 1.0. The clamp
                // comes after the last voice; clamping earlier would distort sums that would still
                // have come back into range.
                o[2 * i] = std::clamp(l[i], -1.0f, 1.0f);
                o[2 * i + 1] = std::clamp(r[i], -1.0f, 1.0f);
            }
        } else {
            for (int i = 0; i < n; ++i) {
                l[i] = std::clamp(l[i], -1.0f, 1.0f);
                r[i] = std::clamp(r[i], -1.0f, 1.0f);
            }
        }
        done += n;
        head_ += n;
    }
    // This counts all rendering work and is not lowered by a rewind, unlike head_.
    framesRendered_.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_release);
    const bool audible = !silent();
    // The time is written only when sound begins or stops, so it keeps marking the start of the
    // audible stretch. A voice that ended within this render no longer counts.
    if (audible != (audibleSince_.load(std::memory_order_relaxed) != 0))
        audibleSince_.store(audible ? monotonicNs() : 0, std::memory_order_relaxed);
}

bool Mixer::silent() const {
    return std::none_of(voices_.begin(), voices_.begin() + activeVoices_,
                        [](const Voice& v) {
                            return v.memory && v.playing && v.memory->maySound.load(std::memory_order_relaxed);
                        });
}

void Mixer::render(float* left, float* right, int frames) { renderPieces(left, right, nullptr, frames, true); }

void Mixer::renderInterleaved(float* out, int frames, bool carryOutCommands) {
    renderPieces(nullptr, nullptr, out, frames, carryOutCommands);
}

// ---- history ----

void Mixer::enableHistory(int frames) {
    // Room for the regular kept frames and for those of commands carried out in between.
    const std::size_t n = static_cast<std::size_t>(std::max(frames, 0) / kCheckpointFrames) + 2 + static_cast<std::size_t>(kCommandKeptFrames);
    // For 4800 frames that is 75 + 2 + 64 = 141 checkpoints. From here on historyEnabled() is
    // true, which moves publishing from mixing to heard().
    checkpoints_.assign(n, Checkpoint{});
    // calloc: the kernel hands out zero pages as they are first written
    // (and an all-zero Voice is an empty one).
    kept_.reset(static_cast<Voice*>(std::calloc(n * kMaxVoices, sizeof(Voice))));
    if (!kept_) throw std::bad_alloc();
    // The first checkpoint advances newest_ before it writes, and so lands in entry 0.
    newest_ = n - 1;
    count_ = 0;
}

// The array comes from calloc, so it has to go back through free and not through delete[].
void Mixer::FreeKept::operator()(Voice* p) const { std::free(p); }

void Mixer::publishFrom(std::size_t at) {
    const Checkpoint& c = checkpoints_[at];
    for (int s = 0; s < c.voices; ++s) {
        const Voice& v = kept(at, s);
        pubPosition_[s].store(static_cast<std::int64_t>(v.pos >> 32), std::memory_order_release);
        pubEnded_[s].store(v.ended, std::memory_order_release);
    }
    // Stored last, so once the control thread sees a command as processed, it also sees the
    // cursors and ends that go with it.
    consumed_.store(c.applied, std::memory_order_release);
    heardFrame_ = c.frame;
}

void Mixer::checkpoint() {
    const std::size_t cap = checkpoints_.size();
    // A second call at the same head refreshes the checkpoint in place, so commands carried out
    // since are included and no entry is used up.
    if (count_ == 0 || checkpoints_[newest_].frame != head_) {
        if (count_ == cap) {
            // The oldest goes: what it holds can no longer be rewound to, so it counts as heard.
            const std::size_t oldest = (newest_ + 1) % cap;
            // Unless it is held: then no new frame is kept until it is let go.
            if (checkpoints_[oldest].frame == held_) return;
            // Its state is published before the entry is reused, which also moves heardFrame_ on,
            // so that no rewind can ask for anything older.
            if (checkpoints_[oldest].frame > heardFrame_) publishFrom(oldest);
            --count_;
        }
        newest_ = (newest_ + 1) % cap;
        ++count_;
    }
    Checkpoint& c = checkpoints_[newest_];
    c.frame = head_;
    c.applied = applied_;
    c.voices = activeVoices_;
    for (int s = 0; s < activeVoices_; ++s) kept(newest_, s) = voices_[static_cast<std::size_t>(s)];
}

void Mixer::heard(std::int64_t frame) {
    const std::size_t cap = checkpoints_.size();
    // All that was rendered is heard (a device that stopped rendering while
    // nothing plays): the state at the head is published, also when a voice
    // ended after the latest kept frame.
    if (frame >= head_ && cap > 0) checkpoint();
    // The latest checkpoint at or before frame; older ones are dropped.
    std::size_t keep = 0;
    // The walk runs from the oldest to the newest. With 0, 64, 128 and 192 kept, heard(150) stops
    // at 192 and leaves keep at 2: the state of 128 is published, 0 and 64 are dropped.
    for (std::size_t k = count_; k-- > 0;) {
        const Checkpoint& c = checkpoints_[(newest_ + cap - k) % cap];
        if (c.frame > frame) break;
        keep = k + 1;
    }
    if (keep == 0) return;
    const std::size_t at = (newest_ + cap - (keep - 1)) % cap;
    if (checkpoints_[at].frame > heardFrame_) publishFrom(at);
    count_ = keep;
}

// The rewind has to come first, as it sets voices_ and applied_ back to where the replay begins.
// The commands are then only followed, not applied: the fates are changed here, and the next
// drain() meets them when it carries the commands out.
bool Mixer::takeBack(std::int64_t frame, std::uint64_t upTo) {
    if (rewind(frame) < 0) return false;
    // Which voices play as the commands are carried out again in order.
    std::bitset<kMaxVoices> playing;
    for (int s = 0; s < activeVoices_; ++s) playing[static_cast<std::size_t>(s)] = voices_[static_cast<std::size_t>(s)].playing;
    for (std::uint64_t at = applied_; at < upTo; ++at) {
        const Command& c = ring_[at % kRingSize];
        switch (c.type) {
        case Command::Attach:
        case Command::Detach:
        case Command::Stop:
            // An attach leaves a fresh, stopped voice just as the other two do, so the next play
            // of the slot counts as a start.
            playing[c.slot] = false;
            break;
        case Command::Play: {
            if (playing[c.slot]) break;  // starts nothing
            const auto generation = static_cast<std::uint32_t>(c.a);
            // The slot's latest play only (an earlier one is judged by its
            // own time), and never one that is never too late.
            std::uint64_t fate = fate_[c.slot].load(std::memory_order_acquire);
            if (c.committed != 0 && fate >> 2 == generation && (fate & 3) != kLate)
                fate_[c.slot].compare_exchange_strong(fate, std::uint64_t{generation} << 2 | kLate,
                                                      std::memory_order_acq_rel);
            playing[c.slot] = !startRefusedLate(c.slot, generation);
            break;
        }
        case Command::SetPosition:
        case Command::SetLevel:
            break;
        }
    }
    return true;
}

std::int64_t Mixer::rewind(std::int64_t frame) {
    const std::size_t cap = checkpoints_.size();
    // What has been heard is final: the bytes behind the published cursor may have been rewritten
    // and detached memory released, so no older state may come back.
    frame = std::max(frame, heardFrame_);
    for (std::size_t k = 0; k < count_; ++k) {
        const std::size_t at = (newest_ + cap - k) % cap;
        const Checkpoint& c = checkpoints_[at];
        if (c.frame > frame) continue;
        if (c.frame < heardFrame_) return -1;
        for (int s = 0; s < c.voices; ++s) voices_[static_cast<std::size_t>(s)] = kept(at, s);
        // Slots first attached after this checkpoint are emptied; replaying their attach fills
        // them again.
        std::fill(voices_.begin() + c.voices, voices_.begin() + activeVoices_, Voice{});
        // Moving applied_ back is what makes the next drain() replay the later commands.
        // Checkpoints newer than this one are dropped, as their frames will be rendered anew. With
        // 0, 64 and 128 kept and nothing heard, rewind(100) returns 64 and keeps two.
        applied_ = c.applied;
        head_ = c.frame;
        newest_ = at;
        count_ -= k;
        return c.frame;
    }
    return -1;
}

}  // namespace zel::sound
