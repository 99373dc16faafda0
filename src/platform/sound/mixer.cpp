#include "platform/sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zel::sound {

BufferMemory::BufferMemory(std::size_t size, const PcmFormat& fmt, int deviceRate)
    : bytes(size, fmt.bitsPerSample == 8 ? std::uint8_t{128} : std::uint8_t{0}), format(fmt) {
    blockAlign = fmt.isZero() ? 0 : fmt.blockAlign();
    frames = blockAlign > 0 ? static_cast<std::int64_t>(size / static_cast<std::size_t>(blockAlign)) : 0;
    if (fmt.sampleRate > 0 && deviceRate > 0)
        step = (static_cast<std::uint64_t>(fmt.sampleRate) << 32) / static_cast<std::uint64_t>(deviceRate);
}

Mixer::Mixer(int sampleRate)
    : sampleRate_(sampleRate),
      ring_(kRingSize),
      voices_(kMaxVoices),
      pubPosition_(new std::atomic<std::int64_t>[kMaxVoices]),
      pubEnded_(new std::atomic<std::uint32_t>[kMaxVoices]),
      scratchL_(kBlockFrames),
      scratchR_(kBlockFrames) {
    for (int i = 0; i < kMaxVoices; ++i) {
        pubPosition_[i].store(0);
        pubEnded_[i].store(0);
    }
}

void Mixer::gains(int volume, int pan, float& left, float& right) {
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
    if (tail_ - consumed_.load(std::memory_order_acquire) >= kRingSize) return 0;
    ring_[tail_ % kRingSize] = c;
    return ++tail_;
}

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
    return push(c);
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

void Mixer::publish() { published_.store(tail_, std::memory_order_release); }

// ---- render thread ----

void Mixer::drain() {
    const std::uint64_t end = published_.load(std::memory_order_acquire);
    if (applied_ == end) return;
    for (std::uint64_t at = applied_; at < end; ++at) apply(ring_[at % kRingSize]);
    applied_ = end;
    if (!historyEnabled()) consumed_.store(end, std::memory_order_release);
}

void Mixer::apply(const Command& c) {
    Voice& v = voices_[c.slot];
    switch (c.type) {
    case Command::Attach:
        v = Voice{};
        v.memory = c.memory;
        gains(c.a, c.b, v.targetL, v.targetR);
        v.gainL = v.targetL;
        v.gainR = v.targetR;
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
        v.playing = false;
        break;
    case Command::SetPosition:
        v.pos = static_cast<std::uint64_t>(std::max<std::int64_t>(0, c.frame)) << 32;
        if (!historyEnabled()) pubPosition_[c.slot].store(c.frame, std::memory_order_release);
        break;
    case Command::SetLevel:
        gains(c.a, c.b, v.targetL, v.targetR);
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

template <int Bits>
inline float decode(const std::uint8_t* p) {
    if constexpr (Bits == 8) {
        return (static_cast<int>(p[0]) - 128) * (1.0f / 128.0f);
    } else {
        const auto s = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
        return s * (1.0f / 32768.0f);
    }
}

inline float hermite(float y0, float y1, float y2, float y3, float t) {
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * t + c2) * t + c1) * t + y1;
}

}  // namespace

template <int Bits, int Channels, bool Resample>
bool Mixer::mixFrames(Voice& v, float* left, float* right, int frames) {
    const BufferMemory& m = *v.memory;
    const std::uint8_t* data = m.bytes.data();
    const std::int64_t n = m.frames;
    const int ba = m.blockAlign;
    const bool mono = Channels == 1;
    constexpr int sampleBytes = Bits / 8;
    const std::uint64_t end = static_cast<std::uint64_t>(n) << 32;

    auto frameAt = [&](std::int64_t f, float& l, float& r) {
        if (f < 0 || f >= n) {
            if (!v.looping) {
                l = r = 0.0f;
                return;
            }
            f %= n;
            if (f < 0) f += n;
        }
        const std::uint8_t* p = data + f * ba;
        l = decode<Bits>(p);
        r = mono ? l : decode<Bits>(p + sampleBytes);
    };

    if (v.pos >= end) {
        // The cursor was set to the very end.
        if (!v.looping) return true;
        v.pos %= end;
    }
    for (int i = 0; i < frames; ++i) {
        const auto f = static_cast<std::int64_t>(v.pos >> 32);
        float l, r;
        if constexpr (!Resample) {
            const std::uint8_t* p = data + f * ba;
            l = decode<Bits>(p);
            r = mono ? l : decode<Bits>(p + sampleBytes);
        } else {
            const float t = static_cast<float>(v.pos & 0xffffffffu) * (1.0f / 4294967296.0f);
            float l0, r0, l1, r1, l2, r2, l3, r3;
            if (f >= 1 && f + 2 < n) {
                const std::uint8_t* p = data + (f - 1) * ba;
                l0 = decode<Bits>(p);
                r0 = mono ? l0 : decode<Bits>(p + sampleBytes);
                l1 = decode<Bits>(p + ba);
                r1 = mono ? l1 : decode<Bits>(p + ba + sampleBytes);
                l2 = decode<Bits>(p + 2 * ba);
                r2 = mono ? l2 : decode<Bits>(p + 2 * ba + sampleBytes);
                l3 = decode<Bits>(p + 3 * ba);
                r3 = mono ? l3 : decode<Bits>(p + 3 * ba + sampleBytes);
            } else {
                frameAt(f - 1, l0, r0);
                frameAt(f, l1, r1);
                frameAt(f + 1, l2, r2);
                frameAt(f + 2, l3, r3);
            }
            l = hermite(l0, l1, l2, l3, t);
            r = mono ? l : hermite(r0, r1, r2, r3, t);
        }
        if (v.ramp > 0) {
            v.gainL += v.stepL;
            v.gainR += v.stepR;
            if (--v.ramp == 0) {
                v.gainL = v.targetL;
                v.gainR = v.targetR;
            }
        }
        left[i] += l * v.gainL;
        right[i] += r * v.gainR;
        v.pos += m.step;
        if (v.pos >= end) {
            if (!v.looping) return true;
            v.pos %= end;
        }
    }
    return false;
}

void Mixer::mixVoice(Voice& v, int slot, float* left, float* right, int frames) {
    const BufferMemory& m = *v.memory;
    bool ended = false;
    if (m.frames == 0 || m.step == 0) {
        // Nothing to sound: a placeholder or an empty buffer. Played once it ends at once.
        ended = !v.looping;
    } else {
        const bool resample = m.step != (std::uint64_t{1} << 32);
        const int bits = m.format.bitsPerSample;
        const int ch = m.format.channels == 1 ? 1 : 2;
#define ZEL_MIX(B, C, R) ended = mixFrames<B, C, R>(v, left, right, frames)
        if (bits == 8) {
            if (ch == 1) { if (resample) ZEL_MIX(8, 1, true); else ZEL_MIX(8, 1, false); }
            else         { if (resample) ZEL_MIX(8, 2, true); else ZEL_MIX(8, 2, false); }
        } else {
            if (ch == 1) { if (resample) ZEL_MIX(16, 1, true); else ZEL_MIX(16, 1, false); }
            else         { if (resample) ZEL_MIX(16, 2, true); else ZEL_MIX(16, 2, false); }
        }
#undef ZEL_MIX
    }
    if (ended) {
        // A buffer played once has reached its end: it stops with its cursor back at the start.
        v.playing = false;
        v.pos = 0;
        v.ended = v.generation;
    }
    if (historyEnabled()) return;  // published when heard
    pubPosition_[slot].store(static_cast<std::int64_t>(v.pos >> 32), std::memory_order_release);
    if (ended) pubEnded_[slot].store(v.generation, std::memory_order_release);
}

void Mixer::mixBlock(float* left, float* right, int frames) {
    std::memset(left, 0, sizeof(float) * static_cast<std::size_t>(frames));
    std::memset(right, 0, sizeof(float) * static_cast<std::size_t>(frames));
    for (int s = 0; s < kMaxVoices; ++s) {
        Voice& v = voices_[s];
        if (v.memory && v.playing) mixVoice(v, s, left, right, frames);
    }
}

void Mixer::renderPieces(float* left, float* right, float* interleaved, int frames, bool carryOutCommands) {
    if (carryOutCommands) drain();
    int done = 0;
    while (done < frames) {
        int n = std::min(frames - done, kBlockFrames);
        if (historyEnabled()) {
            const int into = static_cast<int>(head_ % kCheckpointFrames);
            if (into == 0) checkpoint();
            n = std::min(n, kCheckpointFrames - into);
        }
        float* l = interleaved || !left ? scratchL_.data() : left + done;
        float* r = interleaved || !right ? scratchR_.data() : right + done;
        mixBlock(l, r, n);
        if (interleaved) {
            float* o = interleaved + 2 * static_cast<std::ptrdiff_t>(done);
            for (int i = 0; i < n; ++i) {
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
    framesRendered_.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_release);
}

void Mixer::render(float* left, float* right, int frames) { renderPieces(left, right, nullptr, frames, true); }

void Mixer::renderInterleaved(float* out, int frames, bool carryOutCommands) {
    renderPieces(nullptr, nullptr, out, frames, carryOutCommands);
}

// ---- history ----

void Mixer::enableHistory(int frames) {
    const std::size_t n = static_cast<std::size_t>(std::max(frames, 0) / kCheckpointFrames) + 2;
    checkpoints_.assign(n, Checkpoint{});
    for (Checkpoint& c : checkpoints_) c.state.resize(kMaxVoices);
    newest_ = n - 1;
    count_ = 0;
}

void Mixer::publishFrom(const Checkpoint& c) {
    for (int s = 0; s < c.voices; ++s) {
        const Voice& v = c.state[static_cast<std::size_t>(s)];
        pubPosition_[s].store(static_cast<std::int64_t>(v.pos >> 32), std::memory_order_release);
        pubEnded_[s].store(v.ended, std::memory_order_release);
    }
    consumed_.store(c.applied, std::memory_order_release);
    heardFrame_ = c.frame;
}

void Mixer::checkpoint() {
    const std::size_t cap = checkpoints_.size();
    if (count_ == 0 || checkpoints_[newest_].frame != head_) {
        if (count_ == cap) {
            // The oldest goes: what it holds can no longer be rewound to, so it counts as heard.
            const Checkpoint& oldest = checkpoints_[(newest_ + 1) % cap];
            if (oldest.frame > heardFrame_) publishFrom(oldest);
            --count_;
        }
        newest_ = (newest_ + 1) % cap;
        ++count_;
    }
    Checkpoint& c = checkpoints_[newest_];
    c.frame = head_;
    c.applied = applied_;
    c.voices = activeVoices_;
    std::copy_n(voices_.begin(), activeVoices_, c.state.begin());
}

void Mixer::heard(std::int64_t frame) {
    const std::size_t cap = checkpoints_.size();
    // The latest checkpoint at or before frame; older ones are dropped.
    std::size_t keep = 0;
    for (std::size_t k = count_; k-- > 0;) {
        const Checkpoint& c = checkpoints_[(newest_ + cap - k) % cap];
        if (c.frame > frame) break;
        keep = k + 1;
    }
    if (keep == 0) return;
    const Checkpoint& c = checkpoints_[(newest_ + cap - (keep - 1)) % cap];
    if (c.frame > heardFrame_) publishFrom(c);
    count_ = keep;
}

std::int64_t Mixer::rewind(std::int64_t frame) {
    const std::size_t cap = checkpoints_.size();
    frame = std::max(frame, heardFrame_);
    for (std::size_t k = 0; k < count_; ++k) {
        const std::size_t at = (newest_ + cap - k) % cap;
        const Checkpoint& c = checkpoints_[at];
        if (c.frame > frame) continue;
        if (c.frame < heardFrame_) return -1;
        std::copy_n(c.state.begin(), c.voices, voices_.begin());
        std::fill(voices_.begin() + c.voices, voices_.begin() + activeVoices_, Voice{});
        applied_ = c.applied;
        head_ = c.frame;
        newest_ = at;
        count_ -= k;
        return c.frame;
    }
    return -1;
}

}  // namespace zel::sound
