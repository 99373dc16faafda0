/*
 * Carries sound across two threads: the producer pushes frames into a ring, and service() copies
 * them on into a looping device buffer. Positions are running frame counts, turned into slots by a
 * modulo where bytes are touched. The ring keeps its own pair of counts, while the voice's
 * written_ and cursor_ count buffer frames, inserted silence included. heardFrames() and
 * decodedAheadFrames() take that silence off again through gaps_ and endAt_.
 */
#include "platform/sound/streamvoice.h"

#include "platform/sound/sinckernel.h"

#include <algorithm>
#include <cstring>

namespace zel::sound {

StreamRing::StreamRing(int64_t frames, int frameBytes)
    : frames_(frames), frameBytes_(frameBytes), bytes_(static_cast<std::size_t>(frames * frameBytes)) {}

// The acquire pairs with the release of taken_ in service(), so a slot counted as free has already
// been copied out.
int64_t StreamRing::room() const {
    return frames_ - (written_.load(std::memory_order_relaxed) - taken_.load(std::memory_order_acquire));
}

void StreamRing::push(const std::uint8_t* src, int64_t frames) {
    const int64_t w = written_.load(std::memory_order_relaxed);
    for (int64_t f = 0; f < frames;) {
        const int64_t at = (w + f) % frames_;
        const int64_t run = std::min(frames - f, frames_ - at);
        std::memcpy(bytes_.data() + at * frameBytes_, src + f * frameBytes_, static_cast<std::size_t>(run * frameBytes_));
        f += run;
    }
    // Stored after the copying, so a reader that sees the new count also sees the bytes.
    written_.store(w + frames, std::memory_order_release);
}

// The ring's frame size must match options.format, because service() indexes the ring's bytes with
// this voice's frameBytes_.
StreamVoice::StreamVoice(SoundDevice& device, std::shared_ptr<StreamRing> ring, const Options& options)
    : ring_(std::move(ring)),
      frameBytes_(options.format.blockAlign()),
      bufferFrames_(options.bufferFrames),
      primeFrames_(options.primeFrames),
      lowWaterFrames_(options.lowWaterFrames) {
    buffer_ = device.createBuffer(static_cast<std::size_t>(bufferFrames_ * frameBytes_), options.format);
    framesBefore_ = SincKernel::framesBefore(options.format.sampleRate, device.sampleRate());
}

StreamVoice::~StreamVoice() {
    ring_->stop();
    buffer_->stop();
}

void StreamVoice::setRunning(bool on) {
    running_ = on;
    if (!on && playing_) {
        updateCursor();
        buffer_->stop();
        playing_ = false;
    }
    if (on) service();
}

void StreamVoice::updateCursor() {
    if (!started_) return;
    const int64_t now = static_cast<int64_t>(buffer_->position()) / frameBytes_;
    // With a buffer of 1000 frames, moving from 900 to 100 gives a step of 200. A whole turn
    // between two calls would read as no movement, so calls must come more often than the buffer
    // loops.
    cursor_ += (now - lastCursor_ + bufferFrames_) % bufferFrames_;
    lastCursor_ = now;
    // Once past the end of the stream, the looping buffer must not bring
    // its start round again.
    if (endAt_ >= 0 && cursor_ > endAt_ + bufferFrames_ / 2) cursor_ = endAt_ + bufferFrames_ / 2;
}

int64_t StreamVoice::heardFrames() {
    updateCursor();
    int64_t silence = silenceHeard_;
    // A gap the cursor is still inside counts as far as it was passed: at cursor 1200, 300 silent
    // frames from 1100 take off 100.
    for (const Gap& g : gaps_)
        if (g.at < cursor_) silence += std::min(g.frames, cursor_ - g.at);
    const int64_t c = endAt_ >= 0 ? std::min(cursor_, endAt_) : cursor_;
    return std::max<int64_t>(0, c - silence);
}

bool StreamVoice::ended() {
    updateCursor();
    return endAt_ >= 0 && cursor_ >= endAt_;
}

int64_t StreamVoice::decodedAheadFrames() {
    updateCursor();
    int64_t ahead = std::max<int64_t>(0, (endAt_ >= 0 ? endAt_ : written_) - cursor_);
    for (const Gap& g : gaps_) ahead -= std::clamp<int64_t>(g.at + g.frames - std::max(g.at, cursor_), 0, g.frames);
    const StreamRing& r = *ring_;
    const int64_t inRing = r.written_.load(std::memory_order_acquire) - r.taken_.load(std::memory_order_relaxed);
    return std::max<int64_t>(0, ahead) + inRing;
}

void StreamVoice::put(const std::uint8_t* src, int64_t frames) {
    for (int64_t f = 0; f < frames;) {
        const int64_t at = (written_ + f) % bufferFrames_;
        const int64_t run = std::min(frames - f, bufferFrames_ - at);
        buffer_->write(static_cast<std::size_t>(at * frameBytes_), src ? src + f * frameBytes_ : silence(run),
                       static_cast<std::size_t>(run * frameBytes_));
        f += run;
    }
    written_ += frames;
}

const std::uint8_t* StreamVoice::silence(int64_t frames) {
    // Zero bytes are silence for signed 16-bit samples, not for unsigned 8-bit ones.
    if (zeros_.size() < static_cast<std::size_t>(frames * frameBytes_))
        zeros_.assign(static_cast<std::size_t>(frames * frameBytes_), 0);
    return zeros_.data();
}

void StreamVoice::service() {
    StreamRing& r = *ring_;
    updateCursor();
    // Gaps wholly passed move into one sum, so heardFrames() still counts each of them once.
    for (auto it = gaps_.begin(); it != gaps_.end();) {
        if (it->at + it->frames <= cursor_) {
            silenceHeard_ += it->frames;
            it = gaps_.erase(it);
        } else {
            ++it;
        }
    }
    // Keeps the last framesBefore_ + 1 frames behind the cursor from being overwritten. With 1000
    // buffer frames, cursor 5000 and framesBefore_ 16, writing stops before 5983 and frames 4983
    // to 4999 survive.
    const int64_t limit = cursor_ + bufferFrames_ - framesBefore_ - 1;
    const int64_t taken = r.taken_.load(std::memory_order_relaxed);
    const int64_t ready = r.written_.load(std::memory_order_acquire) - taken;
    const int64_t n = std::min(ready, limit - written_);
    for (int64_t f = 0; f < n;) {
        const int64_t at = (taken + f) % r.frames_;
        const int64_t run = std::min(n - f, r.frames_ - at);
        put(r.bytes_.data() + at * frameBytes_, run);
        f += run;
    }
    if (n > 0) r.taken_.store(taken + n, std::memory_order_release);
    const bool allIn = r.ended() && n == ready;
    if (allIn && endAt_ < 0) endAt_ = written_;
    if (endAt_ >= 0) {
        put(nullptr, limit - written_);  // silence after the last frame
    } else if (playing_ && written_ - cursor_ < lowWaterFrames_) {
        // With a low water of 400, written_ 1100 and cursor 1000, this puts in 300 frames. The gap
        // is noted first because put() moves written_.
        const int64_t fill = lowWaterFrames_ - (written_ - cursor_);
        gaps_.push_back(Gap{written_, fill});
        put(nullptr, fill);
    }
    if (running_ && !playing_ && primed()) {
        buffer_->play(true);
        started_ = playing_ = true;
    }
}

}  // namespace zel::sound
